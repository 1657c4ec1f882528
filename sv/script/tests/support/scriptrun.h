#pragma once

#include <QString>

class QScriptEngine;

// Evaluates the program in the engine: the text of the exception it left uncaught,
// which is cleared, or an empty text when it ran through.
QString exceptionOf(QScriptEngine *engine, const QString &program);
