#include "scriptrun.h"

#include <QScriptEngine>

QString exceptionOf(QScriptEngine *engine, const QString &program)
{
    const QScriptValue value = engine->evaluate(program);
    if (!engine->hasUncaughtException())
        return QString();
    engine->clearExceptions();
    return value.toString();
}
