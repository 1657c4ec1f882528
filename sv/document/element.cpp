#include "element.h"

#include "qualitycolor.h"

Element::Element(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("element"));
}

Element::Element(int index, QObject *parent) : QObject(parent), m_index(index)
{
    setObjectName(QLatin1String("element") + QString::number(index));
}

void Element::setIndex(int index)
{
    m_index = index;
    setObjectName(QLatin1String("element") + QString::number(index));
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
