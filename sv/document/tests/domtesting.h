#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QStringList>
#include <functional>

// A new element of the document with the given attributes.
inline QDomElement makeElement(QDomDocument &doc, const QString &tag,
                               const QMap<QString, QString> &attributes = {})
{
    QDomElement element = doc.createElement(tag);
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        element.setAttribute(it.key(), it.value());
    return element;
}

// Compares XML as parsed documents: element names, attribute sets (in any order)
// and child elements in order; text between elements is ignored.

// Maps an attribute's value before it is compared (element tag, attribute, value).
using AttributeView = std::function<QString(const QString &, const QString &, const QString &)>;

inline QString canonicalXml(const QDomElement &element, const AttributeView &view = {})
{
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QString name = map.item(i).nodeName();
        QString value = map.item(i).nodeValue();
        if (view)
            value = view(element.tagName(), name, value);
        attributes << name + QStringLiteral("=\"") + value + QLatin1Char('"');
    }
    attributes.sort();
    QString result = QLatin1Char('<') + element.tagName();
    for (const QString &attribute : qAsConst(attributes))
        result += QLatin1Char(' ') + attribute;
    result += QLatin1Char('>');
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        result += QStringLiteral("\n  ") + canonicalXml(child, view).replace('\n', "\n  ");
    return result + QStringLiteral("\n</") + element.tagName() + QLatin1Char('>');
}
