#include "location.h"

#include "base/xmlnumber.h"
#include "base/xmlstream.h"

#include <QDebug>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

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
    // Both coordinates or neither: a number that is not finite refuses the file.
    QPointF point = m_point;
    QString refusal;
    {
        // Let go of the attributes before reading on, or the reader copies its buffer.
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const char *name : {"x", "y"}) {
            const QStringRef text = attributes.value(QLatin1String(name));
            if (text.isEmpty())
                continue;
            const double value = text.toDouble();
            if (!std::isfinite(value)) {
                refusal = QStringLiteral("location %1 \"%2\" is not a finite number").arg(QLatin1String(name), text);
                break;
            }
            (name[0] == 'x' ? point.rx() : point.ry()) = value;
        }
    }
    if (!refusal.isEmpty())
        return reader.raiseError(refusal);
    m_point = point;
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
