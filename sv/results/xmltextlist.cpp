/*
 * Stores a list of strings as one element with a child per string, and reads such a list back in
 * document order.
 */
#include "xmltextlist.h"

#include <QDomDocument>

void appendTextList(QDomElement &parent, const QString &listTag, const QString &itemTag,
                    const QStringList &texts)
{
    QDomDocument document = parent.ownerDocument();
    // Appended even when there are no texts, leaving an empty element.
    QDomElement list = document.createElement(listTag);
    for (const QString &text : texts) {
        QDomElement item = document.createElement(itemTag);
        item.appendChild(document.createTextNode(text));
        list.appendChild(item);
    }
    parent.appendChild(list);
}

QStringList readTextList(const QDomElement &parent, const QString &listTag)
{
    QStringList texts;
    const QDomElement list = parent.firstChildElement(listTag);
    // Any child tag is accepted; a missing list yields no texts.
    for (QDomElement item = list.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
        texts.append(item.text());
    return texts;
}
