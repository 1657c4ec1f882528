#pragma once

#include <QList>
#include <QString>

// The control words of the requests sent to `agentPort` in a capture file, read
// with tshark, each transaction once (resends dropped). Empty with `error` set
// when tshark is missing or fails.
QList<quint32> capturedRequests(const QString &capturePath, quint16 agentPort, QString *error);
