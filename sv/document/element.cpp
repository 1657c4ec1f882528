#include "element.h"

#include "qualitycolor.h"

Element::Element(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("element"));
}

void Element::setIndex(int index)
{
    m_index = index;
    setObjectName(QStringLiteral("element%1").arg(index));
}

void Element::setQuality(qreal quality)
{
    m_quality = quality == quality ? quality : 0.0;
}

QString Element::text() const
{
    return m_text.isEmpty() ? m_quantity.toString() : m_text;
}

QColor Element::color(qreal alpha) const
{
    return qualityColor(m_quality, alpha);
}
