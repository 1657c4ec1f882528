/*
 * Starts agent processes and reserves a device for each under one manager, with a single packet
 * writer shared by the devices. An agent is recorded before it is started, so lookup by name and
 * teardown also cover one that failed to come up. The manager has to exist before the writer and
 * the devices, because it is their parent.
 */
#include "assessmentrig.h"

#include "agentproto/packetwriter.h"
#include "engine/client.h"
#include "engine/device.h"
#include "engine/manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTest>

AssessmentRig::AssessmentRig(const QString &folder)
    : m_folder(folder), m_capturePath(QDir(folder).filePath(QStringLiteral("agents.cap")))
{
    // The manager's own capture goes beside ours.
    qputenv("SV_AGENTS", QDir(folder).filePath(QStringLiteral("manager.cap")).toLocal8Bit());
    m_manager = std::make_unique<Manager>();
    m_writer = new PacketWriter(m_capturePath, m_manager.get());
}

AssessmentRig::~AssessmentRig()
{
    // Devices go first, while manager, writer and agents still exist; the writer then goes with
    // its parent, the manager.
    qDeleteAll(m_manager->findChildren<Device *>());
    m_manager.reset();
    for (auto &agent : m_agents)
        delete agent.second;
}

QString AssessmentRig::nextAddress()
{
    static int next = 1;
    // The process id picks the second octet, 20 to 219, so programs running at once usually
    // differ: id 4321 gives 141.
    const int block = 20 + int(QCoreApplication::applicationPid() % 200);
    const int n = next++;
    // The first call gives 40.2 as the last two octets, the 200th gives 41.1.
    return QStringLiteral("127.%1.%2.%3").arg(block).arg(40 + n / 200).arg(n % 200 + 1);
}

Device *AssessmentRig::addAgent(const QString &name, const QString &address, const QByteArray &radio,
                                bool stationary, const QString &profile)
{
    auto *process = new AgentProcess(m_folder, name);
    m_agents.append({name, process});
    process->setRadio(radio);
    if (!process->start(AgentProcess::unusedUdpPort(), {QStringLiteral("-i"), address}))
        return nullptr;
    auto *device = new Device(m_manager.get());
    device->setAlias(name);
    device->setAddress(address);
    device->setService(QString::number(process->port()));
    device->setProfile(profile);
    device->setRole(stationary ? Device::Stationary : Device::Survey);
    device->setPacketWriter(m_writer);
    device->reserve();
    // Reserved alone is not enough: the interface at the address must be listed too. After a
    // timeout the device stays with the manager until teardown.
    const bool reserved = QTest::qWaitFor(
        [&] {
            if (device->state() != Device::Reserved)
                return false;
            for (Client *client : device->clients())
                if (client->ipAddress() == QHostAddress(address))
                    return true;
            return false;
        },
        15000);
    return reserved ? device : nullptr;
}

AgentProcess *AssessmentRig::agent(const QString &name) const
{
    for (const auto &agent : m_agents)
        if (agent.first == name)
            return agent.second;
    return nullptr;
}
