/*
 * Reads the network settings of the system client, builds one createClientGroup request per host
 * type from them, and then brings the resulting clients up one by one. Each step sends a command
 * and names the method that handles its reply, so control runs through a chain of callbacks and
 * the members carry the state between them. While a client associates, status polls and
 * m_associationTimer run side by side, and whichever finishes first decides how to go on. The
 * final client list is turned into shared values for the later states; a failure on the way goes
 * through stop() to the clean-up.
 */
#include "wificlientstate.h"

#include "econames.h"
#include "ecotimings.h"
#include "wificleanupstate.h"
#include "wifiendpointstate.h"

#include "base/trace.h"

#include <QHostInfo>
#include <algorithm>

static int traceLevel = 1;

WiFiClientState::WiFiClientState(State *from) : State(QStringLiteral("WiFiClientState"), from)
{
    // One timer serves all clients in turn: doAssociateClient() starts it afresh for each, and its
    // firing means that the current client has used up its time.
    m_associationTimer.setSingleShot(true);
    connect(&m_associationTimer, &QTimer::timeout, this, &WiFiClientState::onTimeout);
}

void WiFiClientState::enter()
{
    notify(QStringLiteral("Ecosystem Traffic: creating clients..."));
    getClientInfo();
}

void WiFiClientState::getClientInfo()
{
    m_nextIndex = 0;
    m_connectedCount = 0;
    m_reportedCount = 0;
    m_targetCount = value(QStringLiteral("targetClient")).toInt();
    // An unset or zero target becomes 5. The target does not limit how many clients are created,
    // only how many are connected before association ends.
    if (m_targetCount == 0)
        m_targetCount = 5;
    m_hostTypeCounts = value(QStringLiteral("HostTypeClientCountHash")).toHash();
    // An empty hash has to end here, because requestNextGroup() takes the first request without
    // checking that there is one.
    if (m_hostTypeCounts.isEmpty()) {
        stop();
        return;
    }
    m_hostTypePowers = value(QStringLiteral("HostTypePowerHash")).toHash();
    sendCommand(TlxRequest(QStringLiteral("getClientInfo"), {QStringLiteral("system_client")}),
                &WiFiClientState::createClientGroup);
}

// Builds the security argument from the system client's settings and appends the password or key
// it contains to `secrets`, so that the caller can hand them to the request. With "type=off"
// nothing is appended.
static QString securityText(const QByteArray &block, QStringList *secrets)
{
    const QString type = QString::fromUtf8(TlxResponse::tagValue(block, "type"));
    if (!type.contains(QLatin1String("on")))
        return QStringLiteral("type=off");
    const QString blanks(32, QLatin1Char(' '));
    if (QString::fromUtf8(TlxResponse::tagValue(block, "networkAuthMethod")).contains(QLatin1String("peapMschapv2"))) {
        const QString password = QString::fromUtf8(TlxResponse::tagValue(block, "password"));
        *secrets << password;
        return QStringLiteral("type=on APAuthMethod=open encryptionMethod=ccmp networkAuthMethod=peapMschapv2") +
               blanks + QStringLiteral("keyMethod=wpa2 validateServerCert=off") + blanks + QStringLiteral("identity=") +
               QString::fromUtf8(TlxResponse::tagValue(block, "identity")) + QStringLiteral(" password=") + password +
               QStringLiteral(" anonymousIdentity=") +
               QString::fromUtf8(TlxResponse::tagValue(block, "anonymousIdentity"));
    }
    // Any authentication method other than peapMschapv2 ends up here and is treated as a
    // pre-shared key.
    const QString key = QString::fromUtf8(TlxResponse::tagValue(block, "networkKey"));
    *secrets << key;
    return QStringLiteral("type=on APAuthMethod=open encryptionMethod=ccmp networkAuthMethod=psk") + blanks +
           QStringLiteral("keyMethod=wpa2 keyType=ascii networkKey=") + key;
}

