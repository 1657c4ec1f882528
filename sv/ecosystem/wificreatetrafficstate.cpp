/*
 * Turns the SLAs of each client group into flow groups on the WiFi device, one request at a time.
 * The work is a nested loop spread over callbacks: createFlowGroups() picks the next client group,
 * createFlowGroupFromTrafficSla() picks its next usable SLA and sends the request, and
 * trafficCreated() resumes at whichever of the two has work left. The lists m_clientGroupsToDo and
 * m_slasToDo hold the position in that loop. A refused flow group is reported and passed over,
 * while a missing Ethernet address ends in the clean-up. finish() publishes the names and flow
 * numbers before the readiness check starts.
 */
#include "wificreatetrafficstate.h"

#include "ecoload.h"
#include "econames.h"
#include "ecostatemachine.h"
#include "wifichecktrafficstate.h"
#include "wificleanupstate.h"

#include <algorithm>

WiFiCreateTrafficState::WiFiCreateTrafficState(State *from) : State(QStringLiteral("WiFiCreateTrafficState"), from) {}

void WiFiCreateTrafficState::enter()
{
    waitFor(QStringLiteral("EthernetServerListen"), &WiFiCreateTrafficState::initializeParams);
}

void WiFiCreateTrafficState::initializeParams()
{
    // Ends the wait, so that a later store to the same variable does not start the whole creation
    // again.
    stopWaitingFor(QStringLiteral("EthernetServerListen"));
    m_intendedLoad = 0;
    // Begins with the numbers the pair already holds; those given out here are added to them.
    m_flowNumbers = value(machine()->flowNumberVariable()).toHash();
    const QString address = value(QStringLiteral("EthernetIPAddress")).toString();
    if (address.isEmpty()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to create flow groups for device ") + deviceAlias());
        stop();
        return;
    }
    notify(QStringLiteral("Ecosystem Traffic: creating upstream traffic for device ") + deviceAlias() +
           QStringLiteral("..."));
    m_ethernetAddress = ecoUnquoted(address);
    m_clientGroupHostTypes = value(QStringLiteral("WiFiClientGroupNameHostTypeHash")).toHash();
    m_clientGroupsToDo = m_clientGroupHostTypes.keys();
    // Hash keys come in no fixed order; sorting gives the groups the same order on each run.
    std::sort(m_clientGroupsToDo.begin(), m_clientGroupsToDo.end());
    m_endpointServerName = value(QStringLiteral("EthEndpointServerName")).toString();
    m_flowDescriptions = value(QStringLiteral("TrafficSlaTrafficConfigHash")).toHash();
    m_hostTypeClientCounts = value(QStringLiteral("HostTypeClientCountHash")).toHash();
    m_hostTypeConnectedClients = value(QStringLiteral("HostTypeConnectedClientNameHash")).toHash();
    createFlowGroups();
}

void WiFiCreateTrafficState::createFlowGroups()
{
    while (!m_clientGroupsToDo.isEmpty()) {
        m_clientGroup = m_clientGroupsToDo.takeFirst();
        const QString hostType = m_clientGroupHostTypes.value(m_clientGroup).toString();
        m_slasToDo = setup().trafficSlasForHostType(hostType);
        // The number of clients asked for sets the size of the flow groups and the flow numbers
        // reserved, while the connected ones count only towards the load.
        m_clientCount = m_hostTypeClientCounts.value(hostType).toInt();
        m_connectedCount = m_hostTypeConnectedClients.value(hostType).toStringList().size();
        // Groups of host types without clients are skipped in the loop. Otherwise control returns
        // here through trafficCreated() once the SLAs of this group are done.
        if (m_clientCount > 0) {
            createFlowGroupFromTrafficSla();
            return;
        }
    }
    finish();
}

