// The client report: per client its RF maps with the cycle history, and the maps of
// every application metric it measured, each with its per-cycle table.
#include "reportbuilder.h"

#include "base/metricdisplayname.h"
#include "base/metricnames.h"
#include "compliance.h"
#include "cyclehistory.h"
#include "document/cyclesearch.h"
#include "document/metricconfig.h"
#include "document/quantity.h"
#include "document/result.h"
#include "document/station.h"
#include "findchildlayer.h"
#include "heatmap/heatvorn.h"
#include "outcome.h"

#include <QTextDocument>

#include <algorithm>

namespace {

const QString kSignal = MetricName::SignalStrength;
const QString kCci = MetricName::CoChannelInterference;
const QString kPhy = MetricName::PhyRate;
const QString kPatientMonitor = QStringLiteral("Patient Monitor");

QString paragraphOf(const char *phrase, bool trailingBreak)
{
    return QStringLiteral("The HeatVorn map below indicates ") + QLatin1String(phrase) +
           QStringLiteral(" as observed by %1 - %2 across the tested area. Any degradation in performance will "
                          "directly correlate with user experience.") +
           (trailingBreak ? QStringLiteral("\n\n") : QString());
}

// One map of an application section.
struct MapSpec
{
    const QString &metric;
    const char *tag;
    const char *group;
    const char *phrase;
    bool paragraphBreak;
    bool captionBreak; // the caption starts with "\n\n"
    bool table;
};

QString textDate(const QDateTime &time)
{
    return time.toString(Qt::TextDate);
}

} // namespace

void ReportBuilder::writeClientReport()
{
    Compliance compliance(m_heatVorn);
    Result *result = m_heatVorn->result();
    if (m_fullReport) {
        addSectionHeader(QStringLiteral("\tClient Report"), QStringLiteral("header-CLRPT.image"));
        pageBreak();
        insertPicture(QStringLiteral("header-CLRPT.image"));
        m_cursor.insertText(QStringLiteral("\n\n"));
    }
    QStringList clients = result->clients();
    std::sort(clients.begin(), clients.end());
    for (int index = 0; index < clients.size(); ++index) {
        Client c;
        c.name = clients.at(index);
        c.hostType = result->hostType(c.name);
        const Station *station = result->station(c.name);
        c.displayName = station ? station->displayName() : QStringLiteral("<None>");
        c.index = QString::number(index);
        if (index != 0)
            pageBreak();
        m_cursor.insertText(QStringLiteral("%1 - %2\n\n").arg(c.hostType, c.displayName), m_clientHeadingFormat);
        bool pageBreakWritten = false;
        if (!compliance.lacksRfSignals(c.name)) {
            writeRfSection(c);
            pageBreak();
            pageBreakWritten = true;
        }
        if (!compliance.lacksApplications(c.name)) {
            const int before = m_document->characterCount();
            writeApplicationSections(c, result->metrics(c.name));
            // The client's last page ends with its last map or table, not a break.
            if (pageBreakWritten || m_document->characterCount() != before)
                removeLastPageBreak();
        }
    }
}

