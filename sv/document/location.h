#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointF>

class QDebug;
class QXmlStreamReader;
class QXmlStreamWriter;

// One point the engineer marked on the floor drawing; (0, 0) counts as null.
// Its coordinates are drawing pixels within maxCoordinate of the drawing's corner.
class Location : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isNull READ isNull)
    Q_PROPERTY(QPointF point READ point WRITE setPoint)
    Q_PROPERTY(qreal x READ x WRITE setX)
    Q_PROPERTY(qreal y READ y WRITE setY)

public:
    explicit Location(QObject *parent = nullptr);
    Location(const QPointF &point, QObject *parent);
    Location(const Location &other);
    Location &operator=(const Location &other);

    // How far a location may lie from the drawing's corner, in x and in y: twice the
    // longest side a drawing can have (the project file holds drawings as PNG, which
    // takes no side over 1,000,000 pixels), so every spot of any drawing and well
    // beside it, also after the drawing is replaced by another of a different size.
    static constexpr qreal maxCoordinate = 2e6;
    // Whether the coordinate is a finite number within maxCoordinate of 0.
    static bool isPlaceable(qreal coordinate);
    static bool isPlaceable(const QPointF &point);
    // "from -2000000 to 2000000": what a coordinate may be, as refusals name it.
    static QString placeableRange();

    bool isNull() const { return m_point.isNull(); }
    QPointF point() const { return m_point; }
    qreal x() const { return m_point.x(); }
    qreal y() const { return m_point.y(); }
    // Refuse (with an Error notice) a point that is not placeable, which leaves the
    // location as it was.
    void setPoint(const QPointF &point);
    void setX(qreal x);
    void setY(qreal y);

    // A null location writes no attributes; an absent or empty attribute keeps its coordinate.
    void save(QXmlStreamWriter &writer) const;
    void parse(QXmlStreamReader &reader, const QString &version);

private:
    QPointF m_point;
};

using LocationList = QList<Location *>;

QDebug operator<<(QDebug debug, const Location &location);

Q_DECLARE_METATYPE(Location)
