#pragma once

#include "testsupport/agentprocess.h"

#include <QHostAddress>
#include <QString>

class Client;
class Device;
class QObject;

// A real agent bound to one loopback address, with a simulated adapter of its own,
// and its Device reserved: what a survey task works on.
class ReservedAgent
{
public:
    ReservedAgent(const QString &folder, const QString &name, const QString &address);
    ~ReservedAgent();

    AgentProcess &process() { return m_process; }
    QString address() const { return m_address; }
    Device *device() const { return m_device; }

    // Starts the agent with `radio` and reserves it through a Device (child of
    // `manager`, with this alias and profile); true once it is Reserved and holds the
    // interface with the agent's address.
    bool start(const QByteArray &radio, QObject *manager, const QString &alias, const QString &profile);
    // The interface whose IPv4 address is the agent's address; null when absent.
    Client *client() const;
    // Ends the agent at once, as a crash or a power loss would.
    void kill();

private:
    QString m_address;
    AgentProcess m_process;
    Device *m_device = nullptr;
};
