#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>

class MetricConfig;
class QDebug;

// The measured value of one measurement: whether anything was measured (kind),
// the number and its units. A QObject for the meta-object system, copied like a value.
class Quantity : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isNull READ isNull)
    Q_PROPERTY(bool isValue READ isValue)
    Q_PROPERTY(bool isMissing READ isMissing WRITE setMissing)
    Q_PROPERTY(bool isValid READ isValid)
    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(qreal value READ value WRITE setValue)
    Q_PROPERTY(Units units READ units WRITE setUnits)

public:
    enum Kind { Null = 0, Value = 1, Missing = 2 };
    Q_ENUM(Kind)

    // The keys are stored in the project file.
    enum Units {
        None = 0,
        Seconds = 1,
        RSSI = 2,
        Percent = 3,
        Bits = 4,
        BitsPerSecond = 5,
        Bytes = 6,
        BytesPerSecond = 7,
        Packets = 8,
        PacketsPerSecond = 9,
        CCI = 10
    };
    Q_ENUM(Units)

    enum Prefix { Default = 0, NoPrefix, Nano, Micro, Milli, Kilo, Mega, Giga, Tera };
    Q_ENUM(Prefix)

    explicit Quantity(QObject *parent = nullptr);
    Quantity(qreal value, Units units, QObject *parent = nullptr);
    explicit Quantity(Units units); // a missing value in these units
    Quantity(const Quantity &other);
    Quantity &operator=(const Quantity &other);

    bool operator==(const Quantity &other) const;
    bool operator!=(const Quantity &other) const { return !(*this == other); }

    bool isNull() const { return m_kind == Null; }
    bool isValue() const { return m_kind == Value; }
    bool isMissing() const { return m_kind == Missing; }
    bool isValid() const { return m_kind != Null; }
    Kind kind() const { return m_kind; }
    qreal value() const { return m_value; }
    // May lie outside the enum when read from a key that names no unit.
    Units units() const { return static_cast<Units>(m_units); }

    void setValue(qreal value);
    // Marks the quantity missing whatever the argument says.
    void setMissing(bool missing = true);
    void setUnits(Units units);

    // 1 at the target, 0 at the minimum (mirrored when lower is better); not clamped.
    qreal quality(const MetricConfig &config) const;

    // The enum key of a units value, empty outside the enum.
    static QString unitsKey(int units);
    // The units value of a key (case-sensitive), -1 for anything else.
    static int unitsFromKey(QStringView key);
    static int unitsFromKey(const QString &key) { return unitsFromKey(QStringView(key)); }

public slots:
    QString toString(Quantity::Prefix prefix) const;
    QString toString() const;

private:
    friend struct QuantityFields;

    Kind m_kind = Null;
    qreal m_value = 0.0;
    int m_units = None;
};

// A quantity's fields without its object, for what is kept by the hundred thousand.
struct QuantityFields
{
    static QuantityFields of(const Quantity &quantity)
    {
        return {quantity.m_kind, quantity.m_value, quantity.m_units};
    }
    Quantity toQuantity() const
    {
        Quantity quantity;
        quantity.m_kind = kind;
        quantity.m_value = value;
        quantity.m_units = units;
        return quantity;
    }

    Quantity::Kind kind = Quantity::Null;
    qreal value = 0.0;
    int units = Quantity::None;
};

QDebug operator<<(QDebug debug, const Quantity &quantity);

Q_DECLARE_METATYPE(Quantity)
