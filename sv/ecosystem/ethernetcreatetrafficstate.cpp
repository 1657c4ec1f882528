/*
 * Builds the traffic in two passes: first the flow groups, then the flows that fill them. Each
 * step sends one command and returns; the handler of its reply starts the next step, so the lists
 * of remaining work hold the position between replies. The first pass goes from client groups to
 * the SLAs of their host type, and m_flowGroupOrder carries the resulting names into the second,
 * which makes a flow for each client of that host type. finish() publishes names, kinds and flow
 * numbers for the states that follow; stop() saves the numbers before the clean-up.
 */
#include "ethernetcreatetrafficstate.h"

#include "ecoload.h"
#include "econames.h"
#include "ecostatemachine.h"
#include "ethernetcheckserverstate.h"
#include "ethernetcleanupstate.h"

#include <algorithm>

EthernetCreateTrafficState::EthernetCreateTrafficState(State *from)
    : State(QStringLiteral("EthernetCreateTrafficState"), from)
{
}

void EthernetCreateTrafficState::enter()
{
    waitFor(QStringLiteral("WiFiClientNameEndpointHash"), &EthernetCreateTrafficState::initializeParams);
}

// The iteration order of a QHash is arbitrary and may differ between runs; sorting makes the
// groups come up in a stable order.
static QStringList sortedKeys(const QVariantHash &hash)
{
    QStringList keys = hash.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

void EthernetCreateTrafficState::initializeParams()
{
    stopWaitingFor(QStringLiteral("WiFiClientNameEndpointHash"));
    m_flowNumbers = value(machine()->flowNumberVariable()).toHash();
    m_intendedLoad = 0;
    // The variable may be set and still be false, so its value is checked before anything is
    // created.
    if (!value(QStringLiteral("WiFiClientStateOk")).toBool()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to create flow groups for device ") + deviceAlias());
        stop();
        return;
    }
    notify(QStringLiteral("Ecosystem Traffic: creating downstream traffic for device ") + deviceAlias() +
           QStringLiteral("..."));
    m_clientGroupHostTypes = value(QStringLiteral("WiFiClientGroupNameHostTypeHash")).toHash();
    m_clientGroupCounts = value(QStringLiteral("WiFiClientGroupNameConnectedCountHash")).toHash();
    m_hostTypeClients = value(QStringLiteral("HostTypeConnectedClientNameHash")).toHash();
    m_clientAddresses = value(QStringLiteral("WiFiClientNameIPAddressMap")).toMap();
    m_endpoints = value(QStringLiteral("WiFiClientNameEndpointHash")).toHash();
    m_clientGroupsToDo = sortedKeys(m_clientGroupHostTypes);
    createFlowGroups();
}

// Finds the next client group with connected clients and starts on its SLAs; groups without
// clients are passed over. It is entered again each time the SLAs of a group are used up, and when
// no group is left it begins the second pass.
void EthernetCreateTrafficState::createFlowGroups()
{
    while (!m_clientGroupsToDo.isEmpty()) {
        const QString group = m_clientGroupsToDo.takeFirst();
        const QString hostType = m_clientGroupHostTypes.value(group).toString();
        m_slasToDo = setup().trafficSlasForHostType(hostType);
        m_connectedCount = m_clientGroupCounts.value(group).toInt();
        if (m_connectedCount > 0) {
            createFlowGroupFromTrafficSla();
            return;
        }
    }
    m_groupsToFill = m_flowGroupOrder;
    createFlows();
}

// Every protocol other than "TCP" and "HTTP" is treated as UDP.
static QString kindOf(const QString &protocol)
{
    if (protocol == QLatin1String("TCP"))
        return QStringLiteral("RawTCP");
    if (protocol == QLatin1String("HTTP"))
        return QStringLiteral("HTTP");
    return QStringLiteral("UDP");
}

// Added to the payload size to get the frame size: a payload of 1000 gives 1046 for UDP and 1058
// for TCP or HTTP.
static int frameOverhead(const QString &kind)
{
    return kind == QLatin1String("UDP") ? 46 : 58;
}

// Loopback counts as downstream. Callers test this first, so a direction that contains both
// "Downstream" and "Upstream" is handled as downstream.
static bool isDownstreamSide(const QString &direction)
{
    return direction.contains(QLatin1String("Downstream")) || direction.contains(QLatin1String("Loopback"));
}

// Sends at most one createFlowGroup and returns. SLAs that take no part, and upstream UDP ones,
// are skipped in the loop without a command; when none is left, control goes back to
// createFlowGroups().
void EthernetCreateTrafficState::createFlowGroupFromTrafficSla()
{
    while (!m_slasToDo.isEmpty()) {
        const EcoTrafficSla sla = m_slasToDo.takeFirst();
        if (!sla.takesPart())
            continue;
        m_flow = trafficConfig(sla);
        m_kind = kindOf(sla.protocol);
        m_frameSize = m_flow.payloadSize + frameOverhead(m_kind);
        const QString stem = ecoWordOnly(sla.hostType) + QLatin1Char('_') + ecoWordOnly(deviceAlias());
        const QString tail = sla.protocol + QLatin1Char('_') + sla.application;
        if (isDownstreamSide(sla.direction)) {
            m_upstream = false;
            m_groupName = stem + QStringLiteral("_downstream_") + tail;
            // The load covers all connected clients of the group. The size is held at 0 or above
            // before the cast, since -1 would turn into 18446744073709551615.
            m_groupLoad = ecoFlowLoad(quint64(m_connectedCount), m_flow.packetRate, quint64(qMax(m_frameSize, 0)));
        } else if (sla.direction.contains(QLatin1String("Upstream")) && m_kind != QLatin1String("UDP")) {
            m_upstream = true;
            m_groupName = stem + QStringLiteral("_upstreamACK_") + tail;
            // Acknowledgement groups add nothing to the intended load that is reported at the end.
            m_groupLoad = 0;
        } else {
            continue;
        }
        // A name can come up twice, for example when two client groups share a host type. It is
        // queued once, because the second pass takes the clients by host type, and queueing it
        // twice would give every client a second flow.
        if (!m_flowGroups.contains(m_groupName))
            m_flowGroupOrder << m_groupName;
        m_flowGroups.insert(m_groupName, FlowGroup{sla, m_connectedCount});
        sendCommand(TlxRequest(QStringLiteral("createFlowGroup"),
                               {m_groupName, m_kind, QStringLiteral("0"), QStringLiteral("None"),
                                QStringLiteral("None"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                QStringLiteral("srcPort=0 dstPort=0")}),
                    &EthernetCreateTrafficState::checkFlowGroupCreated);
        return;
    }
    createFlowGroups();
}

// The load is added only after a good reply. A refused group is reported but stays in
// m_flowGroupOrder, so the second pass still tries its flows.
void EthernetCreateTrafficState::checkFlowGroupCreated()
{
    if (replyOk()) {
        m_intendedLoad += m_groupLoad;
        if (!m_upstream && !m_downstreamGroupNames.contains(m_groupName))
            m_downstreamGroupNames << m_groupName;
    } else {
        notify(QStringLiteral("Ecosystem Traffic: failed to create flow group ") + m_groupName);
    }
    nextAfterGroup();
}

void EthernetCreateTrafficState::nextAfterGroup()
{
    if (!m_slasToDo.isEmpty())
        createFlowGroupFromTrafficSla();
    else
        createFlowGroups();
}

// Sets up the values shared by all flows of the next group, then starts on its clients. The flow
// data is worked out again from the SLA, because m_flow, m_kind and m_frameSize still hold those
// of the last group handled.
void EthernetCreateTrafficState::createFlows()
{
    while (!m_groupsToFill.isEmpty()) {
        m_groupName = m_groupsToFill.takeFirst();
        m_currentSla = m_flowGroups.value(m_groupName).sla;
        m_clientsToDo = m_hostTypeClients.value(m_currentSla.hostType).toStringList();
        if (m_clientsToDo.isEmpty())
            continue;
        m_flow = trafficConfig(m_currentSla);
        m_kind = kindOf(m_currentSla.protocol);
        m_frameSize = m_flow.payloadSize + frameOverhead(m_kind);
        // Cleared for each group, or a video group following a voice group would carry both sets
        // of options. Options that do not apply are still passed to createFlow, as empty strings.
        m_upstreamOption.clear();
        m_downstreamOption.clear();
        m_voiceOption.clear();
        m_videoOption.clear();
        if (m_kind == QLatin1String("RawTCP")) {
            m_upstreamOption = QStringLiteral("dataflow=upload");
            m_downstreamOption = QStringLiteral("dataflow=download");
        } else if (m_kind == QLatin1String("HTTP")) {
            m_upstreamOption = QStringLiteral("transaction=post");
            m_downstreamOption = QStringLiteral("transaction=get");
        } else if (m_currentSla.application == QLatin1String("Voice")) {
            // Only UDP groups get this far. In both option sets the DSCP is eight times the
            // priority: 7 * 8 = 56 for voice and 5 * 8 = 40 for video.
            m_voiceOption = QStringLiteral("userPriority=7 dscpMode=on dscp=56 cbrMode=on");
        } else if (m_currentSla.application == QLatin1String("Video")) {
            m_videoOption = QStringLiteral("userPriority=5 dscpMode=on dscp=40 cbrMode=on");
        }
        createFlowFromTrafficSla();
        return;
    }
    finish();
}

// Creates the flow of one client per call; trafficCreated() brings control back for the next one.
void EthernetCreateTrafficState::createFlowFromTrafficSla()
{
    while (!m_clientsToDo.isEmpty()) {
        const QString client = m_clientsToDo.takeFirst();
        const QString address = m_clientAddresses.value(client).toString();
        const int number = machine()->allocateFlowNumbers(1);
        // Without a number the flow can't be named, so this client is skipped and the next one
        // tried.
        if (number <= 0) {
            notify(QStringLiteral("Ecosystem Traffic: no free flow number for a flow of group ") + m_groupName);
            continue;
        }
        // Recorded before the command is sent, so that a stop while the reply is outstanding still
        // saves the number.
        m_flowNumbers.insert(QString::number(number), 1);
        m_flowName = m_groupName + ecoFlowSuffix(quint32(number));
        const bool stream = m_kind != QLatin1String("UDP");
        // TCP and HTTP flows address the client by the endpoint made in EthernetEndpointState, UDP
        // flows by its plain IP address without quotes.
        const QString target = stream ? m_endpoints.value(client).toString() : ecoUnquoted(address);
        const QString rate = QString::number(m_flow.packetRate);
        const QString group = QStringLiteral("flowGroupName=") + m_groupName;
        QStringList arguments;
        if (isDownstreamSide(m_currentSla.direction)) {
            // Downstream UDP flows are also listed apart, for "WiFiSinkFlowNumberHash"; stream
            // flows are not.
            if (!stream)
                m_wifiSinkFlowNumbers.insert(QString::number(number), 1);
            arguments = QStringList{m_flowName,
                                    m_kind,
                                    QStringLiteral("test_server"),
                                    target,
                                    QString::number(m_frameSize),
                                    QStringLiteral("4294967295"),
                                    rate,
                                    QStringLiteral("srcPort=") + QString::number(m_flow.serverPort),
                                    QStringLiteral("dstPort=") + QString::number(m_flow.clientPort),
                                    group,
                                    m_downstreamOption,
                                    m_voiceOption,
                                    m_videoOption};
            // EthernetCheckTrafficState later waits for these flows to become ready.
            m_readyFlowNames << m_flowName;
        } else {
            // Source and target swap places here, and the ports with them. Only TCP and HTTP reach
            // this branch, since upstream UDP got no group, so the target is an endpoint name. The
            // frame size is a fixed 64 instead of m_frameSize.
            arguments = QStringList{m_flowName,
                                    m_kind,
                                    target,
                                    QStringLiteral("test_server"),
                                    QStringLiteral("64"),
                                    QStringLiteral("4294967295"),
                                    rate,
                                    QStringLiteral("srcPort=") + QString::number(m_flow.clientPort),
                                    QStringLiteral("dstPort=") + QString::number(m_flow.serverPort),
                                    group,
                                    m_upstreamOption,
                                    m_voiceOption,
                                    m_videoOption};
        }
        m_flowNames << m_flowName;
        // EthernetCheckServerState uses the kind to leave out UDP flows, which have no listening
        // server.
        m_flowKinds.insert(m_flowName, m_kind);
        sendCommand(TlxRequest(QStringLiteral("createFlow"), arguments), &EthernetCreateTrafficState::trafficCreated);
        return;
    }
    createFlows();
}

// A flow that fails is reported and the rest go on; one bad client does not end the pair's
// traffic.
void EthernetCreateTrafficState::trafficCreated()
{
    if (!replyOk())
        notify(QStringLiteral("Ecosystem Traffic: failed to create flow ") + m_flowName);
    nextAfterFlow();
}

void EthernetCreateTrafficState::nextAfterFlow()
{
    if (!m_clientsToDo.isEmpty())
        createFlowFromTrafficSla();
    else
        createFlows();
}

// Everything is published before the move, because EthernetCheckServerState reads the flow names
// as soon as it is entered.
void EthernetCreateTrafficState::finish()
{
    notify(QStringLiteral("Ecosystem Traffic: downstream traffic for device ") + deviceAlias() +
           QStringLiteral(" created - Intended Load: ") + ecoLoadText(m_intendedLoad));
    setValue(QStringLiteral("EthernetFlowNames"), m_flowNames);
    setValue(QStringLiteral("EthernetFlowKinds"), m_flowKinds);
    setValue(QStringLiteral("EthernetFlowNamesReady"), m_readyFlowNames);
    setValue(QStringLiteral("EthernetFlowGroupNames"), m_downstreamGroupNames);
    setValue(QStringLiteral("TrafficSlaTrafficConfigHash"), m_flowDescriptions);
    saveFlowNumbers();
    moveTo(new EthernetCheckServerState(this));
}

// The first SLA with a given key fixes the flow data, and later ones with the same key get that
// stored copy. Both passes therefore see the same packet rate, payload size and ports for an SLA.
EcoFlowSpec EthernetCreateTrafficState::trafficConfig(const EcoTrafficSla &sla)
{
    const QString key = sla.key();
    if (m_flowDescriptions.contains(key))
        return m_flowDescriptions.value(key).value<EcoFlowSpec>();
    m_flowDescriptions.insert(key, QVariant::fromValue(sla.flow));
    return sla.flow;
}

// Merged into what the pair holds, so that a stop before this state has read the
// variable loses none of the other machine's numbers.
void EthernetCreateTrafficState::saveFlowNumbers()
{
    QVariantHash numbers = value(machine()->flowNumberVariable()).toHash();
    // If the pair holds numbers 5 and 6 and this state used 7, the variable ends up with 5, 6 and
    // 7.
    for (auto it = m_flowNumbers.cbegin(); it != m_flowNumbers.cend(); ++it)
        numbers.insert(it.key(), it.value());
    setValue(machine()->flowNumberVariable(), numbers);
    // Replaced, not merged: it holds just the numbers collected by this state.
    setValue(QStringLiteral("WiFiSinkFlowNumberHash"), m_wifiSinkFlowNumbers);
}

void EthernetCreateTrafficState::stop()
{
    // Saved before the move, so that the variables are up to date when the clean-up state takes
    // over.
    saveFlowNumbers();
    moveTo(new EthernetCleanUpState(this));
}
