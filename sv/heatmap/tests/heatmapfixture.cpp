/*
 * Builds areas and assessments with made-up but repeatable figures, and gives tests the means to
 * read a layer tree and compare pictures. Both built assessments start from result, register
 * stations, access points and ecosystem names, and then send one batch of measurements per point
 * through addCycle. The figures follow from the loop index or from fixed lists, so a test can work
 * out what to expect. The example assessment is read from a project file instead.
 */
#include "heatmapfixture.h"

#include "heatmap/layer.h"

#include "heatmap/heatvorn.h"

#include "document/config.h"
#include "document/site.h"

#include <QImage>
#include <QStringList>

#include <cmath>

namespace Fixture {

Area *area(QObject *parent, const QSize &drawing, qreal radius)
{
    auto *area = new Area(parent);
    QImage image(drawing, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it is filled before the area gets
    // it.
    image.fill(Qt::white);
    area->setDrawing(image);
    area->setDrawingScale(10.0);
    area->setRadiusOfInfluence(radius);
    return area;
}

Result *result(Area *area)
{
    Result *result = area->createResult();
    result->config()->createDefaultSlas();
    result->config()->createDefaultEcosystems();
    return result;
}

// The station is created without a parent; both assessments below pass it straight to addStation.
Station *station(const QString &label, const QString &profile, const QString &ssid, const QString &bssid)
{
    auto *station = new Station;
    station->setName(label, true);
    station->setProfile(profile);
    station->setSsid(ssid);
    station->setBssid(bssid);
    return station;
}

AccessPoint accessPoint(const QString &ssid, const QString &bssid, quint32 channel)
{
    AccessPoint record;
    record.setSsid(ssid);
    record.setBssid(bssid);
    record.setChannel(channel);
    return record;
}

// Cycle and time are left unset here, because addCycle stamps them on the whole batch.
Measurement measurement(const QString &client, const QString &metric, const Quantity &quantity,
                        const QString &bssid, const QString &usedBssid)
{
    Measurement m;
    m.setPrimaryClient(client);
    m.setMetric(metric);
    m.setQuantity(quantity);
    m.setBssid(bssid);
    m.setUsedBssid(usedBssid);
    return m;
}

// The list is taken by value, so stamping it leaves the caller's measurements alone. The cycle
// number is one more than the count so far, and measureStart, the stamps and measureEnd all have
// to carry that same number.
void addCycle(Result *result, const QPointF &at, MeasurementValues measurements)
{
    const int cycle = result->cycleCount() + 1;
    result->measureStart(cycle);
    result->addLocation(new Location(at, nullptr));
    for (Measurement &m : measurements) {
        m.setCycle(cycle);
        // One minute per cycle: cycle 1 is stamped 09:01 and cycle 60 is stamped 10:00.
        m.setDateTime(QDateTime(QDate(2026, 12, 17), QTime(9, 0).addSecs(60 * cycle)));
    }
    result->addMeasurements(measurements);
    result->measureEnd(cycle);
}

// Figures repeat with periods of their own (40 for signal, 60 for PHY rate, 50 for goodput), so
// the metrics do not rise and fall together. Each cycle carries 13 measurements, six for each
// client and one client count, which gives the size of a run: 100 cycles make 1300.
Result *walkAssessment(Area *area, int cycles)
{
    Result *r = result(area);
    const QString ap1 = QStringLiteral("00:11:22:33:44:01");
    const QString ap2 = QStringLiteral("00:11:22:33:44:02");
    r->addStation(station(QStringLiteral("laptop-1"), QStringLiteral("Laptop"), QStringLiteral("Ward"), ap1));
    r->addStation(station(QStringLiteral("scanner-1"), QStringLiteral("Scanner"), QStringLiteral("Ward"), ap2));
    r->addAccessPoint(accessPoint(QStringLiteral("Ward"), ap1, 1));
    r->addAccessPoint(accessPoint(QStringLiteral("Ward"), ap2, 6));
    r->addEcosystemGroup(QStringLiteral("Laptop_1"));
    r->addEcosystemDevice(QStringLiteral("QT4807 ward"));
    const QSize size = area->drawing().size();
    for (int i = 0; i < cycles; ++i) {
        // A walk that covers the drawing row by row.
        const int columns = int(std::ceil(std::sqrt(double(cycles))));
        // The division i / columns is a whole-number one and gives the row. On a 600 x 400 drawing
        // with 30 cycles, i = 8 is column 2 of row 1, at about (206.7, 80). The 40 taken off
        // leaves a margin of at least 20 pixels on each side.
        const QPointF at(20 + (size.width() - 40) * double(i % columns) / columns,
                         20 + (size.height() - 40) * double(i / columns) / columns);
        MeasurementValues values;
        for (const QString &client : {QStringLiteral("laptop-1"), QStringLiteral("scanner-1")}) {
            // Both clients spend four cycles on the first access point and three on the second,
            // then start again, so a longer walk holds many roams.
            const QString used = i % 7 < 4 ? ap1 : ap2;
            values << measurement(client, QStringLiteral("Used Bssid"), Quantity(1, Quantity::None), QString(), used)
                   << measurement(client, QStringLiteral("Signal Strength"), Quantity(-40 - i % 40, Quantity::RSSI), used, used)
                   << measurement(client, QStringLiteral("PHY Rate"), Quantity(1e6 * (10 + i % 60), Quantity::BitsPerSecond))
                   << measurement(client, QStringLiteral("Upstream Data Goodput"), Quantity(1000.0 * (i % 50), Quantity::BitsPerSecond))
                   << measurement(client, QStringLiteral("Downstream Data Packet Loss"), Quantity(0.1 * (i % 9), Quantity::Percent))
                   << measurement(client, QStringLiteral("Upstream Data Packet Loss"), Quantity(0.1 * (i % 5), Quantity::Percent));
        }
        // A client count belongs to no client and no BSSID. Its tags tie it to a group and a
        // device, and their texts have to match the names registered above.
        Measurement count = measurement(QString(), QStringLiteral("Ecosystem Connected Client Count"), Quantity(3 + i % 3, Quantity::None));
        count.setTag(QStringLiteral("grouping"), QStringLiteral("Laptop_1"));
        count.setTag(QStringLiteral("ecosystem device"), QStringLiteral("QT4807 ward"));
        values << count;
        addCycle(r, at, values);
    }
    return r;
}

Result *wardAssessment(Area *area)
{
    Result *r = result(area);
    const QString ap1 = QStringLiteral("00:11:22:33:44:01");
    const QString ap2 = QStringLiteral("00:11:22:33:44:02");
    const QString other = QStringLiteral("00:aa:bb:cc:dd:03");
    r->addStation(station(QStringLiteral("laptop-1"), QStringLiteral("Laptop"), QStringLiteral("Ward"), ap1));
    r->addStation(station(QStringLiteral("scanner-1"), QStringLiteral("Scanner"), QStringLiteral("Ward"), ap2));
    r->addAccessPoint(accessPoint(QStringLiteral("Ward"), ap1, 1));
    r->addAccessPoint(accessPoint(QStringLiteral("Ward"), ap2, 6));
    // Neither station uses this SSID, yet the access point shares channel 6 with the second Ward
    // one.
    r->addAccessPoint(accessPoint(QStringLiteral("Guest"), other, 6));
    r->addEcosystemGroup(QStringLiteral("Laptop_1"));
    r->addEcosystemGroup(QStringLiteral("Smartphone_1"));
    r->addEcosystemDevice(QStringLiteral("QT4807 ward"));

    // The three lists are read with the same index, one entry per cycle, so a point added here
    // needs a laptop and a scanner value as well.
    const QList<QPointF> points{{80, 80}, {250, 120}, {420, 90}, {500, 260}, {300, 320}, {120, 280}};
    const QList<double> laptopRssi{-40, -50, -62, -70, -55, -44};
    const QList<double> scannerRssi{-60, -48, -41, -52, -66, -75};
    for (int i = 0; i < points.size(); ++i) {
        // The laptop changes access point at the fourth point and the scanner at the third, so at
        // the third point the two clients are on different ones.
        const QString laptopBssid = i < 3 ? ap1 : ap2;
        const QString scannerBssid = i < 2 ? ap1 : ap2;
        MeasurementValues values;
        for (const QString &client : {QStringLiteral("laptop-1"), QStringLiteral("scanner-1")}) {
            const bool laptop = client.startsWith(QLatin1String("laptop"));
            const QString used = laptop ? laptopBssid : scannerBssid;
            const double rssi = laptop ? laptopRssi.at(i) : scannerRssi.at(i);
            // Both access points are reported in each cycle, the second 8 below the first even
            // while it is the one in use: at the fourth point the laptop uses the second at -78
            // and hears the first at -70. Goodput runs in opposite directions, the laptop's up
            // from 15000 to 90000 and the scanner's down from 24000 to 4000.
            values << measurement(client, QStringLiteral("Used Bssid"), Quantity(1, Quantity::None), QString(), used)
                   << measurement(client, QStringLiteral("Signal Strength"), Quantity(rssi, Quantity::RSSI), ap1, used)
                   << measurement(client, QStringLiteral("Signal Strength"), Quantity(rssi - 8, Quantity::RSSI), ap2, used)
                   << measurement(client, QStringLiteral("Upstream Data Goodput"),
                                  Quantity(laptop ? 15000.0 * (i + 1) : 4000.0 * (6 - i), Quantity::BitsPerSecond))
                   << measurement(client, QStringLiteral("Downstream Data Goodput"),
                                  Quantity(1.5e6 * (i + 2), Quantity::BitsPerSecond));
            // The clients deliver different sets of metrics beyond the shared ones, so a test can
            // tell a metric that one client lacks from one that both have.
            if (laptop) {
                values << measurement(client, QStringLiteral("Noise"), Quantity(12.0 + 2 * i, Quantity::CCI), ap2, ap2)
                       << measurement(client, QStringLiteral("Current Co-Channel Interference"),
                                      Quantity(10.0 + 3 * i, Quantity::CCI), QString(), used)
                       << measurement(client, QStringLiteral("Co-Channel Interference"),
                                      Quantity(14.0 + i, Quantity::CCI), ap1, used)
                       << measurement(client, QStringLiteral("PHY Rate"), Quantity(1e6 * (20 + 12 * i), Quantity::BitsPerSecond))
                       << measurement(client, QStringLiteral("SNR"), Quantity(30.0 - 3 * i, Quantity::CCI))
                       << measurement(client, QStringLiteral("Downstream Voice MOS"), Quantity(4.5 - 0.1 * i, Quantity::None))
                       << measurement(client, QStringLiteral("Video Delay Factor"), Quantity(0.01 * i, Quantity::Seconds))
                       << measurement(client, QStringLiteral("Video Media Loss Rate"), Quantity(0.02 * i, Quantity::None));
            } else {
                values << measurement(client, QStringLiteral("Upstream Data Forwarding Rate"),
                                      Quantity(2e7 - 2e6 * i, Quantity::BitsPerSecond))
                       << measurement(client, QStringLiteral("Upstream Data Packet Loss"), Quantity(0.2 * i, Quantity::Percent));
            }
        }
        // Both groups get the same count in a cycle (3, 4, 5, then again from 3), so only the
        // grouping tag tells them apart.
        for (const QString &group : {QStringLiteral("Laptop_1"), QStringLiteral("Smartphone_1")}) {
            Measurement count = measurement(QString(), QStringLiteral("Ecosystem Connected Client Count"),
                                            Quantity(3 + i % 3, Quantity::None));
            count.setTag(QStringLiteral("grouping"), group);
            count.setTag(QStringLiteral("ecosystem device"), QStringLiteral("QT4807 ward"));
            values << count;
        }
        addCycle(r, points.at(i), values);
    }
    return r;
}

QString exampleProjectPath()
{
    // SV_SOURCE_DIR has to expand to a string literal, since the path is made by joining adjacent
    // literals at compile time.
    return QStringLiteral(SV_SOURCE_DIR "/examples/clinic-ward.svProject");
}

Result *exampleAssessment(Project *project)
{
    // The order of the tests matters: first() must not be called on an empty list, so each list is
    // checked before its first entry is used.
    if (!project->open(exampleProjectPath()) || project->sites().isEmpty()
        || project->sites().first()->areas().isEmpty())
        return nullptr;
    // value(0) gives null for an area without assessments, where first() would need one to exist.
    return project->sites().first()->areas().first()->results().value(0);
}

// Writes a layer's name before going down into its children, so the lines follow the tree from top
// to bottom. The layer passed in is not listed itself.
static void dump(const Layer *layer, int depth, QStringList &lines)
{
    for (const Layer *child : layer->layers()) {
        lines << QString(depth * 2, QLatin1Char(' ')) + child->name();
        dump(child, depth + 1, lines);
    }
}

QString treeText(const HeatVorn &heatVorn)
{
    // The root's children stand at depth 0 without indent, and the text ends without a line break,
    // so an expected text must not have one either.
    QStringList lines;
    dump(heatVorn.tree(), 0, lines);
    return lines.join(QLatin1Char('\n'));
}

// Deeper layers are not searched and need one call per level. Of several children with the same
// name the first is returned.
Layer *child(const Layer *parent, const QString &name)
{
    for (Layer *layer : parent->layers()) {
        if (layer->name() == name)
            return layer;
    }
    return nullptr;
}

// A difference equal to the tolerance still counts as the same: with a tolerance of 2, 100 against
// 102 matches and 100 against 103 does not. One channel over it makes the pixel differ, and the
// pixel is counted once. The pictures need at least one pixel, as the count is divided by the
// area.
double differingShare(const QImage &a, const QImage &b, int tolerance)
{
    // The loops below read both pictures with the bounds of the first, so the sizes have to agree
    // by then.
    if (a.size() != b.size())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance
                || qAbs(qBlue(p) - qBlue(q)) > tolerance || qAbs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

QList<Layer *> allLayers(const Layer *root)
{
    // Leaves out the root itself; a root without children gives an empty list.
    QList<Layer *> out;
    for (Layer *child : root->layers())
        out << child << allLayers(child);
    return out;
}

} // namespace Fixture
