#pragma once

#include "location.h"
#include "quantity.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// One graded point shown to the engineer: one cycle of a heat-map layer or of the
// live feedback, with its time, location, quantity, grade and tool-tip text.
class Element : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isMissing READ isMissing)
    Q_PROPERTY(bool isValue READ isValue)
    Q_PROPERTY(QDateTime dateTime READ dateTime WRITE setDateTime)
    Q_PROPERTY(Location location READ location WRITE setLocation)
    Q_PROPERTY(Quantity quantity READ quantity WRITE setQuantity)
    Q_PROPERTY(qreal quality READ quality WRITE setQuality)
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit Element(QObject *parent = nullptr);
    // The element of cycle `index`, named "element<index>" at once.
    Element(int index, QObject *parent);

    int index() const { return m_index; }
    // Also names the object "element<index>".
    void setIndex(int index);

    bool isMissing() const { return m_quantity.kind == Quantity::Missing; }
    bool isValue() const { return m_quantity.kind == Quantity::Value; }
    // Kept as milliseconds since the epoch: the local time is worked out only when
    // asked for, which a layer of many cycles would otherwise do for every element.
    QDateTime dateTime() const;
    void setDateTime(const QDateTime &dateTime);
    void setMSecsSinceEpoch(qint64 msecs);
    void setDateTimeOf(const Element &other);
    // The location and the quantity are kept as their fields: as members they would be
    // two more objects in each of a layer's elements, one per cycle.
    Location location() const { return Location(m_point, nullptr); }
    QPointF point() const { return m_point; }
    void setLocation(const Location &location) { m_point = location.point(); }
    void setPoint(const QPointF &point) { m_point = point; }
    Quantity quantity() const { return m_quantity.toQuantity(); }
    void setQuantity(const Quantity &quantity) { m_quantity = QuantityFields::of(quantity); }
    qreal quality() const { return m_quality; }
    // A NaN grade (a value on an SLA whose target equals its minimum) is stored as 0,
    // so sorting, colours and stacking never see it.
    void setQuality(qreal quality);
    // The stored text, or the quantity's own text when none is stored.
    QString text() const;
    void setText(const QString &text) { m_text = text; }

public slots:
    QColor color(qreal alpha) const;

private:
    // Ordered to leave no gap between the fields: a layer keeps an element per cycle.
    int m_index = 0;
    bool m_hasDateTime = false;
    qint64 m_msecsSinceEpoch = 0;
    QPointF m_point;
    QuantityFields m_quantity;
    qreal m_quality = 0.0;
    QString m_text;
};

using ElementList = QList<Element *>;
