#pragma once

#include "agentproto/ambmessage.h"

#include <QByteArray>

// The agent's statistics answer (control word 0x2F): 724 bytes, a 668-byte
// payload of big-endian words and 64-bit values, high word first.
namespace StatAnswer {

constexpr int HeaderSize = 44;
constexpr int PayloadSize = 668;
constexpr int TrailerSize = 12;

// A zero payload with the binding capabilities word (answer offset 44) set.
QByteArray payload(quint32 bindingCapabilities = 29);

// Writes a value at its offset in the whole answer (the header counts).
void putWord(QByteArray &payload, int answerOffset, quint32 value);
void putValue(QByteArray &payload, int answerOffset, quint64 value);

// The answer to `request` with the given payload, cut or not, and the agent's
// 12-byte trailer (zero here).
QByteArray to(const AmbMessage &request, const QByteArray &payload, quint32 versionField = 0x03101F00);

} // namespace StatAnswer
