#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QString>

// Reading agent answer payloads: big-endian, fields past the end of a short
// payload read as zero.
class AmbPayloadReader
{
public:
    explicit AmbPayloadReader(const QByteArray &payload);

    quint32 word();
    qint32 signedWord();
    // `size` bytes, zero-filled where the payload ends early.
    QByteArray bytes(int size);
    void skip(int size);
    // A fixed text field of `fieldSize` bytes followed by its 32-bit length:
    // the first `length` bytes (all when larger) up to the first zero byte.
    QString fixedText(int fieldSize);

    QDataStream &stream() { return m_in; }

private:
    QByteArray m_payload;
    QDataStream m_in;
};
