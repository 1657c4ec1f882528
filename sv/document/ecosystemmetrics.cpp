// Grading settings of the ecosystem metrics, derived from a configuration's
// ecosystem types and traffic SLAs.

#include "config.h"

#include "base/metricnames.h"
#include "ecosystemtype.h"
#include "metricconfig.h"
#include "slaflow.h"
#include "slanumbers.h"
#include "trafficsla.h"

static QString withoutWhitespace(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (!c.isSpace())
            result += c;
    }
    return result;
}

// Adds up the target clients of the rows whose host type matches the tag, comparing both sides
// without whitespace: "Smart Phone_2" is cut to "Smart Phone", then becomes "SmartPhone".
MetricConfig Config::ecosystemGroupMetricConfig(QHash<QString, QString> tags) const
{
    // A grouping tag is the host type, optionally followed by "_" and a number.
    QString group = tags.value(QStringLiteral("grouping"));
    const int underscore = group.indexOf(QLatin1Char('_'));
    if (underscore >= 0)
        group.truncate(underscore);
    group = withoutWhitespace(group);

    qint64 clients = 0;
    for (EcosystemType *type : ecosystemTypes()) {
        for (EcosystemDetail *detail : type->details()) {
            if (withoutWhitespace(detail->hostType()) == group)
                clients += slaInteger(detail->targetClient());
        }
    }
    // The halving is done in integers before the conversion, so 7 clients give 7.0 and 3.0.
    return MetricConfig(double(clients), double(clients / 2), false);
}

// Sums the offered load in bits per second over each pairing of a row with an SLA of its host
// type, then picks the direction the metric asks for. A metric that is none of the four names gets
// a target of 0.
MetricConfig Config::ecosystemRateMetricConfig(const QString &metric) const
{
    double up = 0.0;
    double down = 0.0;
    for (EcosystemType *type : ecosystemTypes()) {
        for (EcosystemDetail *detail : type->details()) {
            const double clients = slaNumber(detail->targetClient());
            for (TrafficSla *sla : trafficSlasForHostType(detail->hostType())) {
                if (!sla->enabled() || sla->optional())
                    continue;
                const SlaFlow flow = sla->flowSpec(false);
                // Bytes on the air per packet beyond the payload.
                const bool tcp = sla->protocol() == QLatin1String("TCP")
                                 || sla->protocol() == QLatin1String("HTTP");
                const quint64 overhead = tcp ? 58 : 46;
                // A negative payload size must become 0 before the cast, or it would wrap to a
                // huge unsigned number. With 100 packets a second of 1000 bytes and an overhead of
                // 46, this is 104600 bytes, hence 836800 bits a second for one client.
                const quint64 bytesPerSecond =
                    quint64(flow.packetRate) * (quint64(qMax(0, flow.payloadSize)) + overhead);
                const double rate = double(bytesPerSecond) * 8.0 * clients;
                const QString direction = sla->direction();
                // Loopback traffic counts in full towards both sums.
                const bool loopback = direction.contains(QLatin1String("Loopback"));
                if (loopback || direction.contains(QLatin1String("Upstream")))
                    up += rate;
                if (loopback || direction.contains(QLatin1String("Downstream")))
                    down += rate;
            }
        }
    }

    // The Ethernet side receives what the WiFi side sends, and the other way round.
    double target = 0.0;
    if (metric == MetricName::EcosystemUpstreamTxRate
        || metric == MetricName::EcosystemDownstreamRxRate)
        target = up;
    else if (metric == MetricName::EcosystemUpstreamRxRate
             || metric == MetricName::EcosystemDownstreamTxRate)
        target = down;
    return MetricConfig(target, target * 0.5, false);
}
