#include "measurement.h"

#include "recordpool.h"

#include "base/metricnames.h"
#include "base/xmlnumber.h"
#include "base/xmlstream.h"

#include <QDebug>
#include <QVector>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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

// Whether a text read equals one held, compared in place: most texts a record reads
// are the one before, and telling that needs no call.
inline bool sameText(const QString &held, const QStringRef &text)
{
    return held.size() == text.size()
        && std::memcmp(held.unicode(), text.unicode(), size_t(text.size()) * sizeof(QChar)) == 0;
}

// Whether an attribute has the given name, compared in place.
template <int size>
inline bool isName(const QStringRef &name, const char (&known)[size])
{
    if (name.size() != size - 1)
        return false;
    const QChar *letters = name.unicode();
    for (int i = 0; i < size - 1; ++i) {
        if (letters[i].unicode() != ushort(known[i]))
            return false;
    }
    return true;
}

// The forms this program writes ("-64", "7714285.714285715", "2.7e+07") are read by
// the standard library, which rounds them as Qt does at a fraction of the cost; any
// other text goes to Qt.
double doubleOf(const QStringRef &text)
{
    char ascii[32];
    const int size = text.size();
    if (size == 0 || size > int(sizeof ascii))
        return text.toDouble();
    for (int i = 0; i < size; ++i) {
        const ushort c = text.at(i).unicode();
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e'))
            return text.toDouble();
        ascii[i] = char(c);
    }
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(ascii, ascii + size, value);
    return read.ec == std::errc() && read.ptr == ascii + size ? value : text.toDouble();
}

// Text that is no number, or a number beyond any date, gives 0.
qint64 msecsOfSeconds(const QStringRef &text)
{
    const qint64 seconds = longOf(text);
    const qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    return seconds > -limit && seconds < limit ? seconds * 1000 : 0;
}

// What repeats from record to record is shared with an earlier record instead of
// being allocated once per record. The texts (metric, client, BSSID) are looked up by
// their hash, each in the one place it may be kept, so that a site with hundreds of
// access points costs no more than one with a few.
class RecentTexts
{
public:
    QString take(const QStringRef &text)
    {
        // Most often the text is the one before, or none.
        if (!sameText(m_last, text)) {
            QString &known = m_texts[qHash(text) % places];
            if (!sameText(known, text))
                known = text.toString();
            m_last = known;
        }
        return m_last;
    }

private:
    static constexpr uint places = 256;
    QString m_texts[places];
    QString m_last;
};

