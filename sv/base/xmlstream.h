#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Streaming helpers for the project file. A reading function is called with the
// reader on an element's start and returns with it on that element's end; it stops
// early when the reader has an error (see QXmlStreamReader::raiseError).

// How deep elements may nest below the one being read; far above any real file.
constexpr int maxXmlNesting = 256;

// The longest single token (a start tag with its attributes, a text, a comment) a
// reader is given: the reader holds a token whole in memory. The largest is an
// area's drawing as hexadecimal PNG, here up to 64 MiB of PNG.
constexpr qint64 maxXmlTokenBytes = qint64(128) << 20;

// Skips the current element with everything inside it.
void skipElement(QXmlStreamReader &reader);

// The value of an attribute of the current element, `fallback` when it is missing.
inline QString streamAttribute(const QXmlStreamReader &reader, QLatin1String name,
                               const QString &fallback = QString())
{
    const QXmlStreamAttributes attributes = reader.attributes();
    return attributes.hasAttribute(name) ? attributes.value(name).toString() : fallback;
}

// Calls `read()` for every child element of the current element; a child `read`
// returns false for is skipped. `read` looks at reader.qualifiedName().
template <typename Read>
void forEachChildElement(QXmlStreamReader &reader, Read read)
{
    while (reader.readNextStartElement()) {
        if (!read())
            skipElement(reader);
    }
}

// Calls `read()` for every element inside the current list element, whatever its
// tag; `read` must consume the item.
template <typename Read>
void forEachStreamItem(QXmlStreamReader &reader, Read read)
{
    while (reader.readNextStartElement())
        read();
}

// Writes a list element holding one item element per entry, each filled by
// `fill(entry)`; the list element is written also when there are no entries.
template <typename Entries, typename Fill>
void writeStreamList(QXmlStreamWriter &writer, const QString &listTag, const QString &itemTag,
                     const Entries &entries, Fill fill)
{
    writer.writeStartElement(listTag);
    for (const auto &entry : entries) {
        writer.writeStartElement(itemTag);
        fill(entry);
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// The current element as a detached element of `document`, for records that are
// read from an element; text that is only white space is left out.
QDomElement readDomElement(QXmlStreamReader &reader, QDomDocument &document);

// Writes the attributes (sorted by name, so that the output does not change from one
// save to the next) and the content of `element`, not the element's own tags.
void writeDomContent(QXmlStreamWriter &writer, const QDomElement &element);

// A record kept as an element: `fill(element)` fills a scratch element whose
// content is then written into the current element.
template <typename Fill>
void writeDomRecord(QXmlStreamWriter &writer, Fill fill)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("item"));
    fill(element);
    writeDomContent(writer, element);
}

// The current element read as a scratch element and handed to `parse(element)`.
template <typename Parse>
void readDomRecord(QXmlStreamReader &reader, Parse parse)
{
    QDomDocument document;
    QDomElement element = readDomElement(reader, document);
    if (!reader.hasError())
        parse(element);
}
