/*
 * Creates "test_server" on the device, reads back its addresses and publishes them for the pair
 * before moving on to the endpoints. The two commands run one after the other, each sent only when
 * the previous reply was good. A bad reply is reported and then takes the same way out as stop().
 */
#include "ethernetclientstate.h"

#include "destroyprotocolstate.h"
#include "ethernetcleanupstate.h"
#include "ethernetendpointstate.h"

#include "base/trace.h"

static int traceLevel = 1;

EthernetClientState::EthernetClientState(State *from) : State(QStringLiteral("EthernetClientState"), from) {}

void EthernetClientState::createServer()
{
    // From here on the device may hold a server, even when its reply is lost.
    m_serverCreated = true;
    sendCommand(TlxRequest(QStringLiteral("createServer"), {QStringLiteral("test_server"), QStringLiteral("dhcp"),
                                                            QStringLiteral("0.0.0.0"), QStringLiteral("1.1.1.1")}),
                &EthernetClientState::checkCreated);
}

void EthernetClientState::checkCreated()
{
    if (!replyOk()) {
        serverFailure();
        return;
    }
    // The server is created with "dhcp", so its address is not known here and has to be asked for.
    sendCommand(TlxRequest(QStringLiteral("getServerInfo"), {QStringLiteral("test_server")}),
                &EthernetClientState::getServerInfo);
}

void EthernetClientState::getServerInfo()
{
    if (!replyOk()) {
        serverFailure();
        return;
    }
    const QByteArray ip = replyValue("IPAddress");
    const QByteArray mac = replyValue("MACAddress");
    SV_TRACE_DEBUG << objectName() << "EthernetAddress is" << ip;
    setValue(QStringLiteral("EthernetIPAddress"), ip);
    setValue(QStringLiteral("EthernetMacAddress"), mac);
    createTraffic();
}

void EthernetClientState::createTraffic()
{
    moveTo(new EthernetEndpointState(this));
}

void EthernetClientState::serverFailure()
{
    notify(QStringLiteral("Ecosystem Traffic: failed to create server for device ") + deviceAlias());
    // m_serverCreated was set before the first command went out, so both kinds of failure lead to
    // the full clean-up, even when the device refused the server.
    stop();
}

// Once the server was asked for, it is cleaned up with the rest.
void EthernetClientState::stop()
{
    // Written on every stop, so the variable is set even when getServerInfo() was not reached.
    setValue(QStringLiteral("EthernetIPAddress"), QByteArray(""));
    if (m_serverCreated)
        moveTo(new EthernetCleanUpState(this));
    else
        moveTo(new DestroyProtocolState(this));
}
