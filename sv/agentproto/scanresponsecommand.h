#pragma once

#include "ambscanresultrequest.h"
#include "protocolcommand.h"

// Collects an interface's scan list page by page (control word 0x23, eight
// entries a page). It stops when it holds the agent's total, on an empty
// page, when the next page would start at or beyond the total, or at
// MaxEntries; a refused or lost page ends it in Error or Timeout with the
// entries collected so far.
class ScanResponseCommand : public ProtocolCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(BssidEntryValues bssidEntries READ bssidEntries)

public:
    // Far above any scan list an agent holds; a bound on what a broken or
    // hostile agent can make us collect.
    static constexpr int MaxEntries = 1024;

    explicit ScanResponseCommand(QObject *parent = nullptr);

    // The interface index (the cycle number of Command::setIndex(int) is another thing).
    quint32 index() const { return m_request->index(); }
    void setIndex(quint32 index) { m_request->setIndex(index); }
    BssidEntryValues bssidEntries() const { return m_entries; }

    // Accepted only while Ready.
    void setProtocol(AmbProtocol *protocol) override;

private slots:
    void finishRequest(const AmbScanResult &result);

protected:
    void onReset() override;
    AmbRequest *prepareRequest() override;
    QString missingProtocolStatus() const override;

private:
    AmbScanResultRequest *m_request;
    quint32 m_pageStart = 0;
    BssidEntryValues m_entries;
};
