// Report generation and PDF output at scale: an assessment of n cycles (two clients
// with RF, data and loss measurements, one ecosystem group). The full report and its
// PDF are timed beside LibreOffice turning the same document (written as ODF) into
// PDF, the peer of the same run; the bench prints their ratio, how the report's time
// grows from one size to the next, and the peak memory of each size.
//
//   bench_report [cycles...]            default 100 1000 10000
//
// SV_BENCH_NO_LIBREOFFICE=1 leaves LibreOffice out (it takes minutes at 10,000 cycles).

#include "document/area.h"
#include "heatmap/heatvorn.h"
#include "heatmapfixture.h"
#include "report/report.h"
#include "testsupport/peakmemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextStream>


namespace {

// The peak resident memory since the last reset, in whole MiB.
long peakMiB()
{
    return qRound(statusMiB("VmHWM:"));
}

// LibreOffice converting the file to PDF in `folder`, with a profile of its own; the time
// in ms, or -1 when it failed.
qint64 libreOfficeToPdf(const QString &file, const QString &folder, const QString &profile)
{
    QElapsedTimer timer;
    timer.start();
    QProcess office;
    office.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    office.setStandardOutputFile(QProcess::nullDevice());
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                  QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), folder, file});
    if (!office.waitForFinished(-1) || office.exitCode() != 0)
        return -1;
    return timer.elapsed();
}

QString ratio(double a, double b)
{
    return b > 0 ? QString::number(a / b, 'f', 2) + QLatin1Char('x') : QStringLiteral("-");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<int> sizes;
    for (const QString &arg : app.arguments().mid(1))
        sizes << arg.toInt();
    if (sizes.isEmpty())
        sizes = {100, 1000, 10000};
    const bool office = qgetenv("SV_BENCH_NO_LIBREOFFICE") != "1";
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("office-profile"));
    QTextStream out(stdout);
    if (office) {
        // LibreOffice's first start builds its profile: not part of any figure.
        QTextDocument warmUp;
        warmUp.setPlainText(QStringLiteral("warm-up"));
        QTextDocumentWriter(dir.filePath(QStringLiteral("warm-up.odt"))).write(&warmUp);
        libreOfficeToPdf(dir.filePath(QStringLiteral("warm-up.odt")), dir.path(), profile);
    }
    out << "cycles  heat maps ms  full report ms  PDF ms  report+PDF ms  LibreOffice ms  ratio  growth  peak MiB"
           "  of it: tree  report\n";
    qint64 previous = 0;
    int previousCycles = 0;
    for (int cycles : sizes) {
        resetPeakMemory();
        qint64 tree = 0, full = 0, pdf = 0, libreOffice = -1;
        long treePeak = 0, reportPeak = 0;
        {
            QObject owner;
            Report report(&owner);
            Area *area = Fixture::area(&owner, QSize(1600, 1000), 30.0);
            QElapsedTimer timer;
            timer.start();
            HeatVorn heatVorn;
            heatVorn.generate(Fixture::walkAssessment(area, cycles));
            tree = timer.restart();
            treePeak = peakMiB();
            QTextDocument *document = report.generate(&heatVorn, true);
            full = timer.restart();
            reportPeak = peakMiB();
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("bench.pdf")));
            Report::print(&printer, document);
            pdf = timer.elapsed();
            if (office) {
                const QString odt = dir.filePath(QStringLiteral("bench.odt"));
                QTextDocumentWriter(odt).write(document);
                delete document;
                libreOffice = libreOfficeToPdf(odt, dir.path(), profile);
            }
        }
        const qint64 ours = full + pdf;
        out << qSetFieldWidth(6) << cycles << qSetFieldWidth(14) << tree << qSetFieldWidth(16) << full
            << qSetFieldWidth(8) << pdf << qSetFieldWidth(15) << ours << qSetFieldWidth(16)
            << (libreOffice < 0 ? QStringLiteral("-") : QString::number(libreOffice)) << qSetFieldWidth(7)
            << ratio(ours, libreOffice) << qSetFieldWidth(8)
            << (previous > 0 ? ratio(double(ours) / cycles, double(previous) / previousCycles) : QStringLiteral("-"))
            << qSetFieldWidth(10) << peakMiB() << qSetFieldWidth(14) << treePeak << qSetFieldWidth(8) << reportPeak
            << qSetFieldWidth(0) << "\n";
        out.flush();
        previous = ours;
        previousCycles = cycles;
    }
    out << "ratio: report+PDF / LibreOffice on the same document; growth: time per cycle against the size before "
           "(1.00x is linear); peak: resident memory of the size, and its peak once the heat-map tree and once the "
           "report were made\n";
    return 0;
}
