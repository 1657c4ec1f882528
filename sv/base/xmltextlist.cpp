/*
 * Stores a list of strings as DOM elements and reads it back, leaving the walk over the items to
 * the list helpers and handling only each item's text.
 */
#include "xmltextlist.h"

#include "domlist.h"

void appendTextList(QDomElement &parent, const QString &listTag, const QString &itemTag,
                    const QStringList &texts)
{
    appendListElement(parent, listTag, itemTag, texts, [](QDomElement &item, const QString &text) {
        item.appendChild(item.ownerDocument().createTextNode(text));
    });
}

QStringList readTextList(const QDomElement &parent, const QString &listTag)
{
    QStringList texts;
    forEachListItem(parent, listTag, [&](const QDomElement &item) { texts.append(item.text()); });
    return texts;
}
