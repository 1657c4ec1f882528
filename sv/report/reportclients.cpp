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
#include <vector>

namespace {

const QString kSignal = MetricName::SignalStrength;
const QString kCci = MetricName::CoChannelInterference;
const QString kPhy = MetricName::PhyRate;
// A host type only has to contain this text to get the patient monitor section, but must equal it
// for raw metric names to be used in place of display names.
const QString kPatientMonitor = QStringLiteral("Patient Monitor");

// Leaves %1 and %2 in the text for writeClientMap to fill in, so the phrase itself must not hold
// such markers. The trailing break separates the paragraph from the caption; an entry that omits
// it sets captionBreak instead.
QString paragraphOf(const char *phrase, bool trailingBreak = false)
{
    return QStringLiteral("The HeatVorn map below indicates ") + QLatin1String(phrase) +
           QStringLiteral(" as observed by %1 - %2 across the tested area. Any degradation in performance will "
                          "directly correlate with user experience.") +
           (trailingBreak ? QStringLiteral("\n\n") : QString());
}

// The same date format as the CSV export uses for its measurements.
QString textDate(const QDateTime &time)
{
    return time.toString(Qt::TextDate);
}

} // namespace

// One map of the client report, with its heading, paragraph, caption and table.
struct ReportBuilder::ClientMap
{
    // What follows the map, in the full report only. VideoTable puts two metrics into one table.
    enum Table { NoTable, CycleHistoryTable, MetricTable, VideoTable };

    // Selects both the map layer and the measurements of a MetricTable.
    QString metric;
    // renderLayer looks for "Signals", "Data", "Voice" or "Video" in this text; with none of them
    // no layer is found and the map reads as no data.
    const char *group;
    // Prefixed with the client's index to name the picture in the document. Maps of one client
    // that show different pictures need different tags, as a second picture under the same name
    // replaces the first.
    const char *tag;
    // Of the full report; %1 the host type, %2 the client's display name.
    QString paragraph;
    bool headingBreak; // "\n\n" before the heading
    // Unlike a break at the end of the paragraph, this one is also written in the short report,
    // which has captions but no paragraphs.
    bool captionBreak; // "\n\n" before the caption
    Table table;
    // The metric's name in the heading and caption, when not its display name.
    QString name = QString();
    // The metric's name in the caption, when not the heading's.
    QString captionName = QString();
};

