/*
 * Encodes the payload of requests that name an interface, through a helper that derived requests
 * can call with more words.
 */
#include "ambindexrequest.h"

#include <QDataStream>

AmbIndexRequest::AmbIndexRequest(QObject *parent)
    : AmbRequest(parent)
{
}

QByteArray AmbIndexRequest::toByteArray() const
{
    return wordsPayload({m_index});
}

QByteArray AmbIndexRequest::wordsPayload(std::initializer_list<quint32> words)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    for (const quint32 word : words)
        out << word;
    // Index 1 gives 00 00 00 01 and 64 zeros, 68 bytes in all.
    payload.append(ReservedSize, '\0');
    return payload;
}
