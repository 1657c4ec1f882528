#pragma once

#include "ambstatrequest.h"
#include "protocolcommand.h"

// Reads one flow's counters (control word 0x21). `stats` holds the last record
// decoded; a time-out or failure leaves the previous one in place.
class ReadStatCommand : public ProtocolCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 flowNum READ flowNum WRITE setFlowNum)
    Q_PROPERTY(AmbStat stats READ stats)

public:
    explicit ReadStatCommand(QObject *parent = nullptr);

    quint32 flowNum() const { return m_request->flowNum(); }
    // Taken only while the command is Ready.
    void setFlowNum(quint32 flowNum);
    AmbStat stats() const { return m_stats; }

protected:
    AmbRequest *prepareRequest() override { return m_request; }

private slots:
    void decoded(const AmbStat &result);

private:
    AmbStatRequest *m_request;
    AmbStat m_stats;
};
