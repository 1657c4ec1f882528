#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointF>

class QDebug;
class QDomElement;

// One point the engineer marked on the floor drawing; (0, 0) counts as null.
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

    bool isNull() const { return m_point.isNull(); }
    QPointF point() const { return m_point; }
    void setPoint(const QPointF &point) { m_point = point; }
    qreal x() const { return m_point.x(); }
    void setX(qreal x) { m_point.setX(x); }
    qreal y() const { return m_point.y(); }
    void setY(qreal y) { m_point.setY(y); }

    // A null location writes no attributes; an absent or empty attribute keeps its coordinate.
    void save(QDomElement &element) const;
    void parse(const QDomElement &element, const QString &version);

private:
    QPointF m_point;
};

using LocationList = QList<Location *>;

QDebug operator<<(QDebug debug, const Location &location);

Q_DECLARE_METATYPE(Location)
