/*
 * Waits until the EthernetMacAddress value is there, then has the WiFi device create a server
 * endpoint from the Ethernet side's MAC and IP address and moves on to creating traffic. Control
 * runs from enter() through initializeParams() and createEndpoints() to checkCreated(); a missing
 * address or a failed reply goes to stop() and so to the clean-up state.
 */
#include "wifiendpointstate.h"

#include "econames.h"
#include "wificleanupstate.h"
#include "wificreatetrafficstate.h"

WiFiEndpointState::WiFiEndpointState(State *from) : State(QStringLiteral("WiFiEndpointState"), from) {}

void WiFiEndpointState::enter()
{
    waitFor(QStringLiteral("EthernetMacAddress"), &WiFiEndpointState::initializeParams);
}

void WiFiEndpointState::initializeParams()
{
    stopWaitingFor(QStringLiteral("EthernetMacAddress"));
    notify(QStringLiteral("Ecosystem Traffic: creating Ethernet endpoints..."));
    m_ethernetIpAddress = ecoUnquoted(value(QStringLiteral("EthernetIPAddress")).toString());
    m_ethernetMacAddress = ecoUnquoted(value(QStringLiteral("EthernetMacAddress")).toString());
    if (m_ethernetIpAddress.isEmpty() || m_ethernetMacAddress.isEmpty()) {
        stop();
        return;
    }
    createEndpoints();
}

void WiFiEndpointState::createEndpoints()
{
    sendCommand(
        TlxRequest(QStringLiteral("createEndpoint"), {QStringLiteral("ethEndpointServer"), QStringLiteral("server"),
                                                      m_ethernetMacAddress, m_ethernetIpAddress}),
        &WiFiEndpointState::checkCreated);
}

void WiFiEndpointState::checkCreated()
{
    if (!replyOk()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to create Ethernet endpoint server for device ") +
               deviceAlias());
        stop();
        return;
    }
    // Set only after a good reply, so the name is not published for an endpoint that was not
    // created.
    setValue(QStringLiteral("EthEndpointServerName"), QStringLiteral("ethEndpointServer"));
    moveTo(new WiFiCreateTrafficState(this));
}

void WiFiEndpointState::stop()
{
    moveTo(new WiFiCleanUpState(this));
}
