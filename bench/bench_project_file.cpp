// Saves and opens a large project and compares the times with a peer measured in the
// same run: plain DOM parsing of the same file, and a plain write of the same bytes.
//
//   bench_project_file [measurements (100000)] [folder (the system's temporary folder)]

#include "document/accesspoint.h"
#include "document/area.h"
#include "document/config.h"
#include "document/project.h"
#include "document/result.h"
#include "document/site.h"
#include "document/station.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

static const QStringList clients{"Mobile Agent [10.0.0.5:18100]", "Phone [10.0.0.6:18100]"};
static const QStringList metrics{"Signal Strength", "SNR", "Downstream Data Goodput", "Upstream Data Goodput",
                                 "Downstream Voice MOS", "Ecosystem Connected Client Count", "PHY Rate",
                                 "Noise", "Video Jitter", "Downstream Data Packet Loss"};

// One assessment with the given number of measurements, ten per cycle.
static void fillAssessment(Project &project, int measurements)
{
    Result *result = project.sites().first()->areas().first()->createResult();
    result->setConfig(project.firstConfig());
    for (const QString &client : clients) {
        auto *station = new Station;
        station->setName(client, true);
        station->setProfile("Laptop");
        station->setSsid("Ward");
        result->addStation(station);
    }
    for (int i = 0; i < 40; ++i) {
        AccessPoint accessPoint;
        accessPoint.setBssid(QStringLiteral("00:11:22:33:44:%1").arg(i, 2, 16, QLatin1Char('0')));
        accessPoint.setSsid(i % 3 ? "Ward" : "");
        accessPoint.setChannel(1 + i % 11);
        accessPoint.setSupportedRates({"6", "12", "24", "54"});
        result->addAccessPoint(accessPoint);
    }
    const int cycles = (measurements + metrics.size() - 1) / metrics.size();
    int made = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        result->addLocation(new Location(QPointF(cycle % 800, cycle / 800 + 1), nullptr));
        MeasurementValues values;
        for (int m = 0; m < metrics.size() && made < measurements; ++m, ++made) {
            Measurement measurement;
            measurement.setCycle(cycle);
            measurement.setMetric(metrics[m]);
            measurement.setPrimaryClient(clients[cycle % 2]);
            measurement.setBssid(m < 2 ? QStringLiteral("00:11:22:33:44:%1").arg(cycle % 40, 2, 16, QLatin1Char('0')) : QString());
            measurement.setQuantity(m == 4 && cycle % 7 == 0 ? Quantity(Quantity::None)
                                                              : Quantity(54e6 / (1 + cycle % 13), Quantity::BitsPerSecond));
            if (m == 5)
                measurement.setTag("grouping", "Laptop_1");
            values.append(measurement);
        }
        result->addMeasurements(values);
        result->measureEnd(cycle);
    }
}

static double seconds(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The traces of every measurement read would measure the terminal, not the file.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    const int measurements = argc > 1 ? QString(argv[1]).toInt() : 100000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString(argv[2]) : temporary.path();
    const QString fileName = QDir(folder).filePath("bench.svProject");

    QElapsedTimer timer;
    Project project;
    project.create();
    timer.start();
    fillAssessment(project, measurements);
    const double build = seconds(timer);

    timer.restart();
    if (!project.save(fileName)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(project.errorString()));
        return 1;
    }
    const double save = seconds(timer);

    timer.restart();
    Project opened;
    if (!opened.open(fileName)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.errorString()));
        return 1;
    }
    const double open = seconds(timer);
    const int read = opened.sites().first()->areas().first()->results().first()->measurements().size();

    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();

    timer.restart();
    QDomDocument document;
    document.setContent(QString::fromUtf8(bytes));
    const double parse = seconds(timer);

    timer.restart();
    QFile plain(fileName + ".plain");
    plain.open(QIODevice::WriteOnly);
    plain.write(bytes);
    plain.flush();
    plain.close();
    const double write = seconds(timer);
    QFile::remove(plain.fileName());

    std::printf("bench_project_file measurements=%d read=%d bytes=%lld\n", measurements, read,
                static_cast<long long>(bytes.size()));
    std::printf("  build %.3f s, save %.3f s, open %.3f s\n", build, save, open);
    std::printf("  peers: DOM parse of the same file %.3f s (open/parse %.1fx), plain write of the same bytes %.3f s (save/write %.1fx)\n",
                parse, open / parse, write, save / write);
    return read == measurements ? 0 : 1;
}
