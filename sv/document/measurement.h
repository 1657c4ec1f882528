#pragma once

#include "location.h"
#include "quantity.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class QDebug;
class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;

// One measured value of one metric in one cycle, copied like a value.
// The copy constructor copies the tags; assignment leaves the target's tags alone.
class Measurement : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isNull READ isNull)
    Q_PROPERTY(bool isValid READ isValid)
    Q_PROPERTY(bool isMissing READ isMissing)
    Q_PROPERTY(bool isValue READ isValue)
    Q_PROPERTY(qreal value READ value)
    Q_PROPERTY(Quantity::Units units READ units)
    Q_PROPERTY(int cycle READ cycle WRITE setCycle)
    Q_PROPERTY(QDateTime dateTime READ dateTime WRITE setDateTime)
    Q_PROPERTY(Location location READ location WRITE setLocation)
    Q_PROPERTY(Quantity quantity READ quantity WRITE setQuantity)
    Q_PROPERTY(QString metric READ metric WRITE setMetric)
    Q_PROPERTY(QString primaryClient READ primaryClient WRITE setPrimaryClient)
    Q_PROPERTY(QString secondaryClient READ secondaryClient WRITE setSecondaryClient)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid)
    Q_PROPERTY(QString usedBssid READ usedBssid WRITE setUsedBssid)

public:
    using Tags = QHash<QString, QString>;

    explicit Measurement(QObject *parent = nullptr);
    Measurement(const Measurement &other);
    Measurement &operator=(const Measurement &other);

    // Records live in a pool of their own (see RecordPool); construction in place
    // (QList, QVariant) is as for any class.
    static void *operator new(std::size_t size);
    static void operator delete(void *record, std::size_t size);
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}
    // Room for more records made ahead of need, on a thread that helps another read
    // many records (see RecordPool::prepareSlab).
    static void prepareRoom();
    // The records that exist now, on all threads.
    static std::size_t recordsInUse();

    bool isNull() const { return m_kind == Quantity::Null; }
    bool isValid() const { return m_kind != Quantity::Null; }
    bool isMissing() const { return m_kind == Quantity::Missing; }
    bool isValue() const { return m_kind == Quantity::Value; }
    qreal value() const { return m_value; }
    Quantity::Units units() const { return static_cast<Quantity::Units>(m_units); }

    int cycle() const { return m_cycle; }
    void setCycle(int cycle) { m_cycle = cycle; }
    // Local time.
    QDateTime dateTime() const { return QDateTime::fromMSecsSinceEpoch(m_msecsSinceEpoch); }
    void setDateTime(const QDateTime &dateTime) { m_msecsSinceEpoch = dateTime.toMSecsSinceEpoch(); }
    qint64 msecsSinceEpoch() const { return m_msecsSinceEpoch; }
    Location location() const { return Location(m_point, nullptr); }
    QPointF point() const { return m_point; }
    void setLocation(const Location &location) { m_point = location.point(); }
    Quantity quantity() const;
    void setQuantity(const Quantity &quantity);
    QString metric() const { return m_metric; }
    void setMetric(const QString &metric) { m_metric = metric; }
    QString primaryClient() const { return m_primaryClient; }
    void setPrimaryClient(const QString &client) { m_primaryClient = client; }
    QString secondaryClient() const { return m_secondaryClient; }
    void setSecondaryClient(const QString &client) { m_secondaryClient = client; }
    QString bssid() const { return m_bssid; }
    void setBssid(const QString &bssid) { m_bssid = bssid; }
    QString usedBssid() const { return m_usedBssid; }
    void setUsedBssid(const QString &bssid) { m_usedBssid = bssid; }

    // An empty value removes the tag.
    void setTag(const QString &name, const QString &value);
    QString tag(const QString &name) const { return m_tags.value(name); }
    bool hasTag(const QString &name) const { return m_tags.contains(name); }
    Tags tags() const { return m_tags; }

    // Writes the attributes and content of the current element.
    void save(QXmlStreamWriter &writer) const;
    // Reads the current element up to its end. Brings records of older files up to
    // date; never fails on content it does not know.
    void parse(QXmlStreamReader &reader, const QString &version);
    // A fresh record read from the current element, as `parse` reads it; the clock is
    // asked only when the element gives no time.
    static Measurement *read(QXmlStreamReader &reader, const QString &version);

public slots:
    // Every field but the tags returns to its initial value.
    void clear();

private:
    explicit Measurement(qint64 msecsSinceEpoch);
    // Whether the element gave the time.
    bool readElement(QXmlStreamReader &reader);
    bool readAttributes(const QXmlStreamAttributes &attributes);
    void readTags(QXmlStreamReader &reader);
    void completeTags(bool tagsRead);
    qint64 secondsSinceEpoch() const { return m_msecsSinceEpoch / 1000; }

    // The location and the quantity are kept as their fields: as members they would
    // be two more QObjects in every record, which a large project holds by the 100,000.
    // The cycle, units and kind share eight bytes, which keeps the record within the
    // next smaller block of the heap.
    int m_cycle = -1;
    qint16 m_units = Quantity::None;
    quint8 m_kind = Quantity::Null;
    // Kept as a number: converting every record from and to local time costs more than
    // reading the whole file.
    qint64 m_msecsSinceEpoch;
    QPointF m_point;
    qreal m_value = 0.0;
    QString m_metric;
    QString m_primaryClient;
    QString m_secondaryClient;
    QString m_bssid;
    QString m_usedBssid;
    Tags m_tags;
};

using MeasurementValues = QList<Measurement>;
using MeasurementList = QList<Measurement *>;

QDebug operator<<(QDebug debug, const Measurement &measurement);

Q_DECLARE_METATYPE(Measurement)
Q_DECLARE_METATYPE(MeasurementValues)
