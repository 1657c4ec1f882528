/*
 * Builds the payload that registers an endpoint and turns the server's answer into a result value.
 * The request creates its future as a child and writes name, types, addresses and a zero-filled
 * tail in wire order. The future parses the returned entry first and judges it afterwards, ending
 * either in a protocol error or in decoded() followed by completion.
 */
#include "ambregisterendptrequest.h"

#include "ambcontrolwords.h"
#include "ambpayloadreader.h"
#include "base/trace.h"
#include "endptrecord.h"

#include <QDataStream>

static int traceLevel = 1;

AmbRegisterEndptResult::AmbRegisterEndptResult(QObject *parent)
    : QObject(parent)
{
}

// A QObject cannot be copied, so a copy starts without parent and takes over the entry alone.
AmbRegisterEndptResult::AmbRegisterEndptResult(const AmbRegisterEndptResult &other)
    : QObject(nullptr), m_entry(other.m_entry)
{
}

AmbRegisterEndptResult &AmbRegisterEndptResult::operator=(const AmbRegisterEndptResult &other)
{
    m_entry = other.m_entry;
    return *this;
}

AmbRegisterEndptResultFuture::AmbRegisterEndptResultFuture(QObject *parent)
    : AmbFuture(parent)
{
    // The function-local static registers the type once, at the first future; queued connections
    // need it to carry decoded()'s argument.
    static const int registered = qRegisterMetaType<AmbRegisterEndptResult>("AmbRegisterEndptResult");
    Q_UNUSED(registered)
}

qint32 AmbRegisterEndptResultFuture::serverStatus(const AmbMessage &msg)
{
    // The server ors its negative status into the whole version word.
    const qint32 word = qint32(msg.versionField());
    // A word of 0xFFFFFFFE reads as -2 and is returned; a word with its top bit clear, such as 2,
    // gives 0.
    return word < 0 ? word : 0;
}

void AmbRegisterEndptResultFuture::doDecodeMessage(const AmbMessage &msg)
{
    AmbPayloadReader in(msg.payload());
    const EndptArxEntry entry = EndptRecord::readRecord(in);
    const EndptAddrPort pub = entry.publicAddrPort();
    SV_TRACE_DEBUG << "AmbRegisterEndptResultFuture::doDecodeMessage" << ": endpt id " << entry.endptId();
    SV_TRACE_DEBUG << "AmbRegisterEndptResultFuture::doDecodeMessage" << ": endpt type " << entry.endptType();
    SV_TRACE_DEBUG << "AmbRegisterEndptResultFuture::doDecodeMessage" << ": public addr "
                   << pub.address().toString() << " public port " << pub.port();

    const qint32 status = serverStatus(msg);
    // An entry with id 0 counts as refused even when the status is 0.
    if (status != 0 || entry.endptId() == 0) {
        setProtocolError(QStringLiteral("the Reservation & Relay Server refused the registration (status %1)")
                             .arg(status));
        return;
    }
    AmbRegisterEndptResult result;
    result.setEndptArxEntry(entry);
    // The result lives on the stack, so a directly connected receiver must copy what it wants to
    // keep.
    emit decoded(result);
    setComplete();
}

AmbRegisterEndptRequest::AmbRegisterEndptRequest(QObject *parent)
    : AmbEndptRequest(parent), m_future(new AmbRegisterEndptResultFuture(this))
{
}

quint32 AmbRegisterEndptRequest::controlWord() const
{
    return AmbControl::CTL_REPOS_REG_REQ;
}

QByteArray AmbRegisterEndptRequest::toByteArray() const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    EndptRecord::writeName(out, bindingTag());
    writeTypeAndPrivateAddresses(out);
    EndptRecord::writeZeros(out, EndptRecord::ReservedSize);
    return payload;
}
