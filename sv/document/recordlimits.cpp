/*
 * Checks the records of a project against fixed limits and tells the first breach as a sentence;
 * an empty string means that the record passes. Numbers kept as text go through numberRefusal(),
 * lengths counted in characters through tooLongText(). configRefusal() walks a whole configuration
 * with the helpers for its parts and stops at the first refusal. The checks change nothing
 * themselves: refuseRead() turns a refusal into an error on the XML reader, which ends the read.
 */
#include "recordlimits.h"

#include "accesspoint.h"
#include "config.h"
#include "ecosystemtype.h"
#include "hostport.h"
#include "network.h"
#include "signalsla.h"
#include "station.h"
#include "trafficsla.h"

#include <QXmlStreamReader>

#include <cmath>
#include <vector>

namespace {

// A value quoted in a refusal, shortened: the value may be a text of megabytes.
QString quoted(const QString &text)
{
    // A text of exactly 40 is shown whole; one of 41 is cut to 40 and gets three dots.
    constexpr int shown = 40;
    return QLatin1Char('"') + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text)
           + QLatin1Char('"');
}

// Why `text` is no number from `lower` to `upper`, as the editor of `what` takes
// it; an empty text (a value not set) passes. NaN, infinity and numbers beyond a
// double are refused with the rest.
QString numberRefusal(const QString &what, const QString &text, double lower, double upper)
{
    if (text.trimmed().isEmpty())
        return QString();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value) && value >= lower && value <= upper)
        return QString();
    // A single arg() call puts all the texts in together, so a "%1" inside the quoted value is not
    // taken for a place marker.
    return QStringLiteral("%1 %2 is not a number from %3 to %4")
        .arg(what, quoted(text), QString::number(lower, 'g', 6), QString::number(upper, 'g', 6));
}

// A value that an editor takes from lower to upper.
struct RangeCheck
{
    QString what;
    QString text;
    // Both bounds belong to the range.
    double lower;
    double upper;
};

