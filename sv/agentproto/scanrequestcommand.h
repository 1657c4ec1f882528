#pragma once

#include "ambscanrequest.h"
#include "protocolcommand.h"

// Makes the agent start a WiFi scan on one interface (control word 0x8A) and
// ends with the agent's acceptance.
class ScanRequestCommand : public ProtocolCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)

public:
    explicit ScanRequestCommand(QObject *parent = nullptr);

    // The interface index (the cycle number of Command::setIndex(int) is another thing).
    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }

protected:
    AmbRequest *prepareRequest() override;

private:
    AmbScanRequest *m_request = nullptr;
    quint32 m_index = 1;
};