void ReportBuilder::writeRfSection(const Client &c)
{
    const QString signal = metricDisplayName(kSignal);
    if (m_fullReport) {
        m_cursor.insertText(QStringLiteral("Client Observed %1\n").arg(signal), m_sectionHeadingFormat);
        m_cursor.insertText(
            QStringLiteral("The HeatVorn map below indicates the signal coverage as observed by %1 - %2 across the "
                           "tested area. Any non-red areas are considered passing the minimum requirements. In order "
                           "for this device to even detect the presence of the target network, there must be "
                           "adequate signal coverage throughout the intended usage area.\n\n")
                .arg(c.hostType, c.displayName),
            m_textFormat);
    }
    m_cursor.insertText(QStringLiteral("%1 - %2: %3\n").arg(c.hostType, c.name, signal));
    renderLayer(c, kSignal, QStringLiteral("RF Signals"), QStringLiteral("sigstrength"));
    pageBreak();

    const QString cci = metricDisplayName(kCci);
    if (m_fullReport) {
        m_cursor.insertText(QStringLiteral("\n\nClient Observed %1\n").arg(cci), m_sectionHeadingFormat);
        m_cursor.insertText(
            QStringLiteral("The HeatVorn map below indicates the Co-channel interference observed by %1 - %2 across "
                           "the tested area. Co-channel interference is measured as the difference between the "
                           "received signal coming from your target AP and the received signal of other APs.  A "
                           "larger value indicates a stronger signal from the target AP and a clearer channel. Any "
                           "non-red areas are considered passing the minimum requirements.")
                .arg(c.hostType, c.displayName),
            m_textFormat);
    }
    m_cursor.insertText(QStringLiteral("\n\n%1 - %2: %3\n").arg(c.hostType, c.name, cci));
    renderLayer(c, kCci, QStringLiteral("RF Signals"), QStringLiteral("cci"));
    if (m_fullReport)
        writeCycleHistoryTable(c.name);
    pageBreak();

    const QString phy = metricDisplayName(kPhy);
    if (m_fullReport) {
        m_cursor.insertText(QStringLiteral("\n\nClient Observed %1\n").arg(phy), m_sectionHeadingFormat);
        m_cursor.insertText(
            QStringLiteral("The HeatVorn map below indicates the PHY rates observed by %1 - %2 across the tested area "
                           "following each measurement. Any non-red areas are considered passing the minimum "
                           "requirements.")
                .arg(c.hostType, c.displayName),
            m_textFormat);
    }
    m_cursor.insertText(QStringLiteral("\n\n%1 - %2: %3\n").arg(c.hostType, c.name, phy));
    renderLayer(c, kPhy, QStringLiteral("RF Signals"), QStringLiteral("phyrate"));
    if (m_fullReport)
        metricTable(c, kPhy);
}

void ReportBuilder::writeCycleHistoryTable(const QString &client)
{
    m_cursor.insertText(QStringLiteral("\n\n"));
    const CycleInfoList history = CycleHistory::build(m_heatVorn->result(), client);
    insertCycleTable({QStringLiteral("Meas. #"), QStringLiteral("Time/Date"), QStringLiteral("Connected to BSSID"),
                      QStringLiteral("Co-channel Interferers")},
                     history.size());
    for (const CycleInfo &info : history) {
        QString interferers;
        for (const QString &entry : info.interferers())
            interferers += entry + QLatin1Char('\n');
        interferers = interferers.trimmed();
        const QString rssi = info.rssi() == -1 ? QStringLiteral("<Missing>") : QString::number(info.rssi(), 'g', 15);
        writeCells(
            {QString::number(info.cycleNumber()), info.dateTime(),
             QStringLiteral("%1 - Ch. %2 (%3 dBm)").arg(info.connectedBssid(), QString::number(info.channel()), rssi),
             interferers.isEmpty() ? QStringLiteral("None") : interferers});
    }
    leaveTable();
}

void ReportBuilder::writeMap(const Client &c, const QString &metric, const QString &group, const QString &tag,
                             const QString &heading, const QString &paragraph, const QString &caption)
{
    if (m_fullReport) {
        m_cursor.insertText(heading, m_sectionHeadingFormat);
        m_cursor.insertText(paragraph.arg(c.hostType, c.displayName), m_textFormat);
    }
    m_cursor.insertText(caption);
    renderLayer(c, metric, group, tag);
}

