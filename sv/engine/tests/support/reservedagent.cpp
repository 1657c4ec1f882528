/*
 * Starts an agent process on a free port and reserves it through a Device placed under the given
 * manager. The process must run first, because the device needs its port as service.
 */
#include "reservedagent.h"

#include "engine/client.h"
#include "engine/device.h"

#include <QTest>


ReservedAgent::ReservedAgent(const QString &folder, const QString &name, const QString &address)
    : m_address(address), m_process(folder, name)
{
}

ReservedAgent::~ReservedAgent()
{
    // Runs before the members are destroyed, so the device goes while the process object still
    // exists.
    delete m_device;
}

bool ReservedAgent::start(const QByteArray &radio, QObject *manager, const QString &alias, const QString &profile)
{
    m_process.setRadio(radio);
    if (!m_process.start(AgentProcess::unusedUdpPort(), {QStringLiteral("-i"), m_address}))
        return false;
    m_device = new Device(manager);
    m_device->setAlias(alias);
    m_device->setAddress(m_address);
    m_device->setService(QString::number(m_process.port()));
    m_device->setProfile(profile);
    m_device->reserve();
    // Waiting keeps the event loop running, which the device needs to progress. The Reserved state
    // alone is not enough: the interface with the agent's address must be known too.
    return QTest::qWaitFor([this] { return m_device->state() == Device::Reserved && client(); }, 15000);
}

Client *ReservedAgent::client() const
{
    if (!m_device)
        return nullptr;
    for (Client *candidate : m_device->clients()) {
        if (candidate->ipAddress() == QHostAddress(m_address))
            return candidate;
    }
    return nullptr;
}

void ReservedAgent::kill()
{
    // Only the process ends here; the device stays.
    m_process.kill();
}
