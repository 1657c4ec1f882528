#pragma once

#include <QScriptValue>

class QObject;
class QScriptEngine;

// Scripts see each program object of the engine's thread through a guard: an object
// whose prototype is the engine's own wrapper of it. Reading properties, calling
// methods and joining signals reach that wrapper as before; an assignment to a
// property of the object's class goes through writeProperty(), which refuses with a
// script exception, the property unchanged, a value the wrapper would have written
// as whatever it made of it (see propertywrite.h).

// The guard of the engine's wrapper of an object, made once and kept with the
// wrapper; any other value as it is.
QScriptValue guardWrites(QScriptEngine *engine, const QScriptValue &wrapper);
// The object behind a guard, else null (also once the object is gone).
QObject *guardedObject(const QScriptValue &value);
