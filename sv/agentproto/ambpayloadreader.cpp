/*
 * Reads big-endian words, raw bytes and length-limited text in sequence, each call moving the
 * position onward.
 */
#include "ambpayloadreader.h"

AmbPayloadReader::AmbPayloadReader(const QByteArray &payload)
    : m_payload(payload), m_in(m_payload)
{
    m_in.setByteOrder(QDataStream::BigEndian);
}

quint32 AmbPayloadReader::word()
{
    quint32 value = 0;
    m_in >> value;
    return value;
}

qint32 AmbPayloadReader::signedWord()
{
    return qint32(word());
}

QByteArray AmbPayloadReader::bytes(int size)
{
    QByteArray field(size, '\0');
    m_in.readRawData(field.data(), size);
    return field;
}

void AmbPayloadReader::skip(int size)
{
    m_in.skipRawData(size);
}

QString AmbPayloadReader::fixedText(int fieldSize)
{
    const QByteArray field = bytes(fieldSize);
    const quint32 length = word();
    // Compared unsigned, so 0xFFFFFFFF means the whole field and not a negative length. A length
    // of 5 on "ab", a zero byte and "cd" gives "ab".
    QByteArray text = field.left(int(qMin<quint32>(length, quint32(fieldSize))));
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    return QString::fromLatin1(text);
}
