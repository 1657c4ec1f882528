#include "element.h"

#include "qualitycolor.h"

#include <QVector>

namespace {

// The name of the element of cycle `index`. A heat-map tree holds an element of every
// cycle in each of its layers, so the elements of one cycle share one name string: each
// thread keeps the names it made, one per cycle up to the highest it has named.
QString nameOf(int index)
{
    const int shared = 1 << 20;
    if (index < 0 || index >= shared)
        return QLatin1String("element") + QString::number(index);
    thread_local QVector<QString> names;
    if (index >= names.size())
        names.resize(index + 1);
    QString &name = names[index];
    if (name.isNull())
        name = QLatin1String("element") + QString::number(index);
    return name;
}

} // namespace

Element::Element(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("element"));
}

Element::Element(int index, QObject *parent) : QObject(parent), m_index(index)
{
    setObjectName(nameOf(index));
}

void Element::setIndex(int index)
{
    m_index = index;
    setObjectName(nameOf(index));
}

QDateTime Element::dateTime() const
{
    return m_hasDateTime ? QDateTime::fromMSecsSinceEpoch(m_msecsSinceEpoch) : QDateTime();
}

void Element::setDateTime(const QDateTime &dateTime)
{
    m_hasDateTime = dateTime.isValid();
    m_msecsSinceEpoch = m_hasDateTime ? dateTime.toMSecsSinceEpoch() : 0;
}

void Element::setDateTimeOf(const Element &other)
{
    m_msecsSinceEpoch = other.m_msecsSinceEpoch;
    m_hasDateTime = other.m_hasDateTime;
}

void Element::setMSecsSinceEpoch(qint64 msecs)
{
    m_msecsSinceEpoch = msecs;
    m_hasDateTime = true;
}

void Element::setQuality(qreal quality)
{
    m_quality = quality == quality ? quality : 0.0;
}

QString Element::text() const
{
    return m_text.isEmpty() ? quantity().toString() : m_text;
}

QColor Element::color(qreal alpha) const
{
    return qualityColor(m_quality, alpha);
}
