#include "location.h"

#include "base/xmlnumber.h"

#include <QDebug>
#include <QDomElement>

Location::Location(QObject *parent) : QObject(parent) {}

Location::Location(const QPointF &point, QObject *parent) : QObject(parent), m_point(point) {}

Location::Location(const Location &other) : QObject(nullptr), m_point(other.m_point) {}

Location &Location::operator=(const Location &other)
{
    m_point = other.m_point;
    return *this;
}

void Location::save(QDomElement &element) const
{
    if (isNull())
        return;
    element.setAttribute(QStringLiteral("x"), xmlNumber(m_point.x()));
    element.setAttribute(QStringLiteral("y"), xmlNumber(m_point.y()));
}

void Location::parse(const QDomElement &element, const QString &)
{
    const QString x = element.attribute(QStringLiteral("x"));
    if (!x.isEmpty())
        m_point.setX(x.toDouble());
    const QString y = element.attribute(QStringLiteral("y"));
    if (!y.isEmpty())
        m_point.setY(y.toDouble());
}

QDebug operator<<(QDebug debug, const Location &location)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Loc(";
    if (location.isNull())
        debug << "null";
    else
        debug << location.point();
    debug << ")";
    return debug;
}
