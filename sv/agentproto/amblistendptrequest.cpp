/*
 * Builds the query for one page of the endpoint list and decodes its answer. The request writes
 * its two indexes as big-endian words followed by zeros. The future it created reads the total,
 * the record count and then the records from the answer, emits the result and only then marks
 * itself complete. The count in the answer is a claim that is checked against the bytes that
 * arrived.
 */
#include "amblistendptrequest.h"

#include "ambcontrolwords.h"
#include "ambpayloadreader.h"
#include "base/trace.h"
#include "endptrecord.h"

#include <QDataStream>

static int traceLevel = 1;

// The total and the count, two 32-bit words, stand before the first record.
static constexpr int ListHeaderSize = 8;

AmbListEndptResult::AmbListEndptResult(QObject *parent)
    : QObject(parent)
{
}

AmbListEndptResult::AmbListEndptResult(const AmbListEndptResult &other)
    : QObject(nullptr), m_totalEntries(other.m_totalEntries), m_entries(other.m_entries)
{
}

// Only the values are taken over; parent, object name and connections of the target stay as they
// are.
AmbListEndptResult &AmbListEndptResult::operator=(const AmbListEndptResult &other)
{
    m_totalEntries = other.m_totalEntries;
    m_entries = other.m_entries;
    return *this;
}

AmbListEndptResultFuture::AmbListEndptResultFuture(QObject *parent)
    : AmbFuture(parent)
{
    static const int registered = qRegisterMetaType<AmbListEndptResult>("AmbListEndptResult");
    Q_UNUSED(registered)
}

void AmbListEndptResultFuture::doDecodeMessage(const AmbMessage &msg)
{
    AmbPayloadReader in(msg.payload());
    AmbListEndptResult result;
    result.setTotalEntries(in.word());
    const quint32 count = in.word();
    SV_TRACE_DEBUG << "AmbListEndptResultFuture::doDecodeMessage" << ":ARX!!!!!!List agent total entrties "
                   << result.totalEntries() << "num entries " << count;

    // Only whole records that arrived are read, and never more than a page holds.
    const int received = qMax(0, msg.payload().size() - ListHeaderSize) / EndptRecord::RecordSize;
    // The smallest of three limits wins: a count of 5 with bytes for 2 records reads 2, and a
    // count of 5 with bytes for 5 stops at MaxRecords, 3. Both cases are traced as a warning.
    const quint32 usable = qMin(qMin(count, MaxRecords), quint32(received));
    if (usable != count) {
        SV_TRACE_WARNING << "AmbListEndptResultFuture::doDecodeMessage" << "list answer claims" << count
                         << "records;" << usable << "readable";
    }
    EndptArxEntryValues entries;
    for (quint32 i = 0; i < usable; ++i) {
        entries.append(EndptRecord::readRecord(in));
        SV_TRACE_DEBUG << "AmbListEndptResultFuture::doDecodeMessage" << ":ARX!!!!!!Private count "
                       << entries.last().privateAddrPorts().size();
    }
    result.setEndptArxEntries(entries);
    emit decoded(result);
    setComplete();
}

AmbListEndptRequest::AmbListEndptRequest(QObject *parent)
    : AmbRequest(parent), m_future(new AmbListEndptResultFuture(this))
{
}

quint32 AmbListEndptRequest::controlWord() const
{
    return AmbControl::CTL_REPOS_LIST_REQ;
}

QByteArray AmbListEndptRequest::toByteArray() const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << m_startIndex << m_endIndex;
    EndptRecord::writeZeros(out, EndptRecord::ReservedSize);
    return payload;
}
