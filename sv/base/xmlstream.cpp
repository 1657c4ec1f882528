/*
 * Moves XML between the stream classes and DOM elements, or skips it. Both reading paths count the
 * current element as level 1 and raise an error on the reader once a level passes maxXmlNesting.
 * That error makes atEnd() true, so the loops here and in the callers end without a return code;
 * callers ask hasError().
 */
#include "xmlstream.h"

#include <QStringList>

#include <algorithm>

static void refuseNesting(QXmlStreamReader &reader)
{
    reader.raiseError(QStringLiteral("elements nested more than %1 deep").arg(maxXmlNesting));
}

void skipElement(QXmlStreamReader &reader)
{
    // `depth` counts open elements, so it reaches 0 at the end tag of the element the caller stood
    // on. Level 256 is still accepted, level 257 is refused.
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxXmlNesting)
                return refuseNesting(reader);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

static QDomElement readNested(QXmlStreamReader &reader, QDomDocument &document, int depth)
{
    QDomElement element = document.createElement(reader.qualifiedName().toString());
    // Attributes belong to the start tag, so they are copied before readNext() moves on.
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Checked before the recursive call, which also bounds the call stack at 256 levels.
            if (depth + 1 > maxXmlNesting) {
                refuseNesting(reader);
                return element;
            }
            element.appendChild(readNested(reader, document, depth + 1));
            break;
        case QXmlStreamReader::Characters:
            // Drops the indentation between tags; text with any other character keeps its spaces.
            if (!reader.isWhitespace())
                element.appendChild(document.createTextNode(reader.text().toString()));
            break;
        case QXmlStreamReader::EndElement:
            return element;
        default:
            break;
        }
    }
    return element;
}

QDomElement readDomElement(QXmlStreamReader &reader, QDomDocument &document)
{
    return readNested(reader, document, 1);
}

void writeDomContent(QXmlStreamWriter &writer, const QDomElement &element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList names;
    names.reserve(attributes.count());
    for (int i = 0; i < attributes.count(); ++i)
        names << attributes.item(i).nodeName();
    // Attributes must be written before any child, since the writer accepts them only while the
    // start tag is open.
    std::sort(names.begin(), names.end());
    for (const QString &name : qAsConst(names))
        writer.writeAttribute(name, element.attribute(name));
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            writer.writeStartElement(child.nodeName());
            writeDomContent(writer, child.toElement());
            writer.writeEndElement();
        } else if (child.isText()) {
            writer.writeCharacters(child.nodeValue());
        }
    }
}
