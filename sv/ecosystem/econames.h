#pragma once

#include <QString>

// The names the machines give to things on the ecosystem devices.

// The text with every character removed that is not a letter, a digit or "_".
QString ecoWordOnly(const QString &text);
// The text with every single quote removed.
QString ecoUnquoted(const QString &text);
// The i-th client (from 0) of a client group: the group, "_" and i in four digits.
QString ecoClientName(const QString &group, int index);
// A flow number as a flow name's suffix and as "destroyFlow" names it: "___" and n.
QString ecoFlowSuffix(quint32 number);
// The flow number that follows n: 65535 is followed by 1, 0 is never a number.
quint32 ecoNextFlowNumber(quint32 number);
