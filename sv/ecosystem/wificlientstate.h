#pragma once

#include "state.h"

#include <QStringList>
#include <QTimer>
#include <QVariantHash>

// Creates the emulated clients on the WiFi device (one client group per host type,
// on the network of the device's own system client), associates them one at a
// time, lists them and publishes their names, addresses and groups.
class WiFiClientState : public State
{
    Q_OBJECT
public:
    explicit WiFiClientState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void getClientInfo();
    void createClientGroup();
    void checkCreated();
    void onTimeout();
    void listClients();
    void startSleep();
    void associateClients();
    void doAssociateClient();
    void checkClientState();
    void verifyIfConnected();
    void provideWiFiAddresses();
    void startTraffic();

private:
    struct GroupRequest
    {
        QString group;
        QStringList arguments;
    };
    void requestNextGroup();
    void reportProgress();

    QString m_currentClient;
    QStringList m_clientNames;
    int m_nextIndex = 0;
    int m_targetCount = 0;
    int m_connectedCount = 0;
    int m_reportedCount = 0;
    QVariantHash m_hostTypeCounts;
    QVariantHash m_hostTypePowers;
    QVariantHash m_hostTypeConnectedClients;
    QVariantHash m_groupHostTypes;
    QVariantHash m_groupConnectedCounts;
    QTimer m_associationTimer;
    QList<GroupRequest> m_groupsToRequest;
    QStringList m_secrets;
};
