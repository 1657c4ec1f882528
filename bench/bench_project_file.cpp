// Saves and opens a large project and compares the times with peers measured in the
// same run: a bare QXmlStreamWriter pass writing the same elements and attributes, and
// a bare QXmlStreamReader pass over the same file. Each is taken several times and the
// medians compared; every open runs in a process of its own, so that it finds a heap as
// a program that has just started does. Prints the peak memory of the open and its page
// faults beside the time faulting in as much fresh memory takes.
//
//   bench_project_file [measurements (100000)] [folder (the system's temporary folder)] [runs (7)]

#include "document/accesspoint.h"
#include "document/area.h"
#include "document/config.h"
#include "document/project.h"
#include "document/result.h"
#include "document/site.h"
#include "document/station.h"
#include "testsupport/peakmemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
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

// The minor page faults so far, of the process (RUSAGE_SELF) or of this thread.
static long minorFaults(int who)
{
    rusage usage{};
    getrusage(who, &usage);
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

// One reading run, in a process of its own: the bare pass, the open, the bare pass over
// the file in memory. Prints its figures on one line for the parent to gather.
static int readingRun(const QString &fileName)
{
    // The code of both passes run once, so that neither pays for what a process does
    // only the first time (loading the image plugins, resolving symbols): the bare pass
    // over the file, and an open of a new project.
    bareRead(fileName, false);
    {
        const QString small = fileName + ".small";
        Project created;
        created.create();
        created.save(small);
        Project().open(small);
        QFile::remove(small);
    }

    // The bare pass is taken before and after the open and the two averaged, so that a
    // change of the machine's load during the run weighs on both sides alike.
    QElapsedTimer timer;
    timer.start();
    bareRead(fileName, false);
    const double readBefore = seconds(timer);

    const double before = statusMiB("VmRSS:");
    resetPeakMemory();
    const long faultsBefore = minorFaults(RUSAGE_SELF);
    const long threadFaultsBefore = minorFaults(RUSAGE_THREAD);
    timer.restart();
    Project opened;
    if (!opened.open(fileName)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.errorString()));
        return 1;
    }
    const double open = seconds(timer);
    const long faults = minorFaults(RUSAGE_SELF) - faultsBefore;
    const long threadFaults = minorFaults(RUSAGE_THREAD) - threadFaultsBefore;
    const double peak = statusMiB("VmHWM:") - before;
    const double touch = touchFreshMemory(qRound64(peak * 1048576));
    timer.restart();
    bareRead(fileName, false);
    const double read = (readBefore + seconds(timer)) / 2;

    // After the open: the memory this pass frees would otherwise serve the open.
    timer.restart();
    bareRead(fileName, true);
    const double readWhole = seconds(timer);
    const int count = opened.sites().first()->areas().first()->results().first()->measurements().size();
    std::printf("%.6f %.6f %.6f %.3f %.3f %ld %.6f %d %ld\n", read, open, readWhole, peak, before, faults, touch, count,
                threadFaults);
    return 0;
}

// Copies the file with an XML declaration in front, a block at a time.
static bool writeDeclared(const QString &fileName, const QString &declaredName)
{
    QFile source(fileName);
    QFile target(declaredName);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(fileName));
        return false;
    }
    target.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    while (!source.atEnd())
        target.write(source.read(1 << 20));
    return target.error() == QFileDevice::NoError;
}

