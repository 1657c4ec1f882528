#include "measurement.h"

#include "base/metricnames.h"
#include "base/xmlnumber.h"
#include "base/xmlstream.h"

#include <QDebug>
#include <QVector>

#include <algorithm>
#include <limits>

namespace {

const QString ecosystemDeviceTag = QStringLiteral("ecosystem device");
const QString defaultEcosystemDevice = QStringLiteral("Ecosystem device");
const QString legacyHostPrefix = QStringLiteral("PDA_");

// Files from before tags were stored: these two rates carry their own metric.
bool takesMetricTagWhenUntagged(const QString &metric)
{
    return metric == MetricName::EcosystemUpstreamTxRate || metric == MetricName::EcosystemUpstreamRxRate;
}

// Older files name the smartphone host type "PDA".
QString upgradeTagValue(QString value)
{
    if (value.startsWith(legacyHostPrefix))
        value.replace(legacyHostPrefix, QStringLiteral("Smartphone_"));
    return value;
}

// The numbers of a record are read by Qt's conversions, which cost more than the
// rest of the record; plain decimal digits, the form this program writes, of up to
// `maxDigits` are read here instead, with the same result (an empty text is 0).
bool readDigits(const QStringRef &text, int maxDigits, qint64 *value)
{
    if (text.size() > maxDigits)
        return false;
    qint64 result = 0;
    for (const QChar c : text) {
        const ushort digit = c.unicode() - '0';
        if (digit > 9)
            return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

int intOf(const QStringRef &text)
{
    qint64 value;
    return readDigits(text, 9, &value) ? int(value) : text.toInt();
}

qint64 longOf(const QStringRef &text)
{
    qint64 value;
    return readDigits(text, 18, &value) ? value : text.toLongLong();
}

// Up to 15 digits a double holds the number exactly.
double doubleOf(const QStringRef &text)
{
    qint64 value;
    return readDigits(text, 15, &value) ? double(value) : text.toDouble();
}

// Text that is no number, or a number beyond any date, gives 0.
qint64 msecsOfSeconds(const QStringRef &text)
{
    const qint64 seconds = longOf(text);
    const qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    return seconds > -limit && seconds < limit ? seconds * 1000 : 0;
}

// The texts that repeat from record to record (metric, client, BSSID) are shared
// with an earlier record instead of being allocated once per record.
class RecentTexts
{
public:
    QString take(const QStringRef &text)
    {
        for (const QString &known : qAsConst(m_texts)) {
            if (known == text)
                return known;
        }
        const QString fresh = text.toString();
        if (m_texts.size() < capacity)
            m_texts.append(fresh);
        return fresh;
    }

private:
    static constexpr int capacity = 32;
    QVector<QString> m_texts;
};

// The units of the last key read, which nearly every record repeats.
class RecentUnits
{
public:
    int take(QStringView key)
    {
        if (key != m_key) {
            m_key = key.toString();
            m_units = Quantity::unitsFromKey(key);
        }
        return m_units;
    }

private:
    QString m_key;
    int m_units = -1;
};

} // namespace

Measurement::Measurement(QObject *parent)
    : QObject(parent), m_msecsSinceEpoch(QDateTime::currentMSecsSinceEpoch())
{
}

Measurement::Measurement(const Measurement &other)
    : QObject(nullptr),
      m_cycle(other.m_cycle),
      m_msecsSinceEpoch(other.m_msecsSinceEpoch),
      m_point(other.m_point),
      m_kind(other.m_kind),
      m_units(other.m_units),
      m_value(other.m_value),
      m_metric(other.m_metric),
      m_primaryClient(other.m_primaryClient),
      m_secondaryClient(other.m_secondaryClient),
      m_bssid(other.m_bssid),
      m_usedBssid(other.m_usedBssid),
      m_tags(other.m_tags)
{
}

Measurement &Measurement::operator=(const Measurement &other)
{
    m_cycle = other.m_cycle;
    m_point = other.m_point;
    m_msecsSinceEpoch = other.m_msecsSinceEpoch;
    m_kind = other.m_kind;
    m_units = other.m_units;
    m_value = other.m_value;
    m_metric = other.m_metric;
    m_primaryClient = other.m_primaryClient;
    m_secondaryClient = other.m_secondaryClient;
    m_bssid = other.m_bssid;
    m_usedBssid = other.m_usedBssid;
    return *this;
}

Quantity Measurement::quantity() const
{
    Quantity quantity;
    if (m_kind == Quantity::Value)
        quantity.setValue(m_value);
    else if (m_kind == Quantity::Missing)
        quantity.setMissing();
    quantity.setUnits(units());
    return quantity;
}

void Measurement::setQuantity(const Quantity &quantity)
{
    m_kind = quantity.kind();
    m_units = quantity.units();
    m_value = quantity.value();
}

void Measurement::clear()
{
    *this = Measurement();
}

void Measurement::setTag(const QString &name, const QString &value)
{
    if (value.isEmpty())
        m_tags.remove(name);
    else
        m_tags.insert(name, value);
}

void Measurement::save(QXmlStreamWriter &writer) const
{
    writer.writeAttribute(QStringLiteral("isMissing"), isMissing() ? QStringLiteral("1") : QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("value"), xmlNumber(isMissing() ? 0.0 : m_value));
    writer.writeAttribute(QStringLiteral("units"), Quantity::unitsKey(m_units));
    // Readers that do not know "isNull" take the record as the value 0, as they always did.
    if (isNull())
        writer.writeAttribute(QStringLiteral("isNull"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("cycle"), QString::number(m_cycle));
    writer.writeAttribute(QStringLiteral("datetime"), QString::number(secondsSinceEpoch()));
    writer.writeAttribute(QStringLiteral("location_x"), xmlNumber(m_point.x()));
    writer.writeAttribute(QStringLiteral("location_y"), xmlNumber(m_point.y()));
    writer.writeAttribute(QStringLiteral("metric"), m_metric);
    writer.writeAttribute(QStringLiteral("client"), m_primaryClient);
    writer.writeAttribute(QStringLiteral("secondaryClient"), m_secondaryClient);
    writer.writeAttribute(QStringLiteral("bssid"), m_bssid);
    writer.writeAttribute(QStringLiteral("usedBssid"), m_usedBssid);

    // The writer leaves out what the reader adds to every record, so that a record
    // reads back as it was and the file does not change from one save to the next.
    Tags written = m_tags;
    if (written.value(ecosystemDeviceTag) == defaultEcosystemDevice)
        written.remove(ecosystemDeviceTag);
    if (written.isEmpty() && !takesMetricTagWhenUntagged(m_metric))
        return;
    QStringList names = written.keys();
    std::sort(names.begin(), names.end());
    writeStreamList(writer, QStringLiteral("tags"), QStringLiteral("tag"), names, [&](const QString &name) {
        writer.writeAttribute(QStringLiteral("name"), name);
        writer.writeAttribute(QStringLiteral("value"), written.value(name));
    });
}

// Every element named "tag" inside the current element, at any depth, in document order.
void Measurement::readTags(QXmlStreamReader &reader)
{
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > maxXmlNesting)
                return reader.raiseError(QStringLiteral("elements nested more than %1 deep").arg(maxXmlNesting));
            if (reader.qualifiedName() != QLatin1String("tag"))
                break;
            thread_local RecentTexts recent[2];
            const QXmlStreamAttributes attributes = reader.attributes();
            setTag(recent[0].take(attributes.value(QLatin1String("name"))),
                   upgradeTagValue(recent[1].take(attributes.value(QLatin1String("value")))));
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

// Takes the attributes of a record in one pass over them. The caller lets go of
// `attributes` before it reads on: a copy still held when the reader moves makes it
// copy its text buffer, once per element, which costs more than the whole record.
void Measurement::readAttributes(const QXmlStreamAttributes &attributes)
{
    thread_local RecentTexts recent[5];
    thread_local RecentUnits recentUnits;
    QStringRef isMissing;
    QStringRef isNull;
    QStringRef value;
    QStringRef units;
    bool unitsGiven = false;
    bool timeGiven = false;
    QStringRef x;
    QStringRef y;
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringRef name = attribute.qualifiedName();
        const QStringRef text = attribute.value();
        // By length first: most names are then told apart by one comparison.
        switch (name.size()) {
        case 5:
            if (name == QLatin1String("value")) {
                value = text;
            } else if (name == QLatin1String("units")) {
                units = text;
                unitsGiven = true;
            } else if (name == QLatin1String("cycle")) {
                m_cycle = intOf(text);
            } else if (name == QLatin1String("bssid")) {
                m_bssid = recent[3].take(text);
            }
            break;
        case 6:
            if (name == QLatin1String("isNull"))
                isNull = text;
            else if (name == QLatin1String("metric"))
                m_metric = recent[0].take(text);
            else if (name == QLatin1String("client"))
                m_primaryClient = recent[1].take(text);
            break;
        case 8:
            if (name == QLatin1String("datetime")) {
                m_msecsSinceEpoch = msecsOfSeconds(text);
                timeGiven = true;
            }
            break;
        case 9:
            if (name == QLatin1String("isMissing"))
                isMissing = text;
            else if (name == QLatin1String("usedBssid"))
                m_usedBssid = recent[4].take(text);
            break;
        case 10:
            if (name == QLatin1String("location_x"))
                x = text;
            else if (name == QLatin1String("location_y"))
                y = text;
            break;
        case 15:
            if (name == QLatin1String("secondaryClient"))
                m_secondaryClient = recent[2].take(text);
            break;
        default:
            break;
        }
    }

    // A missing number reads as 0, as an empty one does. Units that are no key read
    // as -1; without the attribute the units stay as they were, if they are a key.
    const int unitsValue = unitsGiven ? recentUnits.take(units) : Quantity::unitsFromKey(Quantity::unitsKey(m_units));
    if (intOf(isMissing) != 0) {
        m_kind = Quantity::Missing;
        m_value = 0.0;
    } else if (intOf(isNull) == 0) {
        m_kind = Quantity::Value;
        m_value = doubleOf(value);
    } else {
        m_kind = Quantity::Null;
        m_value = 0.0;
    }
    m_units = unitsValue;
    m_point = QPointF(doubleOf(x), doubleOf(y));
    // Without a time the record keeps its own, to the second.
    if (!timeGiven)
        m_msecsSinceEpoch = secondsSinceEpoch() * 1000;
}

void Measurement::parse(QXmlStreamReader &reader, const QString &)
{
    readAttributes(reader.attributes());

    // Only the first "tags" element counts.
    bool tagsRead = false;
    forEachChildElement(reader, [&] {
        if (tagsRead || reader.qualifiedName() != QLatin1String("tags"))
            return false;
        tagsRead = true;
        readTags(reader);
        return true;
    });
    if (!tagsRead && takesMetricTagWhenUntagged(m_metric))
        setTag(QStringLiteral("metric"), m_metric);
    if (m_tags.isEmpty()) {
        // Most records carry only this tag: they share one hash.
        static const Tags defaultTags{{ecosystemDeviceTag, defaultEcosystemDevice}};
        m_tags = defaultTags;
    } else if (!hasTag(ecosystemDeviceTag)) {
        setTag(ecosystemDeviceTag, defaultEcosystemDevice);
    }
}

QDebug operator<<(QDebug debug, const Measurement &measurement)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Msmt(" << measurement.cycle() << "," << measurement.metric() << ","
                              << measurement.quantity() << "," << measurement.primaryClient() << ","
                              << measurement.bssid() << ")";
    return debug;
}
