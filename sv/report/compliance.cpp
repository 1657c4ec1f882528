/*
 * Builds a rich-text summary that sets the share of cycles meeting each threshold beside the
 * threshold itself. generate() resets one document and cursor, then writes a table per client and,
 * if there are ecosystem groups, one more. The writing methods share that cursor, so each must
 * leave it where the next expects it: inside the table between rows, and below it after the last
 * row. The percentages come from separate const methods that read the assessment and do not touch
 * the document.
 */
#include "compliance.h"

#include "base/metricnames.h"
#include "document/cyclesearch.h"
#include "findchildlayer.h"
#include "heatmap/heatvorn.h"
#include "document/metricconfig.h"
#include "base/metricdisplayname.h"
#include "document/quantity.h"
#include "document/result.h"
#include "document/station.h"

#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace {

QString number(double value, Quantity::Prefix prefix = Quantity::Default)
{
    return Quantity(value, Quantity::None).toString(prefix);
}

// A missing measurement fails whichever way the metric runs, and a value equal to the threshold
// passes.
bool meets(const Measurement *m, double threshold, bool lowerIsBetter)
{
    if (!m || m->quantity().isMissing())
        return false;
    return lowerIsBetter ? m->value() <= threshold : m->value() >= threshold;
}

// The share of cycles 1 ... n whose measurement meets the threshold.
double percentOf(const MeasurementList &list, int n, double threshold, bool lowerIsBetter)
{
    if (n <= 0)
        return 0.0;
    int counted = 0;
    for (int cycle = 1; cycle <= n; ++cycle) {
        if (meets(findElementByCycle(list, cycle), threshold, lowerIsBetter))
            ++counted;
    }
    // Divides by all cycles, not by the measurements found: with 4 cycles, 3 of them measured and
    // 2 meeting the threshold, the result is 50.
    return double(counted) / n * 100.0;
}

} // namespace

// m_document must stay declared before m_cursor: members are initialised in declaration order, and
// the cursor is built on the document.
Compliance::Compliance(HeatVorn *heatVorn, QObject *parent)
    : QObject(parent), m_document(new QTextDocument(this)), m_cursor(m_document), m_heatVorn(heatVorn)
{
    m_document->setDefaultFont(QFont(QStringLiteral("Verdana"), 10));
    m_textFormat.clearBackground();
    m_textFormat.clearForeground();
    m_textFormat.setFontPointSize(10);
    m_headingFormat.setFontPointSize(13);
    m_headingFormat.setFontWeight(63);
    m_tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 50),
                                             QTextLength(QTextLength::PercentageLength, 30),
                                             QTextLength(QTextLength::PercentageLength, 20)});
    m_tableFormat.setCellPadding(5);
    m_slaFormat.setFontItalic(true);
    m_slaFormat.setForeground(Qt::black);
    m_noDataFormat.setFontWeight(63);
    m_noDataFormat.setForeground(Qt::red);
}

bool Compliance::lacksGroup(const QString &client, const QString &group) const
{
    // Without a tree the answer is false, so writeClient() leaves out a section only when the tree
    // shows that the group is absent.
    if (!m_heatVorn || !m_heatVorn->tree())
        return false;
    Layer *clientLayer = findChildLayer(findChildLayer(m_heatVorn->tree(), QStringLiteral("Client")), client);
    return clientLayer && !findChildLayer(clientLayer, group);
}

bool Compliance::lacksApplications(const QString &client) const
{
    return lacksGroup(client, QStringLiteral("Applications"));
}

bool Compliance::lacksRfSignals(const QString &client) const
{
    return lacksGroup(client, QStringLiteral("RF Signals"));
}

