#pragma once

class QObject;
class QScriptEngine;

// Fills the global object: "describe", "qobjectDumpInfo", "qobjectDumpTree", the
// application object "svApp" and the model root "sv" (both read-only).
void addScriptGlobals(QScriptEngine *engine, QObject *model);
