/*
 * Turns a measured number with its units into text and into a grade. The kind says whether the
 * stored number counts: setValue() and setMissing() change both together, and quality() gives 0
 * for anything but a value. toString() settles the null and missing kinds first, then picks a
 * prefix, scales the number and adds the unit from a fixed table.
 */
#include "quantity.h"

#include "base/enumkey.h"
#include "metricconfig.h"

#include <QDebug>

namespace {

struct UnitText
{
    const char *text;
    int decimals;
};

UnitText unitText(int units)
{
    switch (units) {
    case Quantity::None: return {"", 3};
    case Quantity::Seconds: return {"s", 3};
    case Quantity::RSSI: return {"dBm", 0};
    case Quantity::Percent: return {"%", 2};
    case Quantity::Bits: return {"bits", 3};
    case Quantity::BitsPerSecond: return {"bits/s", 3};
    case Quantity::Bytes: return {"bytes", 3};
    case Quantity::BytesPerSecond: return {"bytes/s", 3};
    case Quantity::Packets: return {"packets", 3};
    case Quantity::PacketsPerSecond: return {"packets/s", 3};
    case Quantity::CCI: return {"dB", 0};
    }
    // Reached by a units number outside the enum, such as the -1 that unitsFromKey() gives for an
    // unknown key: the number is then shown without a unit.
    return {"", 3};
}

// Below 1 a prefix applies up to and including its own size: 0.0005 gets Milli and shows as 0.5,
// while 0.005 gets none. From 1 upwards it starts at its own size: 1500 gets Kilo and shows as
// 1.5.
Quantity::Prefix automaticPrefix(qreal value)
{
    const qreal a = qAbs(value);
    if (a == 0.0)
        return Quantity::NoPrefix;
    if (a < 1.0) {
        if (a <= 1e-9) return Quantity::Nano;
        if (a <= 1e-6) return Quantity::Micro;
        if (a <= 1e-3) return Quantity::Milli;
        return Quantity::NoPrefix;
    }
    if (a >= 1e12) return Quantity::Tera;
    if (a >= 1e9) return Quantity::Giga;
    if (a >= 1e6) return Quantity::Mega;
    if (a >= 1e3) return Quantity::Kilo;
    return Quantity::NoPrefix;
}

struct PrefixScale
{
    QString text;
    // Multiplies the value, so it is the inverse of the prefix: 1e-3 for kilo.
    qreal factor;
};

PrefixScale prefixScale(Quantity::Prefix prefix)
{
    switch (prefix) {
    case Quantity::Nano: return {QStringLiteral("n"), 1e9};
    case Quantity::Micro: return {QString(QChar(0x00B5)), 1e6};
    case Quantity::Milli: return {QStringLiteral("m"), 1e3};
    case Quantity::Kilo: return {QStringLiteral("k"), 1e-3};
    case Quantity::Mega: return {QStringLiteral("M"), 1e-6};
    case Quantity::Giga: return {QStringLiteral("G"), 1e-9};
    case Quantity::Tera: return {QStringLiteral("T"), 1e-12};
    case Quantity::Default:
    case Quantity::NoPrefix: break;
    }
    return {QString(), 1.0};
}

} // namespace

Quantity::Quantity(QObject *parent) : QObject(parent) {}

Quantity::Quantity(qreal value, Units units, QObject *parent)
    : QObject(parent), m_kind(Value), m_value(value), m_units(units)
{
}

Quantity::Quantity(Units units) : m_kind(Missing), m_units(units) {}

// QObject has no copy constructor, so the copy starts as a fresh object without a parent and takes
// over only the three fields.
Quantity::Quantity(const Quantity &other)
    : QObject(nullptr), m_kind(other.m_kind), m_value(other.m_value), m_units(other.m_units)
{
}

Quantity &Quantity::operator=(const Quantity &other)
{
    m_kind = other.m_kind;
    m_value = other.m_value;
    m_units = other.m_units;
    return *this;
}

bool Quantity::operator==(const Quantity &other) const
{
    return m_kind == other.m_kind && m_units == other.m_units && m_value == other.m_value;
}

void Quantity::setValue(qreal value)
{
    m_value = value;
    m_kind = Value;
}

void Quantity::setMissing(bool)
{
    m_kind = Missing;
    // Cleared so that two missing quantities in the same units compare equal, whatever they held
    // before.
    m_value = 0.0;
}

void Quantity::setUnits(Units units)
{
    m_units = units;
}

qreal Quantity::quality(const MetricConfig &config) const
{
    if (m_kind != Value)
        return 0.0;
    // With minimum -80 and target -60, a value of -65 gives 15 / 20 = 0.75, or 0.25 when lower is
    // better.
    const qreal r = (m_value - config.minimum()) / (config.target() - config.minimum());
    return config.lowerIsBetter() ? 1.0 - r : r;
}

QString Quantity::unitsKey(int units)
{
    return enumKey<Units>(units);
}

int Quantity::unitsFromKey(QStringView key)
{
    return enumValue<Units>(key);
}

QString Quantity::toString(Quantity::Prefix prefix) const
{
    if (m_kind == Null)
        return QStringLiteral("null");
    if (m_kind == Missing)
        return QStringLiteral("missing");

    // Noise around zero would otherwise get Nano and could print as a negative zero: -1e-13 would
    // become -0.000.
    const qreal v = (m_value > -1e-12 && m_value < 1e-12) ? 0.0 : m_value;
    // Percent drops even a prefix the caller asked for.
    if (m_units == Percent)
        prefix = NoPrefix;
    else if (prefix == Default)
        prefix = automaticPrefix(v);

    const UnitText unit = unitText(m_units);
    const PrefixScale scale = prefixScale(prefix);
    const QString number = QString::number(v * scale.factor, 'f', unit.decimals);
    const QString suffix = scale.text + QLatin1String(unit.text);
    return suffix.isEmpty() ? number : number + QLatin1Char(' ') + suffix;
}

QString Quantity::toString() const
{
    return toString(Default);
}

QDebug operator<<(QDebug debug, const Quantity &quantity)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Qty(" << quantity.toString() << ")";
    return debug;
}
