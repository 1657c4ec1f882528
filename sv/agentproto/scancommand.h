#pragma once

#include "command.h"
#include "hasprotocol.h"
#include "scanrequestcommand.h"
#include "scanresponsecommand.h"

#include <QTimer>

// A WiFi scan on one agent interface: the scan request, a 6000 ms wait, then
// every page of the scan list. The results are fetched even when the scan
// request failed, and the scan ends Complete whatever its sub-commands did:
// their status texts come through update(QString), and bssidEntries holds
// what was collected. An abort stops the wait and the running sub-command.
class ScanCommand : public Command, public HasProtocol
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(BssidEntryValues bssidEntries READ bssidEntries)

public:
    static constexpr int ResponseDelay = 6000;

    explicit ScanCommand(QObject *parent = nullptr);

    // The interface index (the cycle number of Command::setIndex(int) is
    // another thing); taken only while Ready.
    quint32 index() const { return m_request->index(); }
    void setIndex(quint32 index);
    BssidEntryValues bssidEntries() const { return m_response->bssidEntries(); }

    // Handed to both sub-commands; taken only while Ready.
    AmbProtocol *protocol() const override { return m_request->protocol(); }
    void setProtocol(AmbProtocol *protocol) override;

    // Tests shorten the waits.
    void setResponseDelay(int msecs) { m_timer.setInterval(msecs); }
    void setRequestTimeouts(int timeout, int interval);

private slots:
    void startResponseDelay();
    void responseFinished();

protected:
    void onReset() override;
    void onExecute() override;
    void onAbort() override;

private:
    ScanRequestCommand *m_request;
    ScanResponseCommand *m_response;
    QTimer m_timer;
};