static double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "1.46 to 1.55x": the spread of the runs' own ratios.
static QString spread(QVector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    return QStringLiteral("%1 to %2x").arg(ratios.first(), 0, 'f', 2).arg(ratios.last(), 0, 'f', 2);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Trace lines would measure the terminal, not the file.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (argc == 3 && QByteArray(argv[1]) == "--reading-run")
        return readingRun(QString::fromLocal8Bit(argv[2]));

    const int measurements = argc > 1 ? QString(argv[1]).toInt() : 100000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString(argv[2]) : temporary.path();
    const int runs = qMax(1, argc > 3 ? QString(argv[3]).toInt() : 7);
    const QString fileName = QDir(folder).filePath("bench.svProject");

    QElapsedTimer timer;
    Project project;
    project.create();
    timer.start();
    fillAssessment(project, measurements);
    const double build = seconds(timer);
    if (!project.save(fileName)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(project.errorString()));
        return 1;
    }
    const qint64 size = QFileInfo(fileName).size();

    // Every timed step starts with nothing left to write back from the one before.
    ::sync();
    QVector<double> reads, opens, readsWhole, peaks, befores, faults, threadFaults, touches, openRatios, wholeRatios;
    int count = 0;
    // One reading run of the file in a process of its own; false when it failed.
    const auto readingRunOf = [&](const QString &name) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--reading-run", name});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "reading run failed: %s\n", child.readAllStandardError().constData());
            return false;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 9) {
            std::fprintf(stderr, "reading run printed no figures\n");
            return false;
        }
        reads.append(figures[0].toDouble());
        opens.append(figures[1].toDouble());
        readsWhole.append(figures[2].toDouble());
        peaks.append(figures[3].toDouble());
        befores.append(figures[4].toDouble());
        faults.append(figures[5].toDouble());
        touches.append(figures[6].toDouble());
        count = figures[7].toInt();
        threadFaults.append(figures[8].toDouble());
        openRatios.append(opens.last() / reads.last());
        wholeRatios.append(opens.last() / readsWhole.last());
        return true;
    };
    for (int run = 0; run < runs; ++run) {
        if (!readingRunOf(fileName))
            return 1;
    }

    // The same file with an XML declaration in front, as other programs write it.
    const QString declaredName = QDir(folder).filePath("bench-declared.svProject");
    if (!writeDeclared(fileName, declaredName))
        return 1;
    QVector<double> declaredOpens, declaredPeaks;
    for (int run = 0; run < runs; ++run) {
        if (!readingRunOf(declaredName))
            return 1;
        declaredOpens.append(opens.takeLast());
        declaredPeaks.append(peaks.takeLast());
    }
    QFile::remove(declaredName);

    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    const QVector<Token> all = tokens(file.readAll());
    file.close();
    QVector<double> saves, writes, saveRatios;
    for (int run = 0; run < runs; ++run) {
        ::sync();
        timer.restart();
        if (!project.save(fileName)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(project.errorString()));
            return 1;
        }
        saves.append(seconds(timer));
        ::sync();
        timer.restart();
        bareWrite(all, fileName + ".bare");
        writes.append(seconds(timer));
        saveRatios.append(saves.last() / writes.last());
    }
    QFile::remove(fileName + ".bare");

    const double save = median(saves);
    const double write = median(writes);
    const double read = median(reads);
    const double open = median(opens);
    const double readWhole = median(readsWhole);
    const double peak = median(peaks);
    std::printf("bench_project_file measurements=%d read=%d bytes=%lld (%.1f MiB), medians of %d runs\n",
                measurements, count, static_cast<long long>(size), size / 1048576.0, runs);
    std::printf("  build %.3f s\n", build);
    std::printf("  save %.3f s, bare QXmlStreamWriter pass %.3f s: %.2fx (runs %s)\n", save, write, save / write,
                qPrintable(spread(saveRatios)));
    std::printf("  open %.3f s, bare QXmlStreamReader pass %.3f s (before and after it): %.2fx, the runs' own "
                "ratios %s, median %.2fx (each open in a process of its own)\n",
                open, read, open / read, qPrintable(spread(openRatios)), median(openRatios));
    std::printf("  (bare pass over the whole file read into memory first %.3f s: %.2fx, runs %s)\n", readWhole,
                open / readWhole, qPrintable(spread(wholeRatios)));
    std::printf("  open peak memory %.0f MiB above the %.0f MiB before it (%.1fx the file)\n", peak,
                median(befores), peak * 1048576.0 / size);
    std::printf("  open page faults %.0f, %.0f of them on the reading thread; touching as much fresh memory alone "
                "takes %.3f s here\n",
                median(faults), median(threadFaults), median(touches));
    std::printf("  open with an XML declaration %.3f s (%.2fx the open without), peak memory %.0f MiB above the "
                "size before it (%.1fx the file)\n",
                median(declaredOpens), median(declaredOpens) / open, median(declaredPeaks),
                median(declaredPeaks) * 1048576.0 / size);
    return count == measurements ? 0 : 1;
}
