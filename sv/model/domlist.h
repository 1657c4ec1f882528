#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// List elements of the project file: a list element holding one item element per
// record, each filled by the record's save(QDomElement &).
template <typename Records>
void appendListElement(QDomElement &parent, const QString &listTag, const QString &itemTag,
                       const Records &records)
{
    QDomDocument document = parent.ownerDocument();
    QDomElement list = document.createElement(listTag);
    for (const auto &record : records) {
        QDomElement item = document.createElement(itemTag);
        record->save(item);
        list.appendChild(item);
    }
    parent.appendChild(list);
}

// Calls `read` with every element below the first child element `listTag`, in
// document order and whatever its tag; nothing when there is no such child.
template <typename Read>
void forEachListItem(const QDomElement &parent, const QString &listTag, Read read)
{
    const QDomElement list = parent.firstChildElement(listTag);
    for (QDomElement item = list.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
        read(item);
}
