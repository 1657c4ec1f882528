/*
 * Turns one assessment into a CSV file: for each client, in sorted order, a title, a per-cycle
 * signal history and a block per listed metric it measured, then the ecosystem's client counts and
 * rates when it has groups. exportCsv stores the result in m_result, which the write methods read
 * without a check, so they may run only after it is set. Variable text passes through field or
 * textField, and measured values through number, on the way to one shared stream. That stream is
 * flushed before the file is committed, so a failed write is reported and not committed.
 */
#include "dataexporter.h"

#include "base/atomicfile.h"
#include "base/metricnames.h"
#include "cyclehistory.h"
#include "document/cyclesearch.h"
#include "heatmap/heatvorn.h"
#include "document/metricconfig.h"
#include "base/metricdisplayname.h"
#include "outcome.h"
#include "document/result.h"
#include "document/station.h"

#include <QTextStream>

#include <algorithm>

namespace {

// A client's blocks in the order written: the metric and the heading of its values.
const struct {
    // Held by reference: the table copies no string, so the name referred to must live as long as
    // the table does.
    const QString &metric;
    const char *heading;
} kBlocks[] = {
    {MetricName::PhyRate, "PHY Rate used (bits/second)"},
    {MetricName::UpstreamDataGoodput, "Goodput (bits/second)"},
    {MetricName::DownstreamDataGoodput, "Goodput (bits/second)"},
    {MetricName::UpstreamDataForwardingRate, "Forwarding Rate (bits/second)"},
    {MetricName::DownstreamDataForwardingRate, "Forwarding Rate (bits/second)"},
    {MetricName::UpstreamTcpSpeedTestGoodput, "Goodput (bits/second)"},
    {MetricName::DownstreamTcpSpeedTestGoodput, "Goodput (bits/second)"},
    {MetricName::UpstreamUdpSpeedTestForwardingRate, "Forwarding Rate (bits/second)"},
    {MetricName::DownstreamUdpSpeedTestForwardingRate, "Forwarding Rate (bits/second)"},
    {MetricName::UpstreamVoiceMos, "Voice MOS"},
    {MetricName::DownstreamVoiceMos, "Voice MOS"},
    {MetricName::VideoDelayFactor, "Video Delay Factor (seconds)"},
    {MetricName::VideoMediaLossRate, "Video Media Loss Rate (packets/second)"},
    {MetricName::UpstreamDataPacketLoss, "Packet Loss (%)"},
    {MetricName::DownstreamDataPacketLoss, "Packet Loss (%)"},
    {MetricName::UpstreamDataJitter, "Jitter (seconds)"},
    {MetricName::DownstreamDataJitter, "Jitter (seconds)"},
};

// CSV lines end with CR LF (RFC 4180).
const QLatin1String kEol("\r\n");

} // namespace

DataExporter::DataExporter(QObject *parent) : QObject(parent) {}

QString DataExporter::field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added; the other way round would double
    // those too. The text 5",x becomes "5"",x".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString DataExporter::textField(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before field() quotes, so it ends up inside the quotes: =1,2 becomes
    // "'=1,2". Measured values must not come this way, or an RSSI of -60 would turn into text.
    if (!text.isEmpty() && formulaStarts.contains(text.at(0)))
        return field(QLatin1Char('\'') + text);
    return field(text);
}

QString DataExporter::number(double value)
{
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 gives 0.3. QString::number
    // ignores the locale: the decimal point never becomes a comma, and the result needs no
    // quoting.
    return QString::number(value, 'g', 15);
}

