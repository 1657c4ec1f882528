#pragma once

#include <QList>
#include <QObject>

// Takes the objects out of their parent at once, so that lists no longer show
// them, and deletes them when control returns to the event loop.
template <typename T>
void detachAndDeleteLater(const QList<T *> &objects)
{
    for (T *object : objects) {
        object->setParent(nullptr);
        object->deleteLater();
    }
}
