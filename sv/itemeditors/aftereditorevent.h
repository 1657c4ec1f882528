#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// Runs `report` once the editor's current key, focus or mouse event has returned and,
// when that event ends the editing, after the view has closed the editor (a queued
// call on `context`, dropped when `context` is gone by then). Whatever an editor's
// event may lead to a modal box or dialog goes through here: run inside that event,
// the box's event loop would close and delete the editor under it.
template <typename Report>
void afterEditorEvent(QObject *context, Report report)
{
    QMetaObject::invokeMethod(context, std::move(report), Qt::QueuedConnection);
}
