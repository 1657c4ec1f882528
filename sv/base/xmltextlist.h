#pragma once

#include <QDomElement>
#include <QStringList>

// A list of texts as a child element holding one item element per text:
//   <phyTypes><rate>802.11g</rate><rate>802.11n</rate></phyTypes>
// The child is written also for an empty list.
void appendTextList(QDomElement &parent, const QString &listTag, const QString &itemTag,
                    const QStringList &texts);

// The texts of every element below the child `listTag`, in document order, whatever
// their tag; empty when there is no such child.
QStringList readTextList(const QDomElement &parent, const QString &listTag);
