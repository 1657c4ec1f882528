/*
 * Keeps one SLA's flags and texts, carries them to and from XML attributes, and turns the texts
 * into grading numbers when a metric is asked for. The texts sit in one array indexed by Text, and
 * the name table below follows the same order. The setters share one pattern: compare, store, emit
 * changed(). Those for content also clear the default flag, so code that fills an SLA through them
 * has to set that flag last, as parse() does.
 */
#include "trafficsla.h"

#include "base/domflags.h"
#include "base/hosttypes.h"
#include "base/metricnames.h"
#include "metricconfig.h"
#include "slanumbers.h"

#include <algorithm>

// Indexed by Text, so the position of a name must match its enumerator. Both save() and parse()
// take attribute names from here, so changing a name makes files written earlier lose that text on
// loading.
static const char *const textNames[TrafficSla::TextCount] = {
    "hostTemplate", "hostType",       "protocol",    "direction",      "application",
    "codec",        "dscp",           "packetSize",  "targetRate",     "minRate",
    "targetVideoMlr", "minVideoMlr",  "targetVideoDf", "minVideoDf",   "targetLoss",
    "minLoss",      "targetJitter",   "minJitter",   "targetMos",      "minMos",
};

// The texts from codec on are written only when they hold something.
static const int firstOptionalText = TrafficSla::Codec;

TrafficSla::TrafficSla(QObject *parent) : QObject(parent) {}

// A QObject cannot be copied, so the base is built afresh and only the data is assigned;
// connections to the other's changed() are not taken over.
TrafficSla::TrafficSla(const TrafficSla &other) : QObject(nullptr)
{
    *this = other;
}

// Writes the members directly instead of through the setters, so the copied default flag survives
// and changed() is not emitted.
TrafficSla &TrafficSla::operator=(const TrafficSla &other)
{
    m_default = other.m_default;
    m_optional = other.m_optional;
    m_enabled = other.m_enabled;
    std::copy(std::begin(other.m_texts), std::end(other.m_texts), std::begin(m_texts));
    return *this;
}

QString TrafficSla::textName(Text which)
{
    return QLatin1String(textNames[which]);
}

void TrafficSla::setDefault(bool isDefault)
{
    if (m_default == isDefault)
        return;
    m_default = isDefault;
    emit changed();
}

void TrafficSla::setOptional(bool optional)
{
    if (m_optional == optional)
        return;
    m_optional = optional;
    // Cleared before changed() goes out, so a directly connected slot sees the new value and the
    // flag already in step.
    m_default = false;
    emit changed();
}

void TrafficSla::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    m_default = false;
    emit changed();
}

void TrafficSla::setText(Text which, const QString &value)
{
    if (m_texts[which] == value)
        return;
    m_texts[which] = value;
    m_default = false;
    emit changed();
}

void TrafficSla::save(QDomElement &element)
{
    element.setAttribute(QStringLiteral("default"), flagText(m_default));
    element.setAttribute(QStringLiteral("optional"), flagText(m_optional));
    element.setAttribute(QStringLiteral("enabled"), flagText(m_enabled));
    for (int i = 0; i < TextCount; ++i) {
        // The first five texts, up to application, are written even when empty. An empty codec
        // (index 5) leaves no attribute, and parse() reads the absence back as empty.
        if (i < firstOptionalText || !m_texts[i].isEmpty())
            element.setAttribute(QLatin1String(textNames[i]), m_texts[i]);
    }
}

// Goes through the setters, so one call can emit changed() several times, once for each value that
// differs.
void TrafficSla::parse(QDomElement &element, QString version)
{
    Q_UNUSED(version)
    setOptional(attributeFlag(element, QStringLiteral("optional")));
    setEnabled(attributeFlag(element, QStringLiteral("enabled")));
    for (int i = 0; i < TextCount; ++i) {
        const auto which = Text(i);
        // An absent dscp reads as "0". Other absent texts read as empty, which replaces whatever
        // the object held before.
        const QString fallback = which == Dscp ? QStringLiteral("0") : QString();
        QString value = element.attribute(textName(which), fallback);
        if (which == HostTemplate || which == HostType)
            value = currentHostTypeName(value);
        setText(which, value);
    }
    // Must stay last: the setters above clear the flag on each change, so a default SLA would
    // otherwise load as an edited one.
    setDefault(attributeFlag(element, QStringLiteral("default")));
}

// The first matching test wins, and a metric that matches none gets a default-constructed
// MetricConfig.
MetricConfig TrafficSla::metricConfig(const QString &metric) const
{
    using namespace MetricName;
    const auto number = [this](Text which) { return slaNumber(m_texts[which]); };
    const auto isOneOf = [&metric](std::initializer_list<QString> names) {
        return std::find(names.begin(), names.end(), metric) != names.end();
    };

    if (isOneOf({DownstreamVoiceMos, UpstreamVoiceMos}))
        return MetricConfig(number(TargetMos), number(MinMos), false);
    // From here to jitter the min text goes first and the flag is true, the reverse of the MOS
    // case; argument order and flag change together.
    if (isOneOf({DownstreamVoicePacketLoss, UpstreamVoicePacketLoss, DownstreamDataPacketLoss,
                 UpstreamDataPacketLoss, VideoPacketLoss}))
        return MetricConfig(number(MinLoss), number(TargetLoss), true);
    if (metric == VideoMediaLossRate)
        return MetricConfig(number(MinVideoMlr), number(TargetVideoMlr), true);
    if (metric == VideoDelayFactor)
        return MetricConfig(number(MinVideoDf), number(TargetVideoDf), true);
    if (isOneOf({DownstreamDataJitter, UpstreamDataJitter, VideoJitter}))
        return MetricConfig(number(MinJitter), number(TargetJitter), true);
    // The rates are scaled by a million: a target of 2.5 is passed on as 2500000.
    if (isOneOf({DownstreamDataGoodput, UpstreamDataGoodput, DownstreamDataForwardingRate,
                 UpstreamDataForwardingRate, DownstreamTcpSpeedTestGoodput,
                 UpstreamTcpSpeedTestGoodput, DownstreamUdpSpeedTestForwardingRate,
                 UpstreamUdpSpeedTestForwardingRate}))
        return MetricConfig(number(TargetRate) * 1000000, number(MinRate) * 1000000, false);
    // The limits here and for interference and noise are fixed; no text of the SLA affects them.
    // Signal strength matches anywhere in the metric's name.
    if (metric.contains(SignalStrength))
        return MetricConfig(-35.0, -100.0, false);
    if (metric.contains(CoChannelInterference) || metric == Noise)
        return MetricConfig(20.0, 6.0, false);
    return MetricConfig();
}