QTextDocumentFragment Compliance::generate()
{
    m_document->clear();
    m_document->setDefaultFont(QFont(QStringLiteral("Verdana"), 10));
    // The document is reused between calls, so the cursor starts afresh on the emptied text
    // instead of keeping a place in the previous summary.
    m_cursor = QTextCursor(m_document);
    Result *result = m_heatVorn ? m_heatVorn->result() : nullptr;
    // This check also covers the writing and percentage methods, which use m_heatVorn and its
    // result without testing either for null.
    if (!result || result->cycleCount() == 0) {
        m_cursor.insertText(QStringLiteral("There are no measurements contained within the assessment %1.\n")
                                .arg(result ? result->name() : QString()),
                            m_noDataFormat);
        return QTextDocumentFragment(m_document);
    }
    m_cursor.insertText(QStringLiteral("This section summarizes the compliance of the site (target network) to the "
                                       "design goals for each client and application type. A good network should "
                                       "deliver 100% coverage across each of the measurements below. Anything below "
                                       "100% is considered a failure and should be investigated further."),
                        m_textFormat);
    QStringList clients = result->clients();
    // Gives the sections a fixed order whatever order the assessment lists its clients in. The
    // comparison is case-sensitive, so Zeta comes before alpha.
    std::sort(clients.begin(), clients.end());
    for (const QString &client : clients)
        writeClient(client);
    if (!result->ecosystemGroups().isEmpty())
        writeEcosystem();
    // The fragment holds its own copy of the content, so a later generate() does not change one
    // already handed out.
    return QTextDocumentFragment(m_document);
}

void Compliance::writeHeaderRow()
{
    // insertTable() puts the cursor in the first cell. The header texts leave it in the third,
    // still inside the table, where writeRow() needs it.
    m_cursor.insertTable(1, 3, m_tableFormat);
    QTextCharFormat bold;
    bold.setFontWeight(75);
    m_cursor.insertText(QStringLiteral("Measurement Description"), bold);
    m_cursor.movePosition(QTextCursor::NextCell);
    m_cursor.insertText(QStringLiteral("# of Points at or above the SLA"), bold);
    m_cursor.movePosition(QTextCursor::NextCell);
    m_cursor.insertText(QStringLiteral("SLA"), bold);
}

void Compliance::writeRow(const QString &label, double percent, const QString &sla)
{
    // Requires the cursor to be inside a table, since currentTable() is null elsewhere;
    // writeHeaderRow() must therefore come first.
    QTextTable *table = m_cursor.currentTable();
    // The row count before appending is the index of the new row: with just the header present it
    // is 1.
    const int row = table->rows();
    table->appendRows(1);
    m_cursor = table->cellAt(row, 0).firstCursorPosition();
    m_cursor.insertText(label);
    m_cursor.movePosition(QTextCursor::NextCell);
    QTextCharFormat percentFormat;
    percentFormat.setFontWeight(75);
    // Green needs every cycle to pass: 19 of 20 gives 95 and shows red, while 20 of 20 gives
    // exactly 100.
    percentFormat.setForeground(percent < 100.0 ? Qt::red : Qt::green);
    m_cursor.insertText(Quantity(percent, Quantity::Percent).toString(), percentFormat);
    m_cursor.movePosition(QTextCursor::NextCell);
    m_cursor.insertText(sla, m_slaFormat);
    // The new row is the last one, so there is no next cell and the cursor stays in its third
    // cell. That keeps it in the table for another row.
    m_cursor.movePosition(QTextCursor::NextCell);
}

