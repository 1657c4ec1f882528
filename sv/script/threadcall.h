#pragma once

#include <QMetaMethod>
#include <QScriptValue>
#include <QVariant>
#include <functional>

class QObject;
class QScriptContext;
class QScriptEngine;

// Runs `work` in the thread of `object` and waits for it: at once when that is the
// calling thread, else through a blocking-queued invocation. False, with nothing run,
// when that thread has no running event loop to take the call.
bool runInThreadOf(QObject *object, const std::function<void()> &work);

// Turns a script value into an argument of the meta-type `type` for a call through
// the meta-object; false when it cannot stand for one.
bool scriptArgument(const QScriptValue &value, int type, QVariant *argument);

// A converter of script values into one registered value type (a record that
// is a QObject with a copy operation), consulted by scriptArgument().
void addValueArgumentConverter(int type, std::function<bool(const QScriptValue &, QVariant *)> convert);
// Whether the type is such a record, with a converter.
bool isValueRecordType(int type);

// Calls `method` on `object` in the object's thread with the script's arguments
// and returns the converted result; throws a script error when no overload named
// like `method` takes the arguments or the call cannot be made.
QScriptValue callInThreadOf(QObject *object, const QList<QMetaMethod> &overloads, QScriptContext *context,
                            QScriptEngine *engine);
