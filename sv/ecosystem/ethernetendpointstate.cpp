/*
 * Registers one client endpoint on the Ethernet device for each WiFi client that has an IP
 * address, so that flows can name it. It starts once the WiFi machine has reported on its clients,
 * and then alternates between createEndpoints() and checkCreated(), one command at a time, until
 * m_clients is empty.
 */
#include "ethernetendpointstate.h"

#include "econames.h"
#include "ethernetcleanupstate.h"
#include "ethernetcreatetrafficstate.h"

EthernetEndpointState::EthernetEndpointState(State *from) : State(QStringLiteral("EthernetEndpointState"), from) {}

void EthernetEndpointState::enter()
{
    waitFor(QStringLiteral("WiFiClientStateOk"), &EthernetEndpointState::initializeParams);
}

void EthernetEndpointState::initializeParams()
{
    stopWaitingFor(QStringLiteral("WiFiClientStateOk"));
    m_ipAddresses = value(QStringLiteral("WiFiClientNameIPAddressMap")).toMap();
    m_macAddresses = value(QStringLiteral("WiFiClientNameMACAddressMap")).toMap();
    // With no addresses there is nothing to send traffic to, so the state goes straight to the
    // clean-up.
    if (m_ipAddresses.isEmpty() || m_macAddresses.isEmpty()) {
        stop();
        return;
    }
    notify(QStringLiteral("Ecosystem Traffic: creating WiFi endpoints..."));
    m_clients = m_ipAddresses.keys(); // a QVariantMap is ordered by key
    createEndpoints();
}

void EthernetEndpointState::createEndpoints()
{
    if (m_clients.isEmpty()) {
        finish();
        return;
    }
    const QString client = m_clients.takeFirst();
    const QString mac = ecoUnquoted(m_macAddresses.take(client).toString());
    const QString ip = ecoUnquoted(m_ipAddresses.take(client).toString());
    const QString endpoint = QStringLiteral("wifiEndpointClient_") + client;
    // Entered before the reply is known; this does no harm, because a failure stops the state
    // without publishing the hash.
    m_endpoints.insert(client, endpoint);
    sendCommand(TlxRequest(QStringLiteral("createEndpoint"), {endpoint, QStringLiteral("client"), mac, ip}),
                &EthernetEndpointState::checkCreated);
}

void EthernetEndpointState::checkCreated()
{
    // Unlike a failed flow, a single failed endpoint ends the setup.
    if (!replyOk()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to create WiFi endpoint server for device ") + deviceAlias());
        stop();
        return;
    }
    createEndpoints();
}

void EthernetEndpointState::finish()
{
    // Published only when all endpoints exist; EthernetCreateTrafficState waits for this variable
    // and takes its stream targets from it.
    setValue(QStringLiteral("WiFiClientNameEndpointHash"), m_endpoints);
    moveTo(new EthernetCreateTrafficState(this));
}

void EthernetEndpointState::stop()
{
    moveTo(new EthernetCleanUpState(this));
}