void Compliance::writeClient(const QString &client)
{
    Result *result = m_heatVorn->result();
    const QString hostType = result->hostType(client);
    const Station *station = result->station(client);
    const QString name = station ? station->displayName() : QStringLiteral("<None>");
    const QStringList metrics = result->metrics(client);
    m_cursor.insertText(QStringLiteral("\n\n%1 - %2").arg(hostType, name), m_headingFormat);
    writeHeaderRow();

    auto minimumOf = [&](const QString &metric) { return result->metricConfig(client, metric).minimum(); };
    auto targetOf = [&](const QString &metric) { return result->metricConfig(client, metric).target(); };
    // For metrics judged over all cycles by their own configuration. The caller supplies the SLA
    // text, which has to show the same limit that percentMeetingSla() compares with: the target
    // where lower is better, otherwise the minimum.
    auto row = [&](const QString &metric, const QString &sla) {
        writeRow(metricDisplayName(metric), percentMeetingSla(client, metric, false), sla);
    };
    // Adds a row only if the client has this metric, so an application that was not measured
    // leaves no failing row behind.
    auto rateRow = [&](const QString &metric) {
        if (metrics.contains(metric))
            row(metric, number(minimumOf(metric)) + QStringLiteral("bits/s"));
    };

    // This row does not depend on the client's metric list. The signal is judged against the BSSID
    // in use at each cycle, not against whichever access point was heard.
    if (!lacksRfSignals(client)) {
        const QString signal = MetricName::SignalStrength;
        writeRow(metricDisplayName(signal), percentMeetingSla(client, signal, true),
                 number(minimumOf(signal)) + QStringLiteral(" dBm"));
    }
    if (!lacksApplications(client)) {
        for (const QString &metric : {MetricName::UpstreamDataGoodput, MetricName::DownstreamDataGoodput,
                                      MetricName::UpstreamTcpSpeedTestGoodput, MetricName::DownstreamTcpSpeedTestGoodput,
                                      MetricName::UpstreamUdpSpeedTestForwardingRate,
                                      MetricName::DownstreamUdpSpeedTestForwardingRate})
            rateRow(metric);
        // The upstream metric alone decides whether both directions are listed.
        if (metrics.contains(MetricName::UpstreamVoiceMos)) {
            for (const QString &metric : {MetricName::UpstreamVoiceMos, MetricName::DownstreamVoiceMos})
                row(metric, number(minimumOf(metric)));
        }
        // One row stands for two metrics. "Video" is a name that percentMeetingSla() treats
        // specially, and the SLA text joins both targets in the order of the label, so targets 50
        // and 1 would read as 50:1, apart from number formatting.
        if (metrics.contains(MetricName::VideoDelayFactor)) {
            writeRow(QStringLiteral("Video MDI (DF:MLR)"), percentMeetingSla(client, QStringLiteral("Video"), false),
                     QStringLiteral("%1:%2").arg(number(targetOf(MetricName::VideoDelayFactor)),
                                                 number(targetOf(MetricName::VideoMediaLossRate))));
        }
        // Chosen by a substring of the host type, not by the metric list. These rows carry the raw
        // metric name as their label and show the minimum with the kilo prefix.
        if (hostType.contains(QStringLiteral("Patient Monitor"))) {
            for (const QString &metric : {MetricName::UpstreamDataGoodput, MetricName::DownstreamDataGoodput})
                writeRow(metric, percentMeetingSla(client, metric, false),
                         number(minimumOf(metric), Quantity::Kilo) + QStringLiteral("bits/s"));
        }
        rateRow(MetricName::UpstreamDataForwardingRate);
        rateRow(MetricName::DownstreamDataForwardingRate);
        // Here the downstream metric decides for both directions, and the limit shown is the
        // target, not the minimum.
        if (metrics.contains(MetricName::DownstreamDataPacketLoss)) {
            for (const QString &metric : {MetricName::UpstreamDataPacketLoss, MetricName::DownstreamDataPacketLoss})
                row(metric, number(targetOf(metric)) + QStringLiteral(" %"));
        }
        if (metrics.contains(MetricName::UpstreamDataJitter)) {
            for (const QString &metric : {MetricName::UpstreamDataJitter, MetricName::DownstreamDataJitter})
                row(metric, number(targetOf(metric)) + QStringLiteral(" s"));
        }
    }
    // The cursor is still in the table's last cell, so the next block is the one below the table.
    // Without this step the next heading would land inside that cell.
    m_cursor.movePosition(QTextCursor::NextBlock);
}

