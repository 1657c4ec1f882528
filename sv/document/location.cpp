/*
 * Keeps one point and guards it where it is changed: setPoint() refuses with a notice, parse()
 * with an error on the reader, and both leave the old point in place. The constructors and the
 * assignment take the point as given. Saving and reading fit together, as a null point is written
 * without attributes and absent attributes change nothing.
 */
#include "location.h"

#include "base/notice.h"
#include "base/xmlnumber.h"
#include "base/xmlstream.h"

#include <QDebug>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

Location::Location(QObject *parent) : QObject(parent) {}

Location::Location(const QPointF &point, QObject *parent) : QObject(parent), m_point(point) {}

// A QObject cannot be copied, so the copy starts as a new object without a parent, and whoever
// makes it owns it. Assignment likewise takes only the point.
Location::Location(const Location &other) : QObject(nullptr), m_point(other.m_point) {}

Location &Location::operator=(const Location &other)
{
    m_point = other.m_point;
    return *this;
}

bool Location::isPlaceable(qreal coordinate)
{
    return std::isfinite(coordinate) && std::fabs(coordinate) <= maxCoordinate;
}

bool Location::isPlaceable(const QPointF &point)
{
    return isPlaceable(point.x()) && isPlaceable(point.y());
}

QString Location::placeableRange()
{
    // Fixed notation without decimals, or the limit would read "2e+06".
    return QStringLiteral("from %1 to %2").arg(-maxCoordinate, 0, 'f', 0).arg(maxCoordinate, 0, 'f', 0);
}

void Location::setPoint(const QPointF &point)
{
    if (isPlaceable(point)) {
        m_point = point;
        return;
    }
    // Fifteen digits show why a point was refused; with the default six, 2000000.5 would read as
    // 2e+06, which is allowed.
    Error() << "A location must lie " << placeableRange() << " in x and y, not at (" << QString::number(point.x(), 'g', 15)
            << ", " << QString::number(point.y(), 'g', 15) << ").";
}

void Location::setX(qreal x)
{
    // Checked together with the present y; a refusal changes neither.
    setPoint(QPointF(x, m_point.y()));
}

void Location::setY(qreal y)
{
    setPoint(QPointF(m_point.x(), y));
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
    // Both coordinates or neither: a number that is not placeable refuses the file.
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
            if (!isPlaceable(value)) {
                refusal = QStringLiteral("location %1 \"%2\" is not a number %3")
                              .arg(QLatin1String(name), text, placeableRange());
                break;
            }
            (name[0] == 'x' ? point.rx() : point.ry()) = value;
        }
    }
    if (!refusal.isEmpty())
        return reader.raiseError(refusal);
    // Reached only when both coordinates passed: with x "5" and y "3e6" the 5 is dropped as well.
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
