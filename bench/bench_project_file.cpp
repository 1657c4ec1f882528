// Saves and opens a large project and compares the times with peers measured in the
// same run: a bare QXmlStreamWriter pass writing the same elements and attributes, and
// a bare QXmlStreamReader pass over the same file. Prints the peak memory of the open
// and its page faults beside the time faulting in as much fresh memory takes.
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
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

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

// A value of /proc/self/status in MiB ("VmHWM": the peak resident size).
static double statusMiB(const char *key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Starts a new peak: the kernel sets the peak resident size to the current one.
static void resetPeak()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The minor page faults of the process so far.
static long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The time it takes to fault in `bytes` of fresh memory, a page at a time: the part of
// a step's time that only pays for the memory it keeps, which varies much from one
// machine to the next (some virtual machines take tens of microseconds a page).
static double touchFreshMemory(qint64 bytes)
{
    void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    QElapsedTimer timer;
    timer.start();
    for (qint64 offset = 0; offset < bytes; offset += page)
        static_cast<volatile char *>(memory)[offset] = 1;
    const double elapsed = seconds(timer);
    munmap(memory, bytes);
    return elapsed;
}

// One token of the file, kept to write it again with a bare writer.
struct Token
{
    QXmlStreamReader::TokenType type;
    QString name;
    QXmlStreamAttributes attributes;
};

static QVector<Token> tokens(const QByteArray &bytes)
{
    QVector<Token> all;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        if (type == QXmlStreamReader::StartElement)
            all.append({type, reader.qualifiedName().toString(), reader.attributes()});
        else if (type == QXmlStreamReader::EndElement)
            all.append({type, QString(), {}});
    }
    return all;
}

// The same elements and attributes written by a bare QXmlStreamWriter into a QSaveFile.
static void bareWrite(const QVector<Token> &all, const QString &fileName)
{
    QSaveFile file(fileName);
    file.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&file);
    writer.setCodec("UTF-8");
    writer.setAutoFormattingIndent(1);
    for (const Token &token : all) {
        if (token.type == QXmlStreamReader::StartElement) {
            writer.writeStartElement(token.name);
            writer.setAutoFormatting(true);
            writer.writeAttributes(token.attributes);
        } else {
            writer.writeEndElement();
        }
    }
    file.commit();
}

// The file read and parsed by a bare QXmlStreamReader, every attribute looked at.
// Either the reader reads the file itself, a block at a time, the fastest way it has,
// or it is handed the whole file read into memory first, when it decodes it whole.
static qint64 bareRead(const QString &fileName, bool whole)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader reader;
    if (whole)
        reader.addData(file.readAll());
    else
        reader.setDevice(&file);
    qint64 attributes = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            attributes += reader.attributes().size();
    }
    return attributes;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Trace lines would measure the terminal, not the file.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    const int measurements = argc > 1 ? QString(argv[1]).toInt() : 100000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString(argv[2]) : temporary.path();
    const QString fileName = QDir(folder).filePath("bench.svProject");

    QElapsedTimer timer;
    double build = 0;
    double save = 0;
    {
        Project project;
        project.create();
        timer.start();
        fillAssessment(project, measurements);
        build = seconds(timer);

        timer.restart();
        if (!project.save(fileName)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(project.errorString()));
            return 1;
        }
        save = seconds(timer);
    }

    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    const qint64 size = file.size();
    const QVector<Token> all = tokens(file.readAll());
    file.close();

    timer.restart();
    bareWrite(all, fileName + ".bare");
    const double write = seconds(timer);
    QFile::remove(fileName + ".bare");

    timer.restart();
    bareRead(fileName, false);
    const double read = seconds(timer);

    const double before = statusMiB("VmRSS:");
    resetPeak();
    const long faultsBefore = minorFaults();
    timer.restart();
    Project opened;
    if (!opened.open(fileName)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.errorString()));
        return 1;
    }
    const double open = seconds(timer);
    const long faults = minorFaults() - faultsBefore;
    const double peak = statusMiB("VmHWM:") - before;
    const double touch = touchFreshMemory(qRound64(peak * 1048576));

    // After the open: the memory this pass frees would otherwise serve the open.
    timer.restart();
    bareRead(fileName, true);
    const double readWhole = seconds(timer);
    const int count = opened.sites().first()->areas().first()->results().first()->measurements().size();

    std::printf("bench_project_file measurements=%d read=%d bytes=%lld (%.1f MiB)\n", measurements, count,
                static_cast<long long>(size), size / 1048576.0);
    std::printf("  build %.3f s\n", build);
    std::printf("  save %.3f s, bare QXmlStreamWriter pass %.3f s: %.2fx\n", save, write, save / write);
    std::printf("  open %.3f s, bare QXmlStreamReader pass %.3f s: %.2fx\n", open, read, open / read);
    std::printf("  (bare pass over the whole file read into memory first %.3f s: %.2fx)\n", readWhole,
                open / readWhole);
    std::printf("  open peak memory %.0f MiB above the %.0f MiB before it (%.1fx the file)\n", peak, before,
                peak * 1048576.0 / size);
    std::printf("  open page faults %ld; touching as much fresh memory alone takes %.3f s here\n", faults, touch);
    return count == measurements ? 0 : 1;
}