// The first value out of its range, in the order given.
QString rangeRefusal(const std::vector<RangeCheck> &checks)
{
    for (const RangeCheck &check : checks) {
        const QString why = numberRefusal(check.what, check.text, check.lower, check.upper);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

struct NumberRange
{
    // Selects the SLA's text to check and, through textName(), the word for it in the refusal.
    TrafficSla::Text text;
    double lower;
    double upper;
};

// The traffic SLA editors' ranges; a packet size of 56 comes with the codecs G723
// and G729 and with no codec at all.
const NumberRange trafficRanges[] = {
    {TrafficSla::Dscp, 0, 63},          {TrafficSla::PacketSize, 56, 1472}, {TrafficSla::TargetRate, 0.01, 500},
    {TrafficSla::MinRate, 0.01, 500},   {TrafficSla::TargetVideoMlr, 0, 200}, {TrafficSla::MinVideoMlr, 0, 200},
    {TrafficSla::TargetVideoDf, 0, 10}, {TrafficSla::MinVideoDf, 0, 10},    {TrafficSla::TargetLoss, 0, 100},
    {TrafficSla::MinLoss, 0, 100},      {TrafficSla::TargetJitter, 0, 10},  {TrafficSla::MinJitter, 0, 10},
    {TrafficSla::TargetMos, 1, 4.2},    {TrafficSla::MinMos, 1, 4.2},
};

// The ranges come first, then the length of every text, the numeric ones included: a number padded
// with zeros or a text of blanks passes its range at any length.
QString trafficSlaRefusal(const TrafficSla &sla)
{
    std::vector<RangeCheck> checks;
    for (const NumberRange &range : trafficRanges)
        checks.push_back({QStringLiteral("traffic SLA ") + TrafficSla::textName(range.text), sla.text(range.text),
                          range.lower, range.upper});
    const QString outOfRange = rangeRefusal(checks);
    if (!outOfRange.isEmpty())
        return outOfRange;
    for (int i = 0; i < TrafficSla::TextCount; ++i) {
        const auto which = TrafficSla::Text(i);
        const QString why = tooLongText(QStringLiteral("traffic SLA ") + TrafficSla::textName(which),
                                        sla.text(which), maxNameLength);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

// An unset text passes, so only values that were given are held to these bounds: a targetRfSignal
// of 0 is accepted, 1 is refused.
QString signalSlaRefusal(const SignalSla &sla)
{
    return rangeRefusal({
        {QStringLiteral("signal SLA targetRfSignal"), sla.targetRfSignal(), -100, 0},
        {QStringLiteral("signal SLA minRfSignal"), sla.minRfSignal(), -100, 0},
        {QStringLiteral("signal SLA targetCoChannelSignal"), sla.targetCoChannelSignal(), 0, 100},
        {QStringLiteral("signal SLA minCoChannelSignal"), sla.minCoChannelSignal(), 0, 100},
        {QStringLiteral("signal SLA targetPhyRate"), sla.targetPhyRate(), 1, 540},
        {QStringLiteral("signal SLA minPhyRate"), sla.minPhyRate(), 1, 540},
    });
}

// The client count and power editors of the Ecosystem Types page.
QString ecosystemRefusal(const EcosystemType &type)
{
    QString why = tooLongText(QStringLiteral("ecosystem type name"), type.name(), maxNameLength);
    for (const EcosystemDetail *detail : type.details()) {
        // The isEmpty() guards keep the first refusal: once `why` is set, the remaining details
        // are walked without being checked.
        if (why.isEmpty())
            why = rangeRefusal({{QStringLiteral("ecosystem targetClient"), detail->targetClient(), 0, 64},
                                {QStringLiteral("ecosystem power"), detail->power(), 0, 14}});
        if (why.isEmpty())
            why = tooLongText(QStringLiteral("ecosystem host type"), detail->hostType(), maxNameLength);
        if (why.isEmpty())
            why = tooLongText(QStringLiteral("ecosystem network"), detail->network(), maxNameLength);
    }
    return why;
}

QString networkRefusal(const Network &network)
{
    QString why = tooLongText(QStringLiteral("network name"), network.name(), maxNameLength);
    // The SSID limit counts bytes, not characters, so the text is measured as UTF-8, where a
    // letter such as é takes two.
    if (why.isEmpty() && network.ssid().toUtf8().size() > maxSsidBytes)
        why = QStringLiteral("network SSID %1 is longer than %2 bytes").arg(quoted(network.ssid())).arg(maxSsidBytes);
    return why;
}

} // namespace

// Ecosystem and a role outside the enum both end at the last return. The text is a plural because
// deviceCountRefusal() puts it after the number.
DeviceRoleLimit deviceRoleLimit(DeviceRecord::Role role)
{
    switch (role) {
    case DeviceRecord::Stationary:
        return {"Stationary Servers", 4};
    case DeviceRecord::Survey:
        return {"Mobile Clients", 10};
    case DeviceRecord::Ecosystem:
        break;
    }
    return {"Stationary Clients", 4};
}

// A length equal to the limit passes. The count is in QString's UTF-16 units, so an emoji usually
// counts as two or more. The message gives the length instead of the text, which may be huge.
QString tooLongText(const QString &what, const QString &text, int limit)
{
    if (text.size() <= limit)
        return QString();
    return QStringLiteral("%1 of %2 characters is longer than %3").arg(what).arg(text.size()).arg(limit);
}

QString deviceRecordRefusal(const DeviceRecord &record)
{
    QString why = tooLongText(QStringLiteral("device name"), record.alias(), maxDeviceNameLength);
    if (!why.isEmpty())
        return why;
    // The address as the Add Device dialog takes it, without the port, which the
    // record keeps apart. A record of a port alone has no address.
    const QString address = record.address();
    if (address.isEmpty())
        return QString();
    const HostPort parsed = HostPort::parse(address);
    // The address must parse, carry no port and come back from the parser unchanged; the last test
    // refuses a text that is accepted only in an altered form.
    if (!parsed.ok || !parsed.port.isEmpty() || parsed.host != address)
        return QStringLiteral("device %1 has the address %2, which is neither a host name nor an IPv4 address")
            .arg(quoted(record.alias()), quoted(address));
    return QString();
}

QString configRefusal(const Config &config)
{
    // The rows are checked in this order, so the first text that is too long is the one reported.
    // Only the test description has the free text limit.
    const struct
    {
        const char *what;
        QString text;
        int limit;
    } texts[] = {
        {"configuration name", config.alias(), maxNameLength},
        {"site location", config.siteLocation(), maxNameLength},
        {"tested by", config.testedBy(), maxNameLength},
        {"test description", config.testDescription(), maxFreeTextLength},
        {"repository server", config.repositoryServerAddrPort(), maxNameLength},
    };
    for (const auto &text : texts) {
        const QString why = tooLongText(QLatin1String(text.what), text.text, text.limit);
        if (!why.isEmpty())
            return why;
    }
    // The lists here must hold no null pointers, since their entries are dereferenced unchecked;
    // only the signal SLA may be absent, and is then skipped.
    for (const TrafficSla *sla : config.trafficSlas()) {
        const QString why = trafficSlaRefusal(*sla);
        if (!why.isEmpty())
            return why;
    }
    if (const SignalSla *sla = config.signalSla()) {
        const QString why = signalSlaRefusal(*sla);
        if (!why.isEmpty())
            return why;
    }
    for (const EcosystemType *type : config.ecosystemTypes()) {
        const QString why = ecosystemRefusal(*type);
        if (!why.isEmpty())
            return why;
    }
    for (const Network *network : config.networks()) {
        const QString why = networkRefusal(*network);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

QString stationRefusal(const Station &station)
{
    // The name is checked first, and the SSID only when the name passes. The SSID is measured in
    // characters here, unlike a network's, which networkRefusal() measures in bytes.
    const QString why = tooLongText(QStringLiteral("station name"), station.name(), maxStationNameLength);
    return why.isEmpty() ? tooLongText(QStringLiteral("station SSID"), station.ssid(), maxNameLength) : why;
}

QString accessPointRefusal(const AccessPoint &accessPoint)
{
    return tooLongText(QStringLiteral("access point SSID"), accessPoint.ssid(), maxNameLength);
}

QString assessmentNameRefusal(const QString &name)
{
    return tooLongText(QStringLiteral("assessment name"), name, maxNameLength);
}

QString areaNamesRefusal(const QString &drawingName, const QString &unitName)
{
    // When both names are too long, only the drawing name is reported.
    const QString why = tooLongText(QStringLiteral("drawing name"), drawingName, maxNameLength);
    return why.isEmpty() ? tooLongText(QStringLiteral("unit name"), unitName, maxNameLength) : why;
}

QString deviceCountRefusal(DeviceRecord::Role role, int count)
{
    const DeviceRoleLimit limit = deviceRoleLimit(role);
    // The limit itself still passes: for the Stationary role a count of 4 is accepted, and 5 gives
    // "more than 4 Stationary Servers, the most a project holds".
    if (count <= limit.limit)
        return QString();
    return QStringLiteral("more than %1 %2, the most a project holds").arg(limit.limit).arg(QLatin1String(limit.text));
}

void refuseRead(QXmlStreamReader &reader, const QString &refusal)
{
    // An error already on the reader stays, because raising another would replace its message and
    // hide the first cause. An empty refusal does nothing, so the result of a check can be passed
    // straight in.
    if (!refusal.isEmpty() && !reader.hasError())
        reader.raiseError(refusal);
}