bool DataExporter::exportCsv(HeatVorn *heatVorn, const QString &fileName, QString *error)
{
    m_result = heatVorn ? heatVorn->result() : nullptr;
    // Checked before the file is opened, so an export without an assessment does not touch the
    // target.
    if (!m_result) {
        if (error)
            *error = QStringLiteral("No assessment to export.");
        return false;
    }
    AtomicFile file(fileName);
    if (!file.open()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QTextStream out(&file);
    // Set before the first write; otherwise the stream would encode names in the system locale's
    // codec.
    out.setCodec("UTF-8");
    QStringList clients = m_result->clients();
    // Sorted by character code, so the file's order does not depend on the order the result lists
    // its clients in.
    std::sort(clients.begin(), clients.end());
    for (const QString &client : clients)
        writeClient(out, client);
    if (!m_result->ecosystemGroups().isEmpty())
        writeEcosystem(out);
    out.flush();
    // The stream buffers, so only after the flush does its status cover all the text. When the
    // status is bad, commit() is not even called.
    if (out.status() != QTextStream::Ok || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

void DataExporter::writeClient(QTextStream &out, const QString &client)
{
    const QString hostType = m_result->hostType(client);
    const Station *station = m_result->station(client);
    // Title and name are joined first and escaped as one field, so a comma in the display name
    // does not split the title into two columns.
    out << textField(QStringLiteral("%1 - %2").arg(hostType, station ? station->displayName() : QStringLiteral("<None>")))
        << kEol << kEol;
    out << "Measurement history and signal strength per measurement point" << kEol;
    out << "Measurement Number, Time of Measurement, X, Y, Connected BSSID, Channel, RSSI (dBm), Roamed, "
           "Co-channel Interferers"
        << kEol;
    for (const CycleInfo &info : CycleHistory::build(m_result, client)) {
        // An RSSI of exactly -1 means there was no reading. Roamed is left empty rather than
        // "False".
        QStringList fields{QString::number(info.cycleNumber()),
                           field(info.dateTime()),
                           number(info.xLocation()),
                           number(info.yLocation()),
                           textField(info.connectedBssid()),
                           QString::number(info.channel()),
                           info.rssi() == -1 ? QStringLiteral("<Missing>") : number(info.rssi()),
                           info.roamed() ? QStringLiteral("True") : QString()};
        // The added comma closes the eighth column; what follows starts the ninth, the
        // interferers.
        QString line = fields.join(QLatin1Char(',')) + QLatin1Char(',');
        if (info.interferers().isEmpty()) {
            line += QLatin1String("None");
        } else {
            // Each interferer takes a column of its own, so rows differ in width.
            for (const QString &interferer : info.interferers())
                line += textField(interferer) + QLatin1Char(',');
        }
        out << line << kEol;
    }
    out << kEol;

    const QStringList metrics = m_result->metrics(client);
    // The table decides both order and selection: a metric it does not list gets no block, even if
    // the client measured it.
    for (const auto &block : kBlocks) {
        const QString &metric = block.metric;
        if (!metrics.contains(metric))
            continue;
        // For this host type the two data goodputs are titled with the raw metric name, as the
        // report's own tables do.
        const bool plainName = hostType == QLatin1String("Patient Monitor")
            && (metric == MetricName::UpstreamDataGoodput || metric == MetricName::DownstreamDataGoodput);
        writeBlock(out, plainName ? metric : metricDisplayName(metric), QLatin1String(block.heading),
                   m_result->metricConfig(client, metric), m_result->clientMeasurements(client, metric, QString()));
    }
}

void DataExporter::writeBlock(QTextStream &out, const QString &title, const QString &heading,
                              const MetricConfig &config, const MeasurementList &measurements)
{
    // When lower is better the two bounds trade places: the SLA line shows target() and the Target
    // line minimum().
    const bool lower = config.lowerIsBetter();
    out << field(title) << kEol;
    out << "SLA:," << number(lower ? config.target() : config.minimum()) << kEol;
    out << "Target:," << number(lower ? config.minimum() : config.target()) << kEol;
    out << "Measurement Number,Time of Measurement," << field(heading) << ",Outcome" << kEol;
    // Cycles count from 1. Each gets a row even without a measurement, so row n is cycle n in
    // every block: with 3 cycles and values for 1 and 3, row 2 holds its number and three
    // <Missing>.
    for (int cycle = 1; cycle <= m_result->cycleCount(); ++cycle) {
        out << cycle << ',';
        if (const Measurement *m = findElementByCycle(measurements, cycle))
            out << field(m->dateTime().toString(Qt::TextDate)) << ',' << number(m->value()) << ','
                << outcomeWord(qualityOf(m->quantity(), config));
        else
            out << "<Missing>,<Missing>,<Missing>";
        out << kEol;
    }
    out << kEol;
}

void DataExporter::writeEcosystem(QTextStream &out)
{
    out << "Ecosystem measurements" << kEol << kEol;
    const QString count = MetricName::EcosystemConnectedClientCount;
    for (const QString &group : m_result->ecosystemGroups()) {
        // The tag selects both the grading limits and the measurements of this one group.
        const Measurement::Tags tags{{QStringLiteral("grouping"), group}};
        const QString heading = QStringLiteral("Count of connected %1 clients").arg(group);
        writeBlock(out, heading, heading, m_result->ecosystemMetricConfig(count, tags),
                   m_result->ecosystemMeasurements(count, tags));
    }
    // Both metrics have "Upstream" in their names; the file presents the Tx one as the upstream
    // rate and the Rx one as the downstream rate.
    const struct {
        const QString &metric;
        const char *heading;
    } rates[] = {{MetricName::EcosystemUpstreamTxRate, "Upstream rate (bits/second)"},
                 {MetricName::EcosystemUpstreamRxRate, "Downstream rate (bits/second)"}};
    // Neither rate is tested for data first: one without measurements still gets its block, with
    // every cycle <Missing>.
    for (const auto &rate : rates) {
        const QString &metric = rate.metric;
        writeBlock(out, QLatin1String(rate.heading), QLatin1String(rate.heading),
                   m_result->ecosystemMetricConfig(metric, {}), m_result->ecosystemMeasurements(metric, {}));
    }
}
