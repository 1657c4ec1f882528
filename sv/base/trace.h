#pragma once

#include <QDebug>

// Developer trace lines: "THH:mm:ss.zzz SOURCENAME [WARNING:|ERROR:] ...".
// Each source file keeps its own level, initially 1, and checks it before tracing:
//
//   static int traceLevel = 1;
//   ...
//   if (traceLevel > 0) traceDebug(__FILE__) << objectName() << "text" << value;
//
// A debug line needs a level above 0, a warning 0 or more, an error -1 or more.
// The SV_TRACE_* macros below do that check with the file's own `traceLevel`.

QDebug traceDebug(const char *sourcePath);
QDebug traceWarning(const char *sourcePath);
QDebug traceError(const char *sourcePath);

// Starts a trace line on any stream (as the three functions above do).
QDebug tracePrefixed(QDebug stream, const char *sourcePath, const char *severity = nullptr);

// The upper-case base name of a source path: "/a/b/devicebridge.cpp" -> "DEVICEBRIDGE".
QString traceSourceName(const char *sourcePath);

#define SV_TRACE_DEBUG   if (!(traceLevel > 0)) {} else traceDebug(__FILE__)
#define SV_TRACE_WARNING if (!(traceLevel >= 0)) {} else traceWarning(__FILE__)
#define SV_TRACE_ERROR   if (!(traceLevel >= -1)) {} else traceError(__FILE__)