// Sends at most one request per call; the loop only passes over SLAs that need none. If none is
// left to send, it goes on to the next client group.
void WiFiCreateTrafficState::createFlowGroupFromTrafficSla()
{
    while (!m_slasToDo.isEmpty()) {
        const EcoTrafficSla sla = m_slasToDo.takeFirst();
        const EcoFlowSpec flow = trafficConfig(sla);
        // Any protocol other than TCP and HTTP is handled as UDP.
        const QString kind = sla.protocol == QLatin1String("TCP")    ? QStringLiteral("RawTCP")
                             : sla.protocol == QLatin1String("HTTP") ? QStringLiteral("HTTP")
                                                                     : QStringLiteral("UDP");
        const bool stream = kind != QLatin1String("UDP");
        // A payload of 1000 gives a frame size of 1058 for RawTCP and HTTP and of 1046 for UDP.
        const int frameSize = flow.payloadSize + (stream ? 58 : 46);
        const QString upstreamOption = kind == QLatin1String("RawTCP") ? QStringLiteral("dataflow=upload")
                                       : kind == QLatin1String("HTTP") ? QStringLiteral("transaction=post")
                                                                       : QString();
        const QString downstreamOption =
            kind == QLatin1String("RawTCP") ? QStringLiteral("dataflow=download") : QStringLiteral("transaction=get");
        // The voice and video settings apply to UDP only; for the other kinds both options stay
        // empty.
        const QString voiceOption = !stream && sla.application == QLatin1String("Voice")
                                        ? QStringLiteral("userPriority=7 dscpMode=on dscp=56 cbrMode=on")
                                        : QString();
        const QString videoOption = !stream && sla.application == QLatin1String("Video")
                                        ? QStringLiteral("userPriority=5 dscpMode=on dscp=40 cbrMode=on")
                                        : QString();
        const bool upstream =
            sla.direction.contains(QLatin1String("Upstream")) || sla.direction.contains(QLatin1String("Loopback"));
        // A purely downstream SLA needs a flow group here only for RawTCP or HTTP; over UDP it is
        // skipped below. A direction that names both ways counts as upstream, so one SLA never
        // gives both kinds of group.
        const bool acknowledgement = !upstream && stream && sla.direction.contains(QLatin1String("Downstream"));
        if (!sla.takesPart() || (!upstream && !acknowledgement))
            continue;

        // Reserves one number per client. A result of zero or less means none were available, and
        // only this SLA is dropped.
        const int first = machine()->allocateFlowNumbers(m_clientCount);
        if (first <= 0) {
            notify(QStringLiteral("Ecosystem Traffic: no free flow numbers for a flow group of device ") +
                   deviceAlias());
            continue;
        }
        const QString firstText = QString::number(first);
        // Recorded before the request goes out, so the numbers are saved even if the group is
        // refused or the state is stopped. A first number of 101 for four clients stores 4 under
        // "101".
        m_flowNumbers.insert(firstText, m_clientCount);
        // Kept in a member because trafficCreated() runs after this call has returned and can no
        // longer see the SLA.
        m_acknowledgement = acknowledgement;
        const QString stem = ecoWordOnly(sla.hostType) + QLatin1Char('_') + ecoWordOnly(deviceAlias());
        const QString tail = sla.protocol + QLatin1Char('_') + sla.application + ecoFlowSuffix(quint32(first));
        const QString rate = QString::number(flow.packetRate);
        QStringList arguments;
        if (upstream) {
            // Only connected clients add load: with four created and three connected, three are
            // counted. The qMax() keeps a negative frame size from becoming a huge unsigned
            // number.
            m_groupLoad = ecoFlowLoad(quint64(m_connectedCount), flow.packetRate, quint64(qMax(frameSize, 0)));
            // Only upstream UDP groups are entered as sinks; the stream kinds are addressed to the
            // endpoint server instead of the plain Ethernet address.
            if (!stream)
                m_ethSinkFlowNumbers.insert(firstText, m_clientCount);
            m_flowGroupName = stem + QStringLiteral("_upstream_") + tail;
            arguments = QStringList{m_flowGroupName,
                                    kind,
                                    QString::number(m_clientCount),
                                    m_clientGroup,
                                    stream ? m_endpointServerName : m_ethernetAddress,
                                    QString::number(frameSize),
                                    QStringLiteral("4294967295"),
                                    rate,
                                    QStringLiteral("srcPort=") + QString::number(flow.clientPort),
                                    QStringLiteral("dstPort=") + QString::number(flow.serverPort),
                                    QStringLiteral("startFlow=off"),
                                    QStringLiteral("testConnect=off"),
                                    upstreamOption,
                                    voiceOption,
                                    videoOption};
            // Each flow is named after its group plus the suffix of its own number.
            // WiFiCheckTrafficState looks these names up as tags in the flow list, so they have to
            // match it exactly.
            quint32 number = quint32(first);
            for (int p = 0; p < m_clientCount; ++p) {
                m_flowNames << m_flowGroupName + ecoFlowSuffix(number);
                number = ecoNextFlowNumber(number);
            }
        } else {
            // Acknowledgement groups add nothing to the intended load.
            m_groupLoad = 0;
            m_flowGroupName = stem + QStringLiteral("_downstreamACK_") + tail;
            // Server and client change places compared with the upstream request, and so do their
            // ports. The two empty texts at the end keep the list at fifteen arguments, as above.
            arguments = QStringList{m_flowGroupName,
                                    kind,
                                    QString::number(m_clientCount),
                                    m_endpointServerName,
                                    m_clientGroup,
                                    QStringLiteral("64"),
                                    QStringLiteral("4294967295"),
                                    rate,
                                    QStringLiteral("srcPort=") + QString::number(flow.serverPort),
                                    QStringLiteral("dstPort=") + QString::number(flow.clientPort),
                                    QStringLiteral("startFlow=off"),
                                    QStringLiteral("testConnect=off"),
                                    downstreamOption,
                                    QString(),
                                    QString()};
        }
        sendCommand(TlxRequest(QStringLiteral("createFlowGroup"), arguments), &WiFiCreateTrafficState::trafficCreated);
        return;
    }
    createFlowGroups();
}

