/*
 * Sends an index and a code as two words and decodes the answer: the same two words, a signed
 * length and a value field of fixed size. The future emits the decoded value before it marks
 * itself complete.
 */
#include "amboidrequest.h"

#include "ambcontrolwords.h"
#include "ambpayloadreader.h"

#include <QDataStream>

AmbOidFuture::AmbOidFuture(QObject *parent)
    : AmbFuture(parent)
{
    static const int registered = qRegisterMetaType<AmbOid>("AmbOid");
    Q_UNUSED(registered)
}

AmbOid AmbOidFuture::decodeOid(const AmbMessage &msg)
{
    AmbPayloadReader reader(msg.payload());
    AmbOid oid;
    oid.setIndex(reader.word());
    oid.setCode(reader.word());
    const qint32 length = reader.signedWord();
    // Has MaxValueSize bytes even when fewer arrived: a length of 8 with 4 bytes present gives
    // those 4 and four zeros.
    const QByteArray field = reader.bytes(MaxValueSize);
    oid.setOid(length < 0 ? QByteArray() : field.left(qMin(length, qint32(MaxValueSize))));
    return oid;
}

void AmbOidFuture::doDecodeMessage(const AmbMessage &msg)
{
    emit decoded(decodeOid(msg));
    setComplete();
}

AmbOidRequest::AmbOidRequest(QObject *parent)
    : AmbRequest(parent), m_future(new AmbOidFuture(this))
{
}

quint32 AmbOidRequest::controlWord() const
{
    return AmbControl::CTL_OID_REQ;
}

QByteArray AmbOidRequest::toByteArray() const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << m_index << m_code;
    return payload;
}