// An empty text is no number either, which is why the caller tests for empty power first; "17.5"
// passes and "17 high" does not.
static bool isNumber(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

void WiFiClientState::createClientGroup()
{
    if (!replyOk()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to create all clients for device ") + deviceAlias());
        stop();
        return;
    }
    const QString ip = ecoUnquoted(QString::fromUtf8(replyValue("IPAddress")));
    const QString host = ecoWordOnly(QHostInfo::localHostName());
    // The part before the first colon is the ssid and the rest, joined again, the bssid:
    // "Lab:aa:bb" gives "Lab" and "aa:bb", while plain "Lab" gives "any". Splitting an empty text
    // still yields one empty entry, so takeFirst() has something to take.
    QStringList ap = ecoUnquoted(QString::fromUtf8(replyValue("currentAP"))).split(QLatin1Char(':'));
    const QString ssid = ap.takeFirst();
    const QString bssid = ap.isEmpty() ? QStringLiteral("any") : ap.join(QLatin1Char(':'));
    m_secrets.clear();
    const QString security = securityText(replyValue("security"), &m_secrets);

    QStringList hostTypes = m_hostTypeCounts.keys();
    // A QHash returns its keys in no fixed order; sorting makes the requests go out in the same
    // order each time.
    std::sort(hostTypes.begin(), hostTypes.end());
    m_groupsToRequest.clear();
    for (const QString &hostType : qAsConst(hostTypes)) {
        const QString power = m_hostTypePowers.value(hostType).toString();
        // All host types are checked before the first request is sent, so a bad power value leaves
        // no half-created set of groups on the device. An empty power is allowed and sends
        // "TXPower=" without a value.
        if (!power.isEmpty() && !isNumber(power)) {
            notify(QStringLiteral("Ecosystem Traffic: transmit power ") + power + QStringLiteral(" of host type ") +
                   hostType + QStringLiteral(" is not a number; no clients created for device ") + deviceAlias());
            stop();
            return;
        }
        const QString group = ecoWordOnly(hostType) + QLatin1Char('_') + ecoWordOnly(deviceAlias()) + QLatin1Char('_') +
                              ip + QLatin1Char('_') + host;
        // Group names are the keys that lead from a client back to its host type. A second host
        // type with the same name would overwrite the first one's entry and mix up their clients.
        if (m_groupHostTypes.contains(group)) {
            notify(QStringLiteral("Ecosystem Traffic: host types ") + m_groupHostTypes.value(group).toString() +
                   QStringLiteral(" and ") + hostType + QStringLiteral(" give the same client group name ") + group +
                   QStringLiteral("; no clients created for device ") + deviceAlias());
            stop();
            return;
        }
        // Starting with an empty list and a zero count keeps host types and groups without any
        // connected client present in the published hashes.
        m_hostTypeConnectedClients.insert(hostType, QStringList());
        m_groupHostTypes.insert(group, hostType);
        m_groupConnectedCounts.insert(group, 0);
        m_groupsToRequest << GroupRequest{group,
                                          {group, QStringLiteral("802.11a/b/g/n"),
                                           QString::number(m_hostTypeCounts.value(hostType).toInt()),
                                           QStringLiteral("dhcp"), QStringLiteral("0.0.0.0"), QStringLiteral("1.1.1.1"),
                                           QLatin1Char('\'') + ssid + QLatin1Char('\''), bssid, security,
                                           QStringLiteral("connect=off"), QStringLiteral("TXPower=") + power}};
    }
    requestNextGroup();
}

// The groups go out one after the other, and each reply is checked.
void WiFiClientState::requestNextGroup()
{
    // Needs at least one waiting request; createClientGroup() adds one per host type and
    // checkCreated() tests the list before calling again.
    const GroupRequest request = m_groupsToRequest.takeFirst();
    TlxRequest line(QStringLiteral("createClientGroup"), request.arguments);
    // The security argument contains the password or key in plain text, so the request is told
    // which texts are secret.
    line.setSecrets(m_secrets);
    sendCommand(line, &WiFiClientState::checkCreated);
}

void WiFiClientState::checkCreated()
{
    // One refused group ends the whole state, even if earlier groups were created.
    if (!replyOk()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to create clients for device ") + deviceAlias());
        stop();
        return;
    }
    if (!m_groupsToRequest.isEmpty()) {
        requestNextGroup();
        return;
    }
    // Client names are built only after the last group was accepted. Their order here is the order
    // of association: a first group with two clients and a second with one give indexes 0, 1 and
    // then 0 again.
    QStringList groups = m_groupHostTypes.keys();
    std::sort(groups.begin(), groups.end());
    for (const QString &group : qAsConst(groups)) {
        const int count = m_hostTypeCounts.value(m_groupHostTypes.value(group).toString()).toInt();
        for (int n = 0; n < count; ++n)
            m_clientNames << ecoClientName(group, n);
    }
    associateClients();
}

void WiFiClientState::associateClients()
{
    // Checks the latest reply, which is that of the last createClientGroup on the first call and
    // that of a successful status poll on later ones.
    if (!replyOk()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to create all clients for device ") + deviceAlias());
        stop();
        return;
    }
    if (m_nextIndex < m_clientNames.size())
        doAssociateClient();
    else
        listClients();
}

void WiFiClientState::doAssociateClient()
{
    m_currentClient = m_clientNames.at(m_nextIndex);
    // Advanced before the outcome is known, so a client that times out is passed over and not
    // tried again.
    ++m_nextIndex;
    sendCommand(TlxRequest(QStringLiteral("associate"), {m_currentClient}), &WiFiClientState::checkClientState);
    // Started once per client and not per poll, so the limit covers the associate command and all
    // status polls that follow it.
    m_associationTimer.start(EcoTimings::current().associateTimeout);
}

void WiFiClientState::checkClientState()
{
    // An inactive timer means that no association is under way any more, so the polling ends
    // without another request.
    if (!m_associationTimer.isActive())
        return;
    sendCommand(TlxRequest(QStringLiteral("getClientInfo"), {m_currentClient}), &WiFiClientState::verifyIfConnected);
}

void WiFiClientState::reportProgress()
{
    // Keeps the notices down to one per newly connected client.
    if (m_connectedCount == m_reportedCount)
        return;
    notify(QStringLiteral("Ecosystem Traffic: ") + QString::number(m_connectedCount) + QStringLiteral(" of ") +
           QString::number(m_targetCount) + QStringLiteral(" clients are up for device ") + deviceAlias());
    m_reportedCount = m_connectedCount;
}

void WiFiClientState::verifyIfConnected()
{
    if (replyValue("clientStatus").contains("ok_connected")) {
        SV_TRACE_DEBUG << objectName() << "client" << m_currentClient << "connected";
        ++m_connectedCount;
        // Reaching the target ends association early: with a target of 5 and eight names, the last
        // three are never associated if the first five connect.
        if (m_connectedCount == m_targetCount) {
            // Marks this count as reported, so that provideWiFiAddresses() does not announce the
            // same clients again.
            m_reportedCount = m_connectedCount;
            m_associationTimer.stop();
            notify(QStringLiteral("Ecosystem Traffic: all ") + QString::number(m_connectedCount) +
                   QStringLiteral(" clients are up for device ") + deviceAlias());
            listClients();
            return;
        }
        reportProgress();
        // Stopped before the next client is started, because its limit belongs to the client that
        // has just connected.
        m_associationTimer.stop();
        associateClients();
        return;
    }
    reportProgress();
    // Not connected yet: poll again after a pause. There is no count of tries, as the association
    // timer bounds the polling.
    startSleep();
}

void WiFiClientState::startSleep()
{
    after(EcoTimings::current().associatePoll, &WiFiClientState::checkClientState);
}

void WiFiClientState::onTimeout()
{
    // Only a run in which no client connected at all counts as failed. If the last of three
    // clients times out while one is up, the state goes on with that one.
    if (m_connectedCount == 0 && m_nextIndex >= m_clientNames.size()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to connect all clients for device ") + deviceAlias());
        stop();
        return;
    }
    if (m_nextIndex < m_clientNames.size())
        doAssociateClient();
    else
        listClients();
}

void WiFiClientState::listClients()
{
    // Without this the timer could fire while the list reply is awaited and start a further
    // association.
    m_associationTimer.stop();
    sendCommand(TlxRequest(QStringLiteral("list"), {QStringLiteral("clients")}), &WiFiClientState::startTraffic);
}

void WiFiClientState::startTraffic()
{
    if (!replyOk()) {
        notify(QStringLiteral("Ecosystem Traffic: failed to create clients for device ") + deviceAlias());
        stop();
        return;
    }
    // The values are stored before the move, because later states read them:
    // WiFiCheckTrafficState, for instance, counts the connected clients from them.
    provideWiFiAddresses();
    moveTo(new WiFiEndpointState(this));
}

// Takes the list reply, not the polls, as the word on who is connected, so a client that came up
// after its own time-out is still included.
void WiFiClientState::provideWiFiAddresses()
{
    QVariantMap ipMap;
    QVariantMap macMap;
    for (const QString &name : qAsConst(m_clientNames)) {
        const QByteArray block = replyValue(name.toUtf8());
        const QString up = ecoUnquoted(QString::fromUtf8(TlxResponse::tagValue(block, "connected")));
        // Only the text "false" leaves a client out; any other text lets it count as connected.
        if (up == QLatin1String("false"))
            continue;
        const QByteArray ip = TlxResponse::tagValue(block, "IP");
        ipMap.insert(name, ip);
        macMap.insert(name, TlxResponse::tagValue(block, "MAC"));
        // Cuts the client name back to its group name. The five characters must match what
        // ecoClientName() appends, or the group and host type lookups below miss.
        const QString group = name.left(name.size() - 5);
        m_groupConnectedCounts.insert(group, m_groupConnectedCounts.value(group).toInt() + 1);
        const QString hostType = m_groupHostTypes.value(group).toString();
        m_hostTypeConnectedClients.insert(hostType, m_hostTypeConnectedClients.value(hostType).toStringList() << name);
        SV_TRACE_DEBUG << objectName() << "client" << name << "has address" << ip;
    }
    const int up = ipMap.size();
    // Speaks up only if the list shows more clients than were reported, for example 4 after a last
    // notice of 3.
    if (m_reportedCount < up) {
        notify(QStringLiteral("Ecosystem Traffic: ") + QString::number(up) + QStringLiteral(" of ") +
               QString::number(m_targetCount) + QStringLiteral(" clients are up for device ") + deviceAlias());
        if (up == m_targetCount)
            notify(QStringLiteral("Ecosystem Traffic: all ") + QString::number(m_targetCount) +
                   QStringLiteral(" clients are up for device ") + deviceAlias());
    }
    setValue(QStringLiteral("WiFiClientNameIPAddressMap"), ipMap);
    setValue(QStringLiteral("WiFiClientNameMACAddressMap"), macMap);
    setValue(QStringLiteral("WiFiClientGroupNameHostTypeHash"), m_groupHostTypes);
    setValue(QStringLiteral("WiFiClientGroupNameConnectedCountHash"), m_groupConnectedCounts);
    setValue(QStringLiteral("HostTypeConnectedClientNameHash"), m_hostTypeConnectedClients);
    // Stored last, so that a state waiting for this flag finds the maps and hashes above already
    // in place.
    setValue(QStringLiteral("WiFiClientStateOk"), true);
}

void WiFiClientState::stop()
{
    m_associationTimer.stop();
    // False is still a valid value, so storing it in a Variable wakes the waiting states just as
    // true does, and they can tell the failure from its content.
    setValue(QStringLiteral("WiFiClientStateOk"), false);
    moveTo(new WiFiCleanUpState(this));
}
