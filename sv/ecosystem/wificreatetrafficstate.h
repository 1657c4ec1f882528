#pragma once

#include "ecopairsetup.h"
#include "state.h"

#include <QStringList>
#include <QVariantHash>

// Once the Ethernet side listens, creates the WiFi device's flow groups: an
// upstream group per upstream or loopback SLA (one flow per client, a block of
// flow numbers each) and a downstream acknowledgement group per downstream TCP or
// HTTP SLA.
class WiFiCreateTrafficState : public State
{
    Q_OBJECT
public:
    explicit WiFiCreateTrafficState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void initializeParams();
    void createFlowGroups();
    void createFlowGroupFromTrafficSla();
    void trafficCreated();

private:
    EcoFlowSpec trafficConfig(const EcoTrafficSla &sla);
    void finish();
    void saveFlowNumbers();

    QString m_ethernetAddress;
    double m_groupLoad = 0;
    double m_intendedLoad = 0;
    QString m_clientGroup;
    QStringList m_clientGroupsToDo;
    QString m_flowGroupName;
    QStringList m_flowGroupNames;
    QStringList m_flowNames;
    int m_clientCount = 0;
    int m_connectedCount = 0;
    QVariantHash m_clientGroupHostTypes;
    QList<EcoTrafficSla> m_slasToDo;
    QString m_endpointServerName;
    QVariantHash m_flowDescriptions;
    QVariantHash m_hostTypeClientCounts;
    QVariantHash m_hostTypeConnectedClients;
    bool m_acknowledgement = false;
    QVariantHash m_flowNumbers;
    QVariantHash m_ethSinkFlowNumbers;
};
