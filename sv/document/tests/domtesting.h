#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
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

// Records that are written and read as a stream, seen as elements by the tests.
// saveTo() fills `item` with what the record writes; parseFrom() reads `item`.
template <typename Record>
void saveTo(const Record &record, QDomElement &item)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(item.tagName());
    record.save(writer);
    writer.writeEndElement();
    QDomDocument written;
    written.setContent(xml);
    const QDomElement root = written.documentElement();
    while (item.attributes().count() > 0)
        item.removeAttributeNode(item.attributes().item(0).toAttr());
    while (!item.firstChild().isNull())
        item.removeChild(item.firstChild());
    const QDomNamedNodeMap attributes = root.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        item.setAttribute(attributes.item(i).nodeName(), attributes.item(i).nodeValue());
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling())
        item.appendChild(item.ownerDocument().importNode(child, true));
}

template <typename Record>
void parseFrom(Record &record, const QDomElement &item, const QString &version)
{
    QString xml;
    QTextStream stream(&xml);
    item.save(stream, 0);
    stream.flush();
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    record.parse(reader, version);
}