void WiFiCreateTrafficState::trafficCreated()
{
    if (replyOk()) {
        // Acknowledgement groups are left out of the published WiFiFlowGroupNames.
        if (!m_acknowledgement)
            m_flowGroupNames << m_flowGroupName;
        // Added only after a good reply, so refused groups do not raise the load shown in
        // finish().
        m_intendedLoad += m_groupLoad;
    } else {
        notify(QStringLiteral("Ecosystem Traffic: failed to create flow group ") + m_flowGroupName);
    }
    if (!m_slasToDo.isEmpty())
        createFlowGroupFromTrafficSla();
    else
        createFlowGroups();
}

void WiFiCreateTrafficState::finish()
{
    notify(QStringLiteral("Ecosystem Traffic: upstream traffic for device ") + deviceAlias() +
           QStringLiteral(" created - Intended Load: ") + ecoLoadText(m_intendedLoad));
    setValue(QStringLiteral("WiFiFlowNames"), m_flowNames);
    setValue(QStringLiteral("WiFiFlowGroupNames"), m_flowGroupNames);
    saveFlowNumbers();
    moveTo(new WiFiCheckTrafficState(this));
}

// A description already held under the SLA's key wins over the SLA's own flow. A new one is added
// only to this state's copy, so the next SLA with the same key gets the same description.
EcoFlowSpec WiFiCreateTrafficState::trafficConfig(const EcoTrafficSla &sla)
{
    const QString key = sla.key();
    if (m_flowDescriptions.contains(key))
        return m_flowDescriptions.value(key).value<EcoFlowSpec>();
    m_flowDescriptions.insert(key, QVariant::fromValue(sla.flow));
    return sla.flow;
}

// Merged into what the pair holds, so that a stop before this state has read the
// variable loses none of the other machine's numbers.
void WiFiCreateTrafficState::saveFlowNumbers()
{
    QVariantHash numbers = value(machine()->flowNumberVariable()).toHash();
    // Equal keys are overwritten and others kept: {"1": 3} in the pair and {"1": 3, "4": 2} here
    // give {"1": 3, "4": 2}.
    for (auto it = m_flowNumbers.cbegin(); it != m_flowNumbers.cend(); ++it)
        numbers.insert(it.key(), it.value());
    setValue(machine()->flowNumberVariable(), numbers);
    // Stored as it stands and not merged, so a stop before the first UDP group stores an empty
    // hash.
    setValue(QStringLiteral("EthSinkFlowNumberHash"), m_ethSinkFlowNumbers);
}

void WiFiCreateTrafficState::stop()
{
    // Saved first, because the numbers of groups already requested would otherwise be lost when
    // the clean-up takes over.
    saveFlowNumbers();
    moveTo(new WiFiCleanUpState(this));
}
