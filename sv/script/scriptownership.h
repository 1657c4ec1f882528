#pragma once

#include <QScriptEngine>
#include <QSet>

// What a script may delete: only an object it created itself (with a constructor,
// or as the copy of a record handed to it) that nobody else holds, that is, one that
// has no parent and lives in the script's thread. Every other object belongs to the
// program, and its deleteLater() is refused with a script error; the engine's own
// deleteLater() and child-object members are never offered.

// The options every wrapper of a program object is made with.
constexpr QScriptEngine::QObjectWrapOptions scriptWrapOptions = QScriptEngine::PreferExistingWrapperObject
                                                               | QScriptEngine::ExcludeDeleteLater
                                                               | QScriptEngine::ExcludeChildObjects;

// Marks the object as made by the engine's scripts.
void markScriptCreated(QScriptEngine *engine, QObject *object);

// Why a script may not delete the object; empty when it may.
QString deletionRefusal(QScriptEngine *engine, const QObject *object);

// The prototype all object wrappers share.
QScriptValue objectPrototype(QScriptEngine *engine);

// Puts the checked deleteLater(), findChild()/findChildren() that wrap what they
// find like every other object, and a toString() that also sees through a wrapper's
// guard (writeguard.h) on the prototype all object wrappers share.
void installDeletionGuard(QScriptEngine *engine);