void ReportBuilder::writeApplicationSections(const Client &c, const QStringList &metrics)
{
    // One-map sections, in the order they are written among the others.
    static const MapSpec goodput[] = {
        {MetricName::UpstreamDataGoodput, "upTCP", "Data", "the performance of HTTP upstream application traffic", true,
         false, true},
        {MetricName::DownstreamDataGoodput, "downTCP", "Data", "the performance of HTTP downstream application traffic",
         true, false, true},
        {MetricName::UpstreamTcpSpeedTestGoodput, "upTcpSpeed", "Data",
         "the acceptable goodput of basic upstream application traffic", true, false, true},
        {MetricName::DownstreamTcpSpeedTestGoodput, "downTcpSpeed", "Data",
         "the acceptable goodput of basic downstream application traffic", true, false, true},
        {MetricName::UpstreamUdpSpeedTestForwardingRate, "upUDP", "Data",
         "the acceptable forwarding rate performance of basic upstream application traffic", true, false, true},
        {MetricName::DownstreamUdpSpeedTestForwardingRate, "downUDP", "Data",
         "the acceptable forwarding rate performance of basic downstream application traffic", true, false, true},
    };
    static const MapSpec voice[] = {
        {MetricName::UpstreamVoiceMos, "MOSup", "Voice", "the performance of the upstream voice application traffic",
         false, true, true},
        {MetricName::DownstreamVoiceMos, "MOSdown", "Voice",
         "the performance of the downstream voice application traffic", true, false, true},
    };
    static const MapSpec forwarding[] = {
        {MetricName::UpstreamDataForwardingRate, "upUDPFr", "Data",
         "the acceptable forwarding rate performance of basic upstream data traffic", true, false, false},
        {MetricName::DownstreamDataForwardingRate, "downUDPFr", "Data",
         "the acceptable forwarding rate performance of basic downstream data traffic", true, false, true},
    };
    static const MapSpec loss[] = {
        {MetricName::UpstreamDataPacketLoss, "upLoss", "Data", "the upstream data loss", false, true, true},
        {MetricName::DownstreamDataPacketLoss, "downLoss", "Data", "the downstream data loss", false, true, true},
    };
    static const MapSpec jitter[] = {
        {MetricName::UpstreamDataJitter, "upJitter", "Data", "the upstream data jitter", false, true, true},
        {MetricName::DownstreamDataJitter, "downJitter", "Data", "the downstream data jitter", false, true, true},
    };

    auto oneMap = [&](const MapSpec &m) {
        const QString &metric = m.metric;
        const QString name = metricDisplayName(metric);
        writeMap(c, metric, QLatin1String(m.group), QLatin1String(m.tag),
                 QStringLiteral("Client Observed %1\n").arg(name), paragraphOf(m.phrase, m.paragraphBreak),
                 (m.captionBreak ? QStringLiteral("\n\n") : QString()) +
                     QStringLiteral("%1 - %2: %3\n").arg(c.hostType, c.name, name));
        if (m_fullReport && m.table)
            metricTable(c, metric);
    };
    auto twoMaps = [&](const MapSpec(&maps)[2]) {
        oneMap(maps[0]);
        if (m_fullReport)
            pageBreak();
        oneMap(maps[1]);
        pageBreak();
    };

    for (const MapSpec &m : goodput) {
        if (metrics.contains(m.metric)) {
            oneMap(m);
            pageBreak();
        }
    }
    if (metrics.contains(MetricName::UpstreamVoiceMos))
        twoMaps(voice);
    if (metrics.contains(MetricName::VideoDelayFactor)) {
        writeMap(c, MetricName::VideoDelayFactor, QStringLiteral("Video"), QStringLiteral("VideoDF"),
                 QStringLiteral("Client Observed Video Delay Factor\n"),
                 paragraphOf("the Delay Factor (DF) of the video application traffic", false),
                 QStringLiteral("\n\n%1 - %2: %3\n").arg(c.hostType, c.name, QStringLiteral("Video DF")));
        if (m_fullReport)
            pageBreak();
        writeMap(c, MetricName::VideoMediaLossRate, QStringLiteral("Video"), QStringLiteral("VideoMLR"),
                 QStringLiteral("Client Observed Video Media Loss Rate\n"),
                 paragraphOf("the Media Loss Rate (MLR) of the video application traffic", false),
                 QStringLiteral("\n\n%1 - %2: %3\n").arg(c.hostType, c.name, QStringLiteral("Video MLR")));
        if (m_fullReport)
            metricTable(c, QStringLiteral("Video"));
        pageBreak();
    }
    if (c.hostType.contains(kPatientMonitor)) {
        const struct
        {
            const QString &metric;
            const char *tag;
        } pm[] = {{MetricName::UpstreamDataGoodput, "upTCP"}, {MetricName::DownstreamDataGoodput, "downTCP"}};
        for (int i = 0; i < 2; ++i) {
            const QString &metric = pm[i].metric;
            writeMap(c, metric, QStringLiteral("Data"), QLatin1String(pm[i].tag),
                     QStringLiteral("Client Observed %1\n").arg(metric), paragraphOf("the data coverage", false),
                     QStringLiteral("\n\n%1 - %2: %3\n").arg(c.hostType, c.name, metric));
            if (m_fullReport)
                metricTable(c, metric);
            if (i == 0 && m_fullReport)
                pageBreak();
        }
        pageBreak();
    }
    for (const MapSpec &m : forwarding) {
        if (metrics.contains(m.metric)) {
            oneMap(m);
            pageBreak();
        }
    }
    if (metrics.contains(MetricName::DownstreamDataPacketLoss))
        twoMaps(loss);
    if (metrics.contains(MetricName::UpstreamDataJitter))
        twoMaps(jitter);
}

