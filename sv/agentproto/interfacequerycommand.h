#pragma once

#include "protocolcommand.h"

// A query about one of the agent's interfaces. The request is created at the
// first execution and reused; the decoded record stays until the next answer.
class InterfaceQueryCommand : public ProtocolCommand
{
    Q_OBJECT

public:
    explicit InterfaceQueryCommand(QObject *parent = nullptr);

    quint32 interfaceIndex() const { return m_interfaceIndex; }
    // Taken by the next execution, whatever the state.
    void setInterfaceIndex(quint32 index) { m_interfaceIndex = index; }

private:
    quint32 m_interfaceIndex = 1;
};
