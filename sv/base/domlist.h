#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// List elements of the project file: a list element holding one item element per
// entry, each filled by `fill(item, entry)`. The list element is written also when
// there are no entries.
template <typename Entries, typename Fill>
void appendListElement(QDomElement &parent, const QString &listTag, const QString &itemTag,
                       const Entries &entries, Fill fill)
{
    QDomDocument document = parent.ownerDocument();
    QDomElement list = document.createElement(listTag);
    for (const auto &entry : entries) {
        QDomElement item = document.createElement(itemTag);
        fill(item, entry);
        list.appendChild(item);
    }
    parent.appendChild(list);
}

// A list element of records, each item filled by the record's save(QDomElement &).
template <typename Records>
void appendListElement(QDomElement &parent, const QString &listTag, const QString &itemTag,
                       const Records &records)
{
    appendListElement(parent, listTag, itemTag, records,
                      [](QDomElement &item, const auto &record) { record->save(item); });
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