void ReportBuilder::renderLayer(const Client &c, const QString &metric, const QString &group, const QString &tag)
{
    Layer *tree = m_heatVorn ? m_heatVorn->tree() : nullptr;
    if (!tree) {
        insertMissing(QStringLiteral("\n\nCan't find the layer tree!\n\n"));
        return;
    }
    Layer *clientRoot = findChildLayer(tree, QStringLiteral("Client"));
    if (!clientRoot) {
        insertMissing(QStringLiteral("\n\nCan't find Client node\n\n"));
        return;
    }
    Layer *clientLayer = findChildLayer(clientRoot, c.name);
    if (!clientLayer) {
        insertMissing(QStringLiteral("\n\nCan't find Client %1 node\n\n").arg(c.name));
        return;
    }
    Layer *groupLayer = nullptr;
    QString name = metricDisplayName(metric);
    if (group.contains(QLatin1String("Signals"))) {
        groupLayer = findChildLayer(clientLayer, QStringLiteral("RF Signals"));
    } else if (Layer *applications = findChildLayer(clientLayer, QStringLiteral("Applications"))) {
        if (group.contains(QLatin1String("Data"))) {
            groupLayer = findChildLayer(applications, QStringLiteral("Data"));
            if (c.hostType == kPatientMonitor)
                name = metric;
        } else if (group.contains(QLatin1String("Voice"))) {
            groupLayer = findChildLayer(applications, QStringLiteral("Voice MOS"));
        } else if (group.contains(QLatin1String("Video"))) {
            groupLayer = findChildLayer(applications, QStringLiteral("Video MDI"));
        }
    }
    Layer *mapLayer = findChildLayer(groupLayer, name);
    if (!mapLayer) {
        insertMissing(QStringLiteral("\n\nNo data collected...\n\n"));
        return;
    }
    insertLayerImage(mapLayer, c.index + tag, false);
    stepDone();
}

void ReportBuilder::metricTable(const Client &c, const QString &metric)
{
    Result *result = m_heatVorn->result();
    const bool video = metric == QLatin1String("Video");
    m_cursor.insertText(QStringLiteral("\n\n"));
    const QString title = video ? QStringLiteral("Video MDI (DF:MLR)")
                                : (c.hostType == kPatientMonitor ? metric : metricDisplayName(metric));
    // Cycles that come in while the report is written are left for the next one.
    const int cycles = result->cycleCount();
    insertCycleTable({QStringLiteral("Meas. #"), QStringLiteral("Date/Time"), title, QStringLiteral("Outcome")},
                     cycles);
    const QString dfName = MetricName::VideoDelayFactor;
    const QString mlrName = MetricName::VideoMediaLossRate;
    const MeasurementList list = result->clientMeasurements(c.name, video ? mlrName : metric, QString());
    const MeasurementList dfs = video ? result->clientMeasurements(c.name, dfName, QString()) : MeasurementList();
    const MetricConfig config = result->metricConfig(c.name, video ? mlrName : metric);
    const MetricConfig dfConfig = video ? result->metricConfig(c.name, dfName) : MetricConfig();
    const QString missing = QStringLiteral("<Missing>");
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        QStringList cells{QString::number(cycle)};
        const Measurement *m = findElementByCycle(list, cycle);
        if (!video) {
            if (m)
                cells << textDate(m->dateTime()) << m->quantity().toString()
                      << outcomeWord(m->quantity().quality(config));
            else
                cells << missing << missing << missing;
        } else {
            const Measurement *df = findElementByCycle(dfs, cycle);
            if (m && df) {
                const double qDf = df->quantity().quality(dfConfig);
                const double qMlr = m->quantity().quality(config);
                const QString word = (qDf < 0 || qMlr < 0)   ? QStringLiteral("Failed")
                                     : (qDf < 1 || qMlr < 1) ? QStringLiteral("Marginal")
                                                             : QStringLiteral("Passed");
                cells << textDate(m->dateTime())
                      << QStringLiteral("%1:%2").arg(df->quantity().toString().section(QLatin1Char(' '), 0, 0),
                                                     m->quantity().toString().section(QLatin1Char(' '), 0, 0))
                      << word;
            } else {
                cells << QStringLiteral("<Missing>:<Missing>") << QStringLiteral("<Missing>:<Missing>") << missing;
            }
        }
        writeCells(cells);
    }
    leaveTable();
    m_cursor.insertText(QStringLiteral("\n\n"));
}
