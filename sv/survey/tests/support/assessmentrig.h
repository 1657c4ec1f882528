#pragma once

#include "testsupport/agentprocess.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class Device;
class Manager;
class PacketWriter;

// The agents of a whole assessment on loopback: real agents, each with a simulated
// adapter at a loopback address of its own, reserved through Devices of a Manager,
// every request of theirs copied into one capture file.
class AssessmentRig
{
public:
    explicit AssessmentRig(const QString &folder);
    ~AssessmentRig();

    Manager *manager() const { return m_manager.get(); }
    QString capturePath() const { return m_capturePath; }

    // Starts an agent with the adapter `radio` at `address` and reserves it as a device
    // of the manager; null when it does not come up Reserved with that interface.
    Device *addAgent(const QString &name, const QString &address, const QByteArray &radio, bool stationary,
                     const QString &profile = QStringLiteral("Laptop"));
    AgentProcess *agent(const QString &name) const;
    // A loopback address that no other rig of this process hands out.
    static QString nextAddress();

private:
    QString m_folder;
    QString m_capturePath;
    std::unique_ptr<Manager> m_manager;
    PacketWriter *m_writer = nullptr;
    QList<std::pair<QString, AgentProcess *>> m_agents;
};
