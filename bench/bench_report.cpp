// Report generation and PDF output at scale: an assessment of n cycles (two clients
// with RF, data and loss measurements, one ecosystem group), timed for the full report,
// its PDF and the summary report; the summary report serves as the peer of the same
// run, so the figures read as ratios on any machine.
//
//   bench_report [cycles...]            default 100 1000 10000

#include "document/area.h"
#include "document/result.h"
#include "heatmap/heatvorn.h"
#include "heatmapfixture.h"
#include "report/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>

#include <cmath>

namespace {

Result *assessment(Area *area, int cycles)
{
    Result *r = Fixture::result(area);
    const QString ap1 = QStringLiteral("00:11:22:33:44:01");
    const QString ap2 = QStringLiteral("00:11:22:33:44:02");
    r->addStation(Fixture::station(QStringLiteral("laptop-1"), QStringLiteral("Laptop"), QStringLiteral("Ward"), ap1));
    r->addStation(Fixture::station(QStringLiteral("scanner-1"), QStringLiteral("Scanner"), QStringLiteral("Ward"), ap2));
    r->addAccessPoint(Fixture::accessPoint(QStringLiteral("Ward"), ap1, 1));
    r->addAccessPoint(Fixture::accessPoint(QStringLiteral("Ward"), ap2, 6));
    r->addEcosystemGroup(QStringLiteral("Laptop_1"));
    r->addEcosystemDevice(QStringLiteral("QT4807 ward"));
    const QSize size = area->drawing().size();
    for (int i = 0; i < cycles; ++i) {
        // A walk that covers the drawing row by row.
        const int columns = int(std::ceil(std::sqrt(double(cycles))));
        const QPointF at(20 + (size.width() - 40) * double(i % columns) / columns,
                         20 + (size.height() - 40) * double(i / columns) / columns);
        MeasurementValues values;
        for (const QString &client : {QStringLiteral("laptop-1"), QStringLiteral("scanner-1")}) {
            const QString used = i % 7 < 4 ? ap1 : ap2;
            values << Fixture::measurement(client, QStringLiteral("Used Bssid"), Quantity(1, Quantity::None), QString(), used)
                   << Fixture::measurement(client, QStringLiteral("Signal Strength"), Quantity(-40 - i % 40, Quantity::RSSI), used, used)
                   << Fixture::measurement(client, QStringLiteral("PHY Rate"), Quantity(1e6 * (10 + i % 60), Quantity::BitsPerSecond))
                   << Fixture::measurement(client, QStringLiteral("Upstream Data Goodput"), Quantity(1000.0 * (i % 50), Quantity::BitsPerSecond))
                   << Fixture::measurement(client, QStringLiteral("Downstream Data Packet Loss"), Quantity(0.1 * (i % 9), Quantity::Percent))
                   << Fixture::measurement(client, QStringLiteral("Upstream Data Packet Loss"), Quantity(0.1 * (i % 5), Quantity::Percent));
        }
        Measurement count = Fixture::measurement(QString(), QStringLiteral("Ecosystem Connected Client Count"), Quantity(3 + i % 3, Quantity::None));
        count.setTag(QStringLiteral("grouping"), QStringLiteral("Laptop_1"));
        count.setTag(QStringLiteral("ecosystem device"), QStringLiteral("QT4807 ward"));
        values << count;
        Fixture::addCycle(r, at, values);
    }
    return r;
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
    QTemporaryDir dir;
    QTextStream out(stdout);
    out << "cycles  heat maps ms  summary ms  full report ms  PDF ms  full/summary\n";
    for (int cycles : sizes) {
        QObject owner;
        Report report(&owner);
        Area *area = Fixture::area(&owner, QSize(1600, 1000), 30.0);
        QElapsedTimer timer;
        timer.start();
        HeatVorn heatVorn;
        heatVorn.generate(assessment(area, cycles));
        const qint64 tree = timer.restart();
        delete report.generate(&heatVorn, false);
        const qint64 summary = timer.restart();
        QTextDocument *document = report.generate(&heatVorn, true);
        const qint64 full = timer.restart();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("bench.pdf")));
        Report::print(&printer, document);
        const qint64 pdf = timer.elapsed();
        out << qSetFieldWidth(6) << cycles << qSetFieldWidth(14) << tree << qSetFieldWidth(12) << summary
            << qSetFieldWidth(16) << full << qSetFieldWidth(8) << pdf
            << qSetFieldWidth(14) << QString::number(double(full) / qMax<qint64>(1, summary), 'f', 2)
            << qSetFieldWidth(0) << "\n";
        out.flush();
        delete document;
    }
    return 0;
}