// The sets of tags, of which a file holds few, compared whole.
class RecentTags
{
public:
    Measurement::Tags take(const Measurement::Tags &tags)
    {
        for (const Measurement::Tags &known : qAsConst(m_tags)) {
            if (known == tags)
                return known;
        }
        if (m_tags.size() < capacity)
            m_tags.append(tags);
        return tags;
    }

private:
    static constexpr int capacity = 32;
    QVector<Measurement::Tags> m_tags;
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

static RecordPool &recordPool()
{
    // Never destroyed: a record may outlive every other static object.
    static RecordPool *const pool = new RecordPool(sizeof(Measurement), alignof(Measurement));
    return *pool;
}

void *Measurement::operator new(std::size_t size)
{
    // A class derived from this one is larger and comes from the heap.
    return size == sizeof(Measurement) ? recordPool().take() : ::operator new(size);
}

void Measurement::operator delete(void *record, std::size_t size)
{
    if (size == sizeof(Measurement))
        recordPool().give(record);
    else
        ::operator delete(record);
}

void Measurement::prepareRoom()
{
    recordPool().prepareSlab();
}

std::size_t Measurement::recordsInUse()
{
    return recordPool().recordsInUse();
}

Measurement::Measurement(QObject *parent)
    : QObject(parent), m_msecsSinceEpoch(QDateTime::currentMSecsSinceEpoch())
{
}

Measurement::Measurement(qint64 msecsSinceEpoch) : m_msecsSinceEpoch(msecsSinceEpoch) {}

Measurement::Measurement(const Measurement &other)
    : QObject(nullptr),
      m_cycle(other.m_cycle),
      m_units(other.m_units),
      m_kind(other.m_kind),
      m_msecsSinceEpoch(other.m_msecsSinceEpoch),
      m_point(other.m_point),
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
    // A value that is no finite number is written as missing, as it reads back.
    const bool missing = isMissing() || (m_kind == Quantity::Value && !std::isfinite(m_value));
    writer.writeAttribute(QStringLiteral("isMissing"), missing ? QStringLiteral("1") : QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("value"), xmlNumber(missing ? 0.0 : m_value));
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
bool Measurement::readAttributes(const QXmlStreamAttributes &attributes)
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
        if (isName(name, "value")) {
            value = text;
        } else if (isName(name, "units")) {
            units = text;
            unitsGiven = true;
        } else if (isName(name, "cycle")) {
            m_cycle = intOf(text);
        } else if (isName(name, "datetime")) {
            m_msecsSinceEpoch = msecsOfSeconds(text);
            timeGiven = true;
        } else if (isName(name, "metric")) {
            m_metric = recent[0].take(text);
        } else if (isName(name, "client")) {
            m_primaryClient = recent[1].take(text);
        } else if (isName(name, "bssid")) {
            m_bssid = recent[3].take(text);
        } else if (isName(name, "isMissing")) {
            isMissing = text;
        } else if (isName(name, "isNull")) {
            isNull = text;
        } else if (isName(name, "location_x")) {
            x = text;
        } else if (isName(name, "location_y")) {
            y = text;
        } else if (isName(name, "usedBssid")) {
            m_usedBssid = recent[4].take(text);
        } else if (isName(name, "secondaryClient")) {
            m_secondaryClient = recent[2].take(text);
        }
    }

    // A missing number reads as 0, as an empty one does. Units that are no key read
    // as -1; without the attribute the units stay as they were, if they are a key.
    const int unitsValue = unitsGiven ? recentUnits.take(units) : Quantity::unitsFromKey(Quantity::unitsKey(m_units));
    if (intOf(isMissing) != 0) {
        m_kind = Quantity::Missing;
        m_value = 0.0;
    } else if (intOf(isNull) == 0) {
        // A value that is no finite number ("nan", "inf") was never measured.
        m_value = doubleOf(value);
        m_kind = std::isfinite(m_value) ? Quantity::Value : Quantity::Missing;
        if (m_kind == Quantity::Missing)
            m_value = 0.0;
    } else {
        m_kind = Quantity::Null;
        m_value = 0.0;
    }
    m_units = unitsValue;
    m_point = QPointF(doubleOf(x), doubleOf(y));
    return timeGiven;
}

void Measurement::parse(QXmlStreamReader &reader, const QString &)
{
    // Without a time the record keeps its own, to the second.
    if (!readElement(reader))
        m_msecsSinceEpoch = secondsSinceEpoch() * 1000;
}

Measurement *Measurement::read(QXmlStreamReader &reader, const QString &)
{
    auto *measurement = new Measurement(qint64(0));
    if (!measurement->readElement(reader))
        measurement->m_msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    return measurement;
}

bool Measurement::readElement(QXmlStreamReader &reader)
{
    const bool timeGiven = readAttributes(reader.attributes());
    if (!Location::isPlaceable(m_point)) {
        reader.raiseError(QStringLiteral("measurement location (%1, %2) is not a pair of numbers %3")
                              .arg(m_point.x())
                              .arg(m_point.y())
                              .arg(Location::placeableRange()));
        return timeGiven;
    }

    // Only the first "tags" element counts.
    bool tagsRead = false;
    forEachChildElement(reader, [&] {
        if (tagsRead || reader.qualifiedName() != QLatin1String("tags"))
            return false;
        tagsRead = true;
        readTags(reader);
        return true;
    });
    completeTags(tagsRead);
    return timeGiven;
}

// Brings the tags read up to date with what every record carries.
void Measurement::completeTags(bool tagsRead)
{
    if (!tagsRead && takesMetricTagWhenUntagged(m_metric))
        setTag(QStringLiteral("metric"), m_metric);
    if (m_tags.isEmpty()) {
        // Most records carry only this tag.
        static const Tags defaultTags{{ecosystemDeviceTag, defaultEcosystemDevice}};
        m_tags = defaultTags;
        return;
    }
    if (!hasTag(ecosystemDeviceTag))
        setTag(ecosystemDeviceTag, defaultEcosystemDevice);
    thread_local RecentTags recentTags;
    m_tags = recentTags.take(m_tags);
}

QDebug operator<<(QDebug debug, const Measurement &measurement)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Msmt(" << measurement.cycle() << "," << measurement.metric() << ","
                              << measurement.quantity() << "," << measurement.primaryClient() << ","
                              << measurement.bssid() << ")";
    return debug;
}
