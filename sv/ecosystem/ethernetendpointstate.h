#pragma once

#include "state.h"

#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>

// Creates one endpoint on the Ethernet device for every emulated WiFi client.
class EthernetEndpointState : public State
{
    Q_OBJECT
public:
    explicit EthernetEndpointState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void initializeParams();
    void createEndpoints();
    void checkCreated();

private:
    void finish();

    QVariantMap m_ipAddresses;
    QVariantMap m_macAddresses;
    QStringList m_clients;
    QVariantHash m_endpoints;
};
