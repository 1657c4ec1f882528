#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Console texts as they appear in trace lines: network keys and passwords left out.

// A request line: whatever follows "networkKey=" or "password=" up to the next blank
// is removed.
QString tlxRequestTraceText(const QByteArray &line);
// The same, and every occurrence of each secret (which may hold blanks) removed
// first.
QString tlxRequestTraceText(const QByteArray &line, const QList<QByteArray> &secrets);

// A reply text: the values of "networkKey" and "password" tags are removed and each
// LF is shown as the two characters \n.
QString tlxReplyTraceText(const QByteArray &text);
