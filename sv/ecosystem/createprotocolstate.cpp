/*
 * Opens a separate console to the device, reusing the peer address and port of the connection it
 * already has, and hands it to an IdentifyState once it is ready. Failures pass through fail() to
 * stop(), which moves to no further state.
 */
#include "createprotocolstate.h"

#include "ecostatemachine.h"
#include "identifystate.h"

#include <QTcpSocket>

CreateProtocolState::CreateProtocolState(EcosystemStateMachine *machine)
    : State(QStringLiteral("CreateProtocolState"), machine)
{
}

void CreateProtocolState::createProtocol()
{
    m_console = new TlxProtocol(machine());
    // Connected before login() so that no outcome of it can be missed.
    connect(m_console, &TlxProtocol::ready, this, &CreateProtocolState::identifyDevice);
    connect(m_console, &TlxProtocol::disconnected, this, &CreateProtocolState::fail);
    connect(m_console, &TlxProtocol::socketError, this, &CreateProtocolState::fail);
    QTcpSocket *deviceSocket = protocol() ? protocol()->socket()->tcpSocket() : nullptr;
    if (!deviceSocket || deviceSocket->state() != QAbstractSocket::ConnectedState) {
        // Failed from the event loop, so that the machine has finished starting.
        QMetaObject::invokeMethod(this, &CreateProtocolState::fail, Qt::QueuedConnection);
        return;
    }
    m_console->login(deviceSocket->peerAddress(), deviceSocket->peerPort(), machine()->objectName());
}

void CreateProtocolState::identifyDevice(const QString &deviceType)
{
    Q_UNUSED(deviceType);
    // The console outlives this state, so its later drop must not reach fail() here.
    m_console->disconnect(this);
    machine()->adoptConsole(m_console);
    auto *next = new IdentifyState(this);
    next->setProtocol(m_console);
    moveTo(next);
}

void CreateProtocolState::fail()
{
    // A queued call or a second error signal can arrive after the state was left.
    if (!isCurrent())
        return;
    notify(QStringLiteral("Ecosystem Traffic: failed to connect to device ") + deviceAlias());
    stop();
}

void CreateProtocolState::stop()
{
    if (m_console)
        m_console->disconnect(this);
    moveTo(nullptr);
}
