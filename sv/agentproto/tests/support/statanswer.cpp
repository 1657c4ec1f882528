/*
 * Builds statistics answers for a scripted agent: values are placed by their offset in the whole
 * answer, then wrapped in a header that repeats the request's transaction and flow numbers.
 */
#include "statanswer.h"

#include "agentproto/ambcontrolwords.h"
#include "scriptedpeer.h"

#include <QtEndian>

namespace StatAnswer {

QByteArray payload(quint32 bindingCapabilities)
{
    QByteArray bytes(PayloadSize, '\0');
    putWord(bytes, HeaderSize, bindingCapabilities);
    return bytes;
}

void putWord(QByteArray &payload, int answerOffset, quint32 value)
{
    // Answer offset 44 is payload byte 0.
    qToBigEndian(value, payload.data() + answerOffset - HeaderSize);
}

void putValue(QByteArray &payload, int answerOffset, quint64 value)
{
    qToBigEndian(value, payload.data() + answerOffset - HeaderSize);
}

QByteArray to(const AmbMessage &request, const QByteArray &payload, quint32 versionField)
{
    AmbMessage answer = Answer::to(request, AmbControl::CTL_STAT_RESP);
    answer.setFlowNum(request.flowNum());
    answer.setVersionField(versionField);
    answer.setPayload(payload);
    // A full payload gives 44 + 668 + 12 = 724 bytes.
    return answer.toDatagram().left(HeaderSize + payload.size() + TrailerSize);
}

} // namespace StatAnswer
