/*
 * Fetches a scan list with one reused request: each decoded page is appended to the collected
 * entries, and finishRequest() then either completes the command or moves the page window on and
 * sends again. onReset() clears both the window and the entries, which a new collection needs to
 * begin at the first page.
 */
#include "scanresponsecommand.h"

#include "base/trace.h"

static int traceLevel = 1;

static constexpr quint32 PageSize = AmbScanResultFuture::PageSize;

ScanResponseCommand::ScanResponseCommand(QObject *parent)
    : ProtocolCommand(parent), m_request(new AmbScanResultRequest(this))
{
    connect(m_request->concreteFuture(), &AmbScanResultFuture::decoded, this, &ScanResponseCommand::finishRequest);
    bindFutureFailures(m_request);
}

void ScanResponseCommand::setProtocol(AmbProtocol *protocol)
{
    if (!isReady()) {
        SV_TRACE_WARNING << objectName() << "ScanResponseCommand::setProtocol" << "not ready";
        return;
    }
    ProtocolCommand::setProtocol(protocol);
}

void ScanResponseCommand::onReset()
{
    m_pageStart = 0;
    m_entries.clear();
}

AmbRequest *ScanResponseCommand::prepareRequest()
{
    m_request->setStartIndex(m_pageStart);
    // The end index is inclusive: with eight entries a page, start 8 asks for 8 to 15.
    m_request->setEndIndex(m_pageStart + PageSize - 1);
    return m_request;
}

QString ScanResponseCommand::missingProtocolStatus() const
{
    return QStringLiteral("protocol not set");
}

void ScanResponseCommand::finishRequest(const AmbScanResult &result)
{
    if (!isActive())
        return;
    const BssidEntryValues page = result.bssidEntries();
    m_entries += page;

    const quint64 total = result.totalEntries();
    // With a total of 20 the starts are 0, 8 and 16, and 24 ends the run. The 64-bit sum cannot
    // wrap to a low start.
    const quint64 nextStart = quint64(m_pageStart) + PageSize;
    if (page.isEmpty() || quint64(m_entries.size()) >= total || nextStart >= total) {
        setComplete();
        return;
    }
    if (m_entries.size() >= MaxEntries) {
        SV_TRACE_WARNING << objectName() << "agent reports" << total << "scan entries; keeping" << m_entries.size();
        setComplete();
        return;
    }
    m_pageStart = quint32(nextStart);
    send(prepareRequest());
}