namespace {

using Map = ReportBuilder::ClientMap;

// The RF maps, each on its own page.
const std::vector<Map> &rfMaps()
{
    // Built once on the first call and shared afterwards; writeRfSection relies on getting the
    // same elements each time. Signal strength has no table of its own: the cycle history after
    // the interference map lists the RSSI of each cycle.
    static const std::vector<Map> maps = {
        {kSignal, "RF Signals", "sigstrength",
         QStringLiteral("The HeatVorn map below indicates the signal coverage as observed by %1 - %2 across the "
                        "tested area. Any non-red areas are considered passing the minimum requirements. In order "
                        "for this device to even detect the presence of the target network, there must be "
                        "adequate signal coverage throughout the intended usage area.\n\n"),
         false, false, Map::NoTable},
        {kCci, "RF Signals", "cci",
         QStringLiteral("The HeatVorn map below indicates the Co-channel interference observed by %1 - %2 across "
                        "the tested area. Co-channel interference is measured as the difference between the "
                        "received signal coming from your target AP and the received signal of other APs.  A "
                        "larger value indicates a stronger signal from the target AP and a clearer channel. Any "
                        "non-red areas are considered passing the minimum requirements."),
         true, true, Map::CycleHistoryTable},
        {kPhy, "RF Signals", "phyrate",
         QStringLiteral("The HeatVorn map below indicates the PHY rates observed by %1 - %2 across the tested area "
                        "following each measurement. Any non-red areas are considered passing the minimum "
                        "requirements."),
         true, true, Map::MetricTable},
    };
    return maps;
}

// An application section: one map, or two on consecutive pages of the full report.
struct ApplicationSection
{
    // Written when the client measured this metric; when empty, for a patient monitor.
    QString shownBy;
    // Only shownBy decides about the section. A second map is written even when its own metric was
    // not measured, and then reads as no data.
    std::vector<Map> maps;
};

// The application sections, in the order they are written.
const std::vector<ApplicationSection> &applicationSections()
{
    using namespace MetricName;
    // The defaults put the break at the end of the paragraph and none before the caption. An entry
    // that changes one changes the other, so exactly one break separates the two in the full
    // report.
    const auto data = [](const QString &metric, const char *tag, const char *phrase, bool paragraphBreak = true,
                         bool captionBreak = false, Map::Table table = Map::MetricTable) {
        return Map{metric, "Data", tag, paragraphOf(phrase, paragraphBreak), false, captionBreak, table};
    };
    // A section of one map that appears when the client measured that map's own metric.
    const auto single = [](const Map &map) { return ApplicationSection{map.metric, {map}}; };
    // Passes the metric as its own name, so heading and caption show it raw. The tags repeat those
    // of the ordinary goodput sections, which is harmless as both render the same layer.
    const auto patientMonitor = [](const QString &metric, const char *tag) {
        return Map{metric, "Data", tag, paragraphOf("the data coverage"), false, true, Map::MetricTable, metric};
    };
    // The delay factor map has no table because the media loss rate map after it brings the
    // VideoTable, which covers both.
    static const std::vector<ApplicationSection> sections = {
        single(data(UpstreamDataGoodput, "upTCP", "the performance of HTTP upstream application traffic")),
        single(data(DownstreamDataGoodput, "downTCP", "the performance of HTTP downstream application traffic")),
        single(data(UpstreamTcpSpeedTestGoodput, "upTcpSpeed",
                    "the acceptable goodput of basic upstream application traffic")),
        single(data(DownstreamTcpSpeedTestGoodput, "downTcpSpeed",
                    "the acceptable goodput of basic downstream application traffic")),
        single(data(UpstreamUdpSpeedTestForwardingRate, "upUDP",
                    "the acceptable forwarding rate performance of basic upstream application traffic")),
        single(data(DownstreamUdpSpeedTestForwardingRate, "downUDP",
                    "the acceptable forwarding rate performance of basic downstream application traffic")),
        {UpstreamVoiceMos,
         {{UpstreamVoiceMos, "Voice", "MOSup", paragraphOf("the performance of the upstream voice application traffic"),
           false, true, Map::MetricTable},
          {DownstreamVoiceMos, "Voice", "MOSdown",
           paragraphOf("the performance of the downstream voice application traffic", true), false, false,
           Map::MetricTable}}},
        {VideoDelayFactor,
         {{VideoDelayFactor, "Video", "VideoDF", paragraphOf("the Delay Factor (DF) of the video application traffic"),
           false, true, Map::NoTable, QString(), QStringLiteral("Video DF")},
          {VideoMediaLossRate, "Video", "VideoMLR",
           paragraphOf("the Media Loss Rate (MLR) of the video application traffic"), false, true, Map::VideoTable,
           QString(), QStringLiteral("Video MLR")}}},
        {QString(), {patientMonitor(UpstreamDataGoodput, "upTCP"), patientMonitor(DownstreamDataGoodput, "downTCP")}},
        single(data(UpstreamDataForwardingRate, "upUDPFr",
                    "the acceptable forwarding rate performance of basic upstream data traffic", true, false,
                    Map::NoTable)),
        single(data(DownstreamDataForwardingRate, "downUDPFr",
                    "the acceptable forwarding rate performance of basic downstream data traffic")),
        {DownstreamDataPacketLoss,
         {data(UpstreamDataPacketLoss, "upLoss", "the upstream data loss", false, true),
          data(DownstreamDataPacketLoss, "downLoss", "the downstream data loss", false, true)}},
        {UpstreamDataJitter,
         {data(UpstreamDataJitter, "upJitter", "the upstream data jitter", false, true),
          data(DownstreamDataJitter, "downJitter", "the downstream data jitter", false, true)}},
    };
    return sections;
}

} // namespace

