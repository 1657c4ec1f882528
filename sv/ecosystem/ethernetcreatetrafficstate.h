#pragma once

#include "ecopairsetup.h"
#include "state.h"

#include <QHash>
#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>

// Turns the traffic SLAs into flow groups and flows on the Ethernet device: a
// downstream group per downstream or loopback SLA, an upstream acknowledgement
// group per upstream TCP or HTTP SLA, then one flow per connected WiFi client.
class EthernetCreateTrafficState : public State
{
    Q_OBJECT
public:
    explicit EthernetCreateTrafficState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void initializeParams();
    void createFlowGroups();
    void createFlowGroupFromTrafficSla();
    void checkFlowGroupCreated();
    void createFlows();
    void createFlowFromTrafficSla();
    void trafficCreated();

private:
    struct FlowGroup
    {
        EcoTrafficSla sla;
        int connectedCount = 0;
    };

    EcoFlowSpec trafficConfig(const EcoTrafficSla &sla);
    void nextAfterGroup();
    void nextAfterFlow();
    void finish();
    void saveFlowNumbers();

    int m_connectedCount = 0;
    int m_frameSize = 0;
    QString m_groupName;
    QString m_flowName;
    QString m_kind;
    QString m_downstreamOption;
    QString m_upstreamOption;
    QString m_voiceOption;
    QString m_videoOption;
    QStringList m_readyFlowNames;
    QStringList m_flowNames;
    QVariantHash m_flowKinds;
    QStringList m_groupsToFill;
    QStringList m_downstreamGroupNames;
    QStringList m_clientGroupsToDo;
    QStringList m_clientsToDo;
    QVariantHash m_endpoints;
    double m_groupLoad = 0;
    double m_intendedLoad = 0;
    QStringList m_flowGroupOrder;
    QHash<QString, FlowGroup> m_flowGroups;
    QVariantHash m_clientGroupHostTypes;
    QVariantHash m_clientGroupCounts;
    QList<EcoTrafficSla> m_slasToDo;
    EcoTrafficSla m_currentSla;
    QVariantMap m_clientAddresses;
    QVariantHash m_hostTypeClients;
    QVariantHash m_flowDescriptions;
    EcoFlowSpec m_flow;
    bool m_upstream = false;
    QVariantHash m_flowNumbers;
    QVariantHash m_wifiSinkFlowNumbers;
};
