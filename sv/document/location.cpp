#include "location.h"

#include "base/xmlnumber.h"
#include "base/xmlstream.h"

#include <QDebug>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

Location::Location(QObject *parent) : QObject(parent) {}

Location::Location(const QPointF &point, QObject *parent) : QObject(parent), m_point(point) {}

Location::Location(const Location &other) : QObject(nullptr), m_point(other.m_point) {}

Location &Location::operator=(const Location &other)
{
    m_point = other.m_point;
    return *this;
}

void Location::save(QXmlStreamWriter &writer) const
{
    if (isNull())
        return;
    writer.writeAttribute(QStringLiteral("x"), xmlNumber(m_point.x()));
    writer.writeAttribute(QStringLiteral("y"), xmlNumber(m_point.y()));
}

void Location::parse(QXmlStreamReader &reader, const QString &)
{
    {
        // Let go of the attributes before reading on, or the reader copies its buffer.
        const QXmlStreamAttributes attributes = reader.attributes();
        const QStringRef x = attributes.value(QLatin1String("x"));
        if (!x.isEmpty())
            m_point.setX(x.toDouble());
        const QStringRef y = attributes.value(QLatin1String("y"));
        if (!y.isEmpty())
            m_point.setY(y.toDouble());
    }
    skipElement(reader);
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