void ReportBuilder::writeClientReport()
{
    Compliance compliance(m_heatVorn);
    // Not checked for null: build() calls this only with a result that has at least one cycle.
    Result *result = m_heatVorn->result();
    if (m_fullReport) {
        // Registers the band under the name that insertPicture refers to below; the two names must
        // match.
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
            // Sets the application sections on a new page. When none of them is written, this
            // break is the one taken back below.
            pageBreak();
            pageBreakWritten = true;
        }
        if (!compliance.lacksApplications(c.name)) {
            // The character count shows whether any section was written, as a shown section always
            // adds text. Without this test a client with neither part would lose its heading: the
            // last break would be the one in front of it, and removal deletes from there to the
            // end of the document.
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
    for (const ClientMap &map : rfMaps()) {
        // The first map shares the page with the client's heading. Comparing addresses works
        // because rfMaps() returns the same vector every time and the loop takes references; with
        // copies, each map would get a break.
        if (&map != &rfMaps().front())
            pageBreak();
        writeClientMap(c, map);
    }
}

void ReportBuilder::writeCycleHistoryTable(const QString &client)
{
    m_cursor.insertText(QStringLiteral("\n\n"));
    // Kept in a local list because receivers of the progress signal may process events and the
    // assessment may gain cycles meanwhile. The table's row count and the rows written must come
    // from the same list.
    const CycleInfoList history = CycleHistory::build(m_heatVorn->result(), client);
    // Building the history and making its table each take a while at thousands of cycles.
    tellProgress();
    // Opens an edit block that leaveTable() has to close. Cells are placed by counting, so each
    // writeCells() below must supply exactly four texts; one too few would shift all the rows
    // after it.
    insertCycleTable({QStringLiteral("Meas. #"), QStringLiteral("Time/Date"), QStringLiteral("Connected to BSSID"),
                      QStringLiteral("Co-channel Interferers")},
                     history.size());
    for (const CycleInfo &info : history) {
        QString interferers;
        for (const QString &entry : info.interferers())
            interferers += entry + QLatin1Char('\n');
        // Drops the line break after the last entry, which would leave an empty line in the cell.
        interferers = interferers.trimmed();
        // -1 stands for no reading, as in the CSV export, and the number format is the same too.
        const QString rssi = info.rssi() == -1 ? QStringLiteral("<Missing>") : QString::number(info.rssi(), 'g', 15);
        writeCells(
            {QString::number(info.cycleNumber()), info.dateTime(),
             QStringLiteral("%1 - Ch. %2 (%3 dBm)").arg(info.connectedBssid(), QString::number(info.channel()), rssi),
             interferers.isEmpty() ? QStringLiteral("None") : interferers});
    }
    leaveTable();
}

// The full report gets heading, paragraph, caption, map and table; the short one only caption and
// map.
void ReportBuilder::writeClientMap(const Client &c, const ClientMap &map)
{
    const QString name = map.name.isEmpty() ? metricDisplayName(map.metric) : map.name;
    // Falls back from caption name to heading name to display name. The delay factor map thus has
    // its display name in the heading but "Video DF" in the caption.
    const QString captionName = map.captionName.isEmpty() ? name : map.captionName;
    const QString lead = QStringLiteral("\n\n");
    if (m_fullReport) {
        m_cursor.insertText((map.headingBreak ? lead : QString()) + QStringLiteral("Client Observed %1\n").arg(name),
                            m_sectionHeadingFormat);
        // Both values go in with one arg() call, so a "%2" inside the host type is not taken for a
        // marker.
        m_cursor.insertText(map.paragraph.arg(c.hostType, c.displayName), m_textFormat);
    }
    m_cursor.insertText((map.captionBreak ? lead : QString()) +
                        QStringLiteral("%1 - %2: %3\n").arg(c.hostType, c.name, captionName));
    // Passes the metric itself, not the name shown: renderLayer works out the layer's name on its
    // own.
    renderLayer(c, map.metric, QLatin1String(map.group), QLatin1String(map.tag));
    if (!m_fullReport)
        return;
    switch (map.table) {
    case ClientMap::NoTable:
        break;
    case ClientMap::CycleHistoryTable:
        writeCycleHistoryTable(c.name);
        break;
    case ClientMap::MetricTable:
        metricTable(c, map.metric);
        break;
    case ClientMap::VideoTable:
        // "Video" is not a metric's name but the word by which metricTable recognises the combined
        // table.
        metricTable(c, QStringLiteral("Video"));
        break;
    }
}

void ReportBuilder::writeApplicationSections(const Client &c, const QStringList &metrics)
{
    for (const ApplicationSection &section : applicationSections()) {
        const bool shown = section.shownBy.isEmpty() ? c.hostType.contains(kPatientMonitor)
                                                     : metrics.contains(section.shownBy);
        if (!shown)
            continue;
        for (const ClientMap &map : section.maps) {
            // In the full report the second map of a pair starts a new page; the short report
            // keeps the pair together.
            if (&map != &section.maps.front() && m_fullReport)
                pageBreak();
            writeClientMap(c, map);
        }
        // Follows every section, the last one included. Nothing may be written after it here,
        // since the caller takes the final break back by deleting up to the end of the document.
        pageBreak();
    }
}

// Walks down the layer tree by name: client root, client, group, map. Each failed lookup leaves a
// message in the map's place and the report goes on. Such a map is not counted as a step, which
// does no harm because build() sets the count to the total at the end.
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
            // The data layers of a patient monitor are looked up by raw metric name, not display
            // name.
            if (c.hostType == kPatientMonitor)
                name = metric;
        } else if (group.contains(QLatin1String("Voice"))) {
            groupLayer = findChildLayer(applications, QStringLiteral("Voice MOS"));
        } else if (group.contains(QLatin1String("Video"))) {
            groupLayer = findChildLayer(applications, QStringLiteral("Video MDI"));
        }
    }
    // The group may still be null here. findChildLayer then returns null as well, so a missing
    // group and a missing map end in the same message.
    Layer *mapLayer = findChildLayer(groupLayer, name);
    if (!mapLayer) {
        insertMissing(QStringLiteral("\n\nNo data collected...\n\n"));
        return;
    }
    // With false the width follows the shape, to keep the height within 625: an image of 400 by
    // 800 would be 1200 high at width 600, so it becomes 312 wide.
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
    // The row count is fixed here, so the loop below must run over the same number of cycles.
    insertCycleTable({QStringLiteral("Meas. #"), QStringLiteral("Date/Time"), title, QStringLiteral("Outcome")},
                     cycles);
    const QString dfName = MetricName::VideoDelayFactor;
    const QString mlrName = MetricName::VideoMediaLossRate;
    // In a video table this list and its configuration hold the media loss rate; the delay factor
    // has its own pair, which stays empty for other metrics.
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
            // A video row needs both values of the cycle; with only one of them it counts as
            // missing.
            if (m && df) {
                const double qDf = df->quantity().quality(dfConfig);
                const double qMlr = m->quantity().quality(config);
                // The worse grade decides, with the same limits as outcomeWord: 1.2 and 0.4 give
                // "Marginal", 1.2 and -0.1 give "Failed".
                const QString word = (qDf < 0 || qMlr < 0)   ? QStringLiteral("Failed")
                                     : (qDf < 1 || qMlr < 1) ? QStringLiteral("Marginal")
                                                             : QStringLiteral("Passed");
                // The time is that of the loss rate measurement. Each value keeps only the text
                // before its first space, so "12 ms" would become "12".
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
    // Must come before the closing line breaks: until then m_cursor stands inside the table, and
    // the text would land in a cell.
    leaveTable();
    m_cursor.insertText(QStringLiteral("\n\n"));
}
