/*
 * Asks an agent for one range of an interface's scan list and turns the answer into an
 * AmbScanResult. The request packs its index and range into its payload and owns the future that
 * handles the answer. The future reads the head, works out how many entries it can take, and
 * passes one reader from entry to entry, so the fields must be read in payload order. The finished
 * result goes out through decoded() before the future is marked complete.
 */
#include "ambscanresultrequest.h"

#include "ambcontrolwords.h"
#include "ambpayloadreader.h"
#include "base/trace.h"
#include "scanentrynames.h"
#include "sixoctetaddress.h"

static int traceLevel = 1;

static constexpr int SsidFieldSize = 32;

static BssidEntry readEntry(AmbPayloadReader &reader)
{
    BssidEntry entry;
    entry.setSsid(reader.fixedText(SsidFieldSize));
    const QByteArray rates = reader.bytes(AmbScanResultFuture::MaxRates);
    const quint32 rateCount = reader.word();
    if (rateCount > quint32(AmbScanResultFuture::MaxRates)) {
        SV_TRACE_WARNING << "scan entry reports" << rateCount << "rates; using" << AmbScanResultFuture::MaxRates;
    }
    // The reported count is cut to the bytes actually read: with 16 rate bytes, a count of 20
    // gives 16 rates and a count of 4 only the first four.
    entry.setSupportedRates(ScanEntryNames::supportedRates(rates.left(int(qMin<quint32>(rateCount, rates.size())))));
    SixOctetAddress bssid;
    bssid.setBytes(reader.bytes(SixOctetAddress::Size));
    entry.setBssid(bssid.toString());
    quint16 capabilityInfo = 0;
    reader.stream() >> capabilityInfo;
    entry.setCapabilities(ScanEntryNames::capabilities(capabilityInfo));
    entry.setRssi(reader.signedWord());
    reader.skip(4);
    entry.setChannel(reader.word());
    entry.setPrivacyEnabled(reader.word() == 1);
    const quint32 mode = reader.word();
    entry.setBssMode(mode == BssidEntry::Infrastructure || mode == BssidEntry::Independent ? BssidEntry::BssMode(mode)
                                                                                            : BssidEntry::Unknown);
    reader.skip(64);
    return entry;
}

AmbScanResultFuture::AmbScanResultFuture(QObject *parent)
    : AmbFuture(parent)
{
    // Runs once, on the first construction; queued connections need the type registered to carry
    // it.
    static const int registered = qRegisterMetaType<AmbScanResult>("AmbScanResult");
    Q_UNUSED(registered)
}

AmbScanResult AmbScanResultFuture::decodeScanResult(const AmbMessage &msg)
{
    AmbPayloadReader reader(msg.payload());
    AmbScanResult result;
    result.setIndex(reader.word());
    result.setTotalEntries(reader.word());
    const quint32 count = reader.word();
    reader.skip(4);

    // A 312-byte payload holds (312 - 16) / 148 = 2 entries, so a reported count of 5 is cut to 2.
    // A payload shorter than the head gives 0, and no entry is read.
    const int held = qMax(0, int(msg.payloadLength()) - HeadSize) / EntrySize;
    const quint32 usable = qMin<quint32>(count, quint32(qMin(held, PageSize)));
    if (usable < count) {
        SV_TRACE_WARNING << "scan page reports" << count << "entries but holds" << usable;
    }
    BssidEntryValues entries;
    for (quint32 i = 0; i < usable; ++i)
        entries << readEntry(reader);
    result.setBssidEntries(entries);
    return result;
}

void AmbScanResultFuture::doDecodeMessage(const AmbMessage &msg)
{
    emit decoded(decodeScanResult(msg));
    setComplete();
}

AmbScanResultRequest::AmbScanResultRequest(QObject *parent)
    : AmbIndexRequest(parent), m_future(new AmbScanResultFuture(this))
{
}

quint32 AmbScanResultRequest::controlWord() const
{
    return AmbControl::CTL_SCAN_RESULTS_REQ;
}

QByteArray AmbScanResultRequest::toByteArray() const
{
    return wordsPayload({index(), m_startIndex, m_endIndex});
}