void Compliance::writeEcosystem()
{
    Result *result = m_heatVorn->result();
    m_cursor.insertText(QStringLiteral("\n\nEcosystem Summary"), m_headingFormat);
    writeHeaderRow();
    const QString count = MetricName::EcosystemConnectedClientCount;
    for (const QString &group : result->ecosystemGroups()) {
        // The same tags select both the measurements and the configuration, so each group is
        // judged by its own limit.
        const Measurement::Tags tags{{QStringLiteral("grouping"), group}};
        writeRow(metricDisplayName(count) + QStringLiteral(" - ") + group, ecosystemPercentMeetingSla(count, tags),
                 number(result->ecosystemMetricConfig(count, tags).minimum()));
    }
    const QString tx = MetricName::EcosystemUpstreamTxRate;
    const QString rx = MetricName::EcosystemUpstreamRxRate;
    // The two rates are requested without tags and so get one row each, not one per group.
    writeRow(QStringLiteral("Upstream Rate"), ecosystemPercentMeetingSla(tx, {}),
             number(result->ecosystemMetricConfig(tx, {}).minimum()));
    writeRow(QStringLiteral("Downstream Rate"), ecosystemPercentMeetingSla(rx, {}),
             number(result->ecosystemMetricConfig(rx, {}).minimum()));
    m_cursor.movePosition(QTextCursor::NextBlock);
}

double Compliance::percentMeetingSla(const QString &client, const QString &metric, bool byUsedBssid) const
{
    Result *result = m_heatVorn->result();
    const int n = result->cycleCount();
    if (n <= 0)
        return 0.0;
    // Has to come before the general lookup, because "Video" names a pair of metrics and not one
    // with its own configuration.
    if (metric == QLatin1String("Video")) {
        const QString df = MetricName::VideoDelayFactor;
        const QString mlr = MetricName::VideoMediaLossRate;
        const double dfTarget = result->metricConfig(client, df).target();
        const double mlrTarget = result->metricConfig(client, mlr).target();
        const MeasurementList dfs = result->clientMeasurements(client, df, QString());
        const MeasurementList mlrs = result->clientMeasurements(client, mlr, QString());
        // The pair cannot be judged with either half absent, so the result is 0 without going
        // through the cycles.
        if (dfs.isEmpty() || mlrs.isEmpty())
            return 0.0;
        int counted = 0;
        for (int cycle = 1; cycle <= n; ++cycle) {
            // Both limits must hold in the same cycle. If 10 cycles have one delay failure and two
            // loss failures, all in different cycles, 7 count and the result is 70.
            if (meets(findElementByCycle(dfs, cycle), dfTarget, true)
                && meets(findElementByCycle(mlrs, cycle), mlrTarget, true))
                ++counted;
        }
        return double(counted) / n * 100.0;
    }
    const MetricConfig config = result->metricConfig(client, metric);
    if (byUsedBssid) {
        int counted = 0;
        for (int cycle = 1; cycle <= n; ++cycle) {
            const Measurement *u = result->usedBssidAt(client, cycle);
            // A cycle without a used BSSID is skipped here but still counts in the divisor n, so
            // it lowers the share.
            if (!u)
                continue;
            // Fetched anew for each cycle because the client may have moved to another BSSID.
            const MeasurementList signal = result->clientMeasurements(client, metric, u->usedBssid());
            // Higher is taken as better whatever the configuration says: with a minimum of -67, a
            // signal of -60 passes and -70 fails.
            if (meets(findElementByCycle(signal, cycle), config.minimum(), false))
                ++counted;
        }
        return double(counted) / n * 100.0;
    }
    // The configuration picks the limit along with the direction: an upper bound at the target or
    // a lower bound at the minimum.
    const double threshold = config.lowerIsBetter() ? config.target() : config.minimum();
    return percentOf(result->clientMeasurements(client, metric, QString()), n, threshold, config.lowerIsBetter());
}

// Judges ecosystem metrics by the same rule as client metrics, again over all cycles of the
// assessment, so a cycle lacking a matching measurement counts as not met.
double Compliance::ecosystemPercentMeetingSla(const QString &metric, const Measurement::Tags &tags) const
{
    Result *result = m_heatVorn->result();
    const MetricConfig config = result->ecosystemMetricConfig(metric, tags);
    const double threshold = config.lowerIsBetter() ? config.target() : config.minimum();
    return percentOf(result->ecosystemMeasurements(metric, tags), result->cycleCount(), threshold,
                     config.lowerIsBetter());
}
