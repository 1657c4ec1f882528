/*
 * Keeps the objects of one emulated box in memory and turns commands into reply text, with handle
 * as the entry point. Objects are held by name and build on each other: a flow needs its server,
 * its flow group and, unless it is UDP, an endpoint. The commands that create objects check their
 * words first and store only when nothing is wrong, so a failed one leaves the model as it was.
 * Nothing runs on a clock: a client moves towards connected as clientInfo is called, and portInfo
 * adds up the rates of the started groups.
 */
#include "devicemodel.h"

#include <QRegularExpression>

DeviceModel::DeviceModel(Type type) : m_type(type) {}

QByteArray DeviceModel::ok(const QByteArray &body) const
{
    return "<cmdStatus>ok</cmdStatus>" + body;
}

QByteArray DeviceModel::fail(const QByteArray &status) const
{
    return "<cmdStatus>" + status + "</cmdStatus>";
}

// The value goes in as it stands, without escaping, which lets listClients and listFlows nest
// elements by passing tagged text as the value.
static QByteArray element(const QByteArray &tag, const QString &value)
{
    return '<' + tag + '>' + value.toUtf8() + "</" + tag + '>';
}

// True for a whole decimal number that fits an unsigned 64-bit value; "" and "-1" give false.
// Callers test with it before converting, since a failed conversion would count as 0.
static bool isNumber(const QString &text)
{
    bool number = false;
    text.toULongLong(&number);
    return number;
}

// "list ports" and "purge clients" are tried first, then the block of the box's type, then the
// commands both types share. A command of the other type falls through to "fail_unknownCommand",
// as createFlow does on the WiFi box.
QByteArray DeviceModel::handle(const QString &command, const QStringList &arguments)
{
    const QString first = arguments.value(0);
    if (command == QLatin1String("list") && first == QLatin1String("ports"))
        return listPorts();
    if (command == QLatin1String("purge") && first == QLatin1String("clients")) {
        purge();
        return ok();
    }
    if (m_type == WiFi) {
        // Has to stand before the general getClientInfo below, which would take "system_client"
        // for the name of an ordinary client.
        if (command == QLatin1String("getClientInfo") && first == QLatin1String("system_client"))
            return systemClientInfo();
        if (command == QLatin1String("createClientGroup"))
            return createClientGroup(arguments);
        if (command == QLatin1String("associate")) {
            if (!m_clients.contains(first))
                return fail("fail_noSuchClient");
            // operator[] would add an entry for an unknown name, hence the contains test before
            // it.
            m_clients[first].associated = true;
            return ok();
        }
        if (command == QLatin1String("getClientInfo"))
            return clientInfo(first);
        if (command == QLatin1String("list") && first == QLatin1String("clients"))
            return listClients();
        if (command == QLatin1String("doQoSHandshakeGroup"))
            return m_clientGroups.contains(first) ? ok() : fail("fail_noSuchGroup");
        if (command == QLatin1String("getPortInfo"))
            return portInfo();
    } else {
        if (command == QLatin1String("createServer")) {
            // Of the four arguments only the name is kept; getServerInfo answers with the same
            // fixed addresses for each server.
            if (arguments.size() != 4 || m_servers.contains(first))
                return fail("fail_badServer");
            m_servers << first;
            return ok();
        }
        if (command == QLatin1String("getServerInfo")) {
            if (!m_servers.contains(first))
                return fail("fail_noSuchServer");
            return ok(element("IPAddress", QStringLiteral("'10.0.0.9'")) +
                      element("MACAddress", QStringLiteral("'00:aa:bb:cc:dd:ee'")));
        }
        if (command == QLatin1String("createFlow"))
            return createFlow(arguments);
        if (command == QLatin1String("getPortInfo"))
            return portInfo();
    }
    if (command == QLatin1String("createEndpoint")) {
        if (arguments.size() != 4 || m_endpoints.contains(first))
            return fail("fail_badEndpoint");
        m_endpoints << first;
        return ok();
    }
    if (command == QLatin1String("createFlowGroup"))
        return createFlowGroup(arguments);
    if (command == QLatin1String("list") && first == QLatin1String("flows"))
        return listFlows();
    if (command == QLatin1String("startFlowGroup")) {
        if (!m_flowGroups.contains(first))
            return fail("fail_noSuchGroup");
        m_flowGroups[first].started = true;
        return ok();
    }
    if (command == QLatin1String("destroyFlow")) {
        // "___" and the flow number: every flow of that number goes.
        const QString suffix = first;
        // "___5" removes "up___5" and "up___7___5" but not "up___15", whose last four characters
        // are "__15". A key with a further underscore before the suffix stays too. The answer is
        // ok even when no flow matched.
        for (auto it = m_flows.begin(); it != m_flows.end();) {
            if (it.key().endsWith(suffix) && !it.key().endsWith(QLatin1Char('_') + suffix))
                it = m_flows.erase(it);
            else
                ++it;
        }
        return ok();
    }
    return fail("fail_unknownCommand");
}

QByteArray DeviceModel::listPorts() const
{
    return ok(element("portCount", QStringLiteral("1")) +
              element("type", m_type == WiFi ? QStringLiteral("'WLAN'") : QStringLiteral("'Ethernet'")));
}

QByteArray DeviceModel::systemClientInfo() const
{
    const SystemClient &c = m_systemClient;
    QByteArray security;
    // Any text other than "off" and "peap" is reported as a psk network.
    if (c.security == QLatin1String("off")) {
        security = element("type", QStringLiteral("'off'"));
    } else if (c.security == QLatin1String("peap")) {
        security = element("type", QStringLiteral("'on'")) +
                   element("networkAuthMethod", QStringLiteral("'peapMschapv2'")) + element("identity", c.identity) +
                   element("password", c.password) + element("anonymousIdentity", QStringLiteral("anonymous"));
    } else {
        security = element("type", QStringLiteral("'on'")) + element("networkAuthMethod", QStringLiteral("'psk'")) +
                   element("networkKey", c.networkKey);
    }
    return ok(element("IPAddress", QLatin1Char('\'') + c.ipAddress + QLatin1Char('\'')) +
              element("currentAP", QLatin1Char('\'') + c.ssid + QLatin1Char(':') + c.bssid + QLatin1Char('\'')) +
              "<security>" + security + "</security>");
}

// The words as they arrive: the security text and the options hold blanks, so
// only the leading words have fixed places; the transmit power comes last.
QByteArray DeviceModel::createClientGroup(const QStringList &words)
{
    if (words.size() < 11)
        return fail("fail_missingArguments");
    const QString group = words[0];
    bool countOk = false;
    const int count = words[2].toInt(&countOk);
    // The upper limit keeps the index in the client names below at four digits.
    if (!countOk || count < 1 || count > 9999)
        return fail("fail_badClientCount");
    const QString power = words.last();
    if (!power.startsWith(QLatin1String("TXPower=")) || words[words.size() - 2] != QLatin1String("connect=off"))
        return fail("fail_badArguments");
    // 8 is the length of "TXPower=", so "TXPower=20" leaves "20". An empty power is accepted.
    const QString powerValue = power.mid(8);
    if (!powerValue.isEmpty() && !isNumber(powerValue))
        return fail("fail_badTXPower");
    if (m_clientGroups.contains(group))
        return fail("fail_groupExists");
    m_clientGroups.insert(group, count);
    for (int i = 0; i < count; ++i) {
        Client client;
        client.group = group;
        // Numbers run on across groups and purge does not reset them, so those of purged clients
        // are not handed out again. The names count from 0 in each group: "g" with 3 clients holds
        // "g_0000" to "g_0002".
        client.number = ++m_clientNumbers;
        m_clients.insert(group + QStringLiteral("_%1").arg(i, 4, 10, QLatin1Char('0')), client);
    }
    return ok();
}

QByteArray DeviceModel::clientInfo(const QString &name)
{
    if (!m_clients.contains(name))
        return fail("fail_noSuchClient");
    Client &client = m_clients[name];
    // The order of the tests matters: a poll is counted only for an associated client that can
    // still connect. With m_pollsToConnect at 3, the first two polls answer 'associating' and the
    // third 'ok_connected'; at 1 the first poll already connects. Only a purge ends the connected
    // state, by removing the client.
    if (client.associated && !client.connected && !m_unconnectable.contains(name) && ++client.polls >= m_pollsToConnect)
        client.connected = true;
    return ok(element("clientStatus", client.connected    ? QStringLiteral("'ok_connected'")
                                      : client.associated ? QStringLiteral("'associating'")
                                                          : QStringLiteral("'idle'")));
}

QByteArray DeviceModel::listClients() const
{
    QByteArray body;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        // Both addresses are derived from the number. 300 gives 300 / 250 + 1 = 2 and 300 % 250 +
        // 2 = 52 as the last two parts of the IP, and 01 and 2c as the last two of the MAC. The
        // last IP part stays within 2 to 251.
        const int n = it.value().number;
        body +=
            element(it.key().toUtf8(),
                    QString::fromUtf8(element("connected", it.value().connected ? QStringLiteral("'true'")
                                                                                : QStringLiteral("'false'")) +
                                      element("IP", QStringLiteral("'10.0.%1.%2'").arg(n / 250 + 1).arg(n % 250 + 2)) +
                                      element("MAC", QStringLiteral("'02:00:00:00:%1:%2'")
                                                         .arg(n / 256, 2, 16, QLatin1Char('0'))
                                                         .arg(n % 256, 2, 16, QLatin1Char('0')))));
    }
    return ok(body);
}

// An upstream group of the WiFi box ("..._upstream_...___<first>", a client count)
// holds one flow per client, numbered on from the group's first number.
QByteArray DeviceModel::createFlowGroup(const QStringList &words)
{
    if (words.size() < 9)
        return fail("fail_missingArguments");
    const QString name = words[0];
    if (m_flowGroups.contains(name))
        return fail("fail_groupExists");
    FlowGroup group;
    group.kind = words[1];
    bool countOk = false;
    const int count = words[2].toInt(&countOk);
    if (!countOk || count < 0)
        return fail("fail_badCount");
    // Only a WiFi group with a count above 0 gets its rate and flows here. On Ethernet a group
    // starts at rate 0, and createFlow adds to it flow by flow.
    if (m_type == WiFi && count > 0) {
        // A name with "_downstreamACK_" carries its client group one word later than the others.
        if (!m_clientGroups.contains(name.contains(QLatin1String("_downstreamACK_")) ? words[4] : words[3]))
            return fail("fail_noSuchClientGroup");
        if (words.size() < 12 || !isNumber(words[5]) || !isNumber(words[7]))
            return fail("fail_badArguments");
        // With 1000 in words[5], 50 in words[7] and 10 clients this is 1000 * 50 * 8 * 10 =
        // 4000000 bits per second.
        group.bitsPerSecond = words[5].toULongLong() * words[7].toULongLong() * 8 * quint64(count);
        static const QRegularExpression firstNumber(QStringLiteral("___(\\d+)$"));
        const QRegularExpressionMatch match = firstNumber.match(name);
        if (match.hasMatch() && !name.contains(QLatin1String("_downstreamACK_"))) {
            quint32 number = match.captured(1).toUInt();
            for (int i = 0; i < count; ++i) {
                // The key is the whole group name plus the flow's number: "up___5" with a count of
                // 3 gives "up___5___5", "up___5___6" and "up___5___7". After 65535 the numbers go
                // on at 1.
                m_flows.insert(name + QStringLiteral("___") + QString::number(number), group.kind);
                number = number >= 65535 ? 1 : number + 1;
            }
        }
    }
    m_flowGroups.insert(name, group);
    return ok();
}

QByteArray DeviceModel::createFlow(const QStringList &words)
{
    if (words.size() < 10)
        return fail("fail_missingArguments");
    const QString name = words[0];
    if (m_flows.contains(name))
        return fail("fail_flowExists");
    if (!isNumber(words[4]) || !isNumber(words[6]))
        return fail("fail_badArguments");
    // "test_server" as the third word marks a downstream flow, whose far end is then the fourth
    // word. The server has to exist for each kind, the far endpoint only for kinds other than UDP.
    const bool downstream = words[2] == QLatin1String("test_server");
    const QString far = downstream ? words[3] : words[2];
    if (!m_servers.contains(downstream ? words[2] : words[3]))
        return fail("fail_noSuchServer");
    if (words[1] != QLatin1String("UDP") && !m_endpoints.contains(far))
        return fail("fail_noSuchEndpoint");
    QString groupName;
    for (const QString &word : words) {
        // The option may stand at any place among the words; 14 is the length of its prefix, and
        // the last one given wins.
        if (word.startsWith(QLatin1String("flowGroupName=")))
            groupName = word.mid(14);
    }
    if (!m_flowGroups.contains(groupName))
        return fail("fail_noSuchGroup");
    // Counts at once in portInfo when the group has already been started.
    m_flowGroups[groupName].bitsPerSecond += words[4].toULongLong() * words[6].toULongLong() * 8;
    m_flows.insert(name, words[1]);
    return ok();
}

QByteArray DeviceModel::listFlows() const
{
    QByteArray body;
    for (auto it = m_flows.cbegin(); it != m_flows.cend(); ++it) {
        // Any kind but UDP is shown with a listening server. The single quotes are part of the
        // value, while True goes without them.
        const bool stream = it.value() != QLatin1String("UDP");
        body += element(it.key().toUtf8(), QString::fromUtf8(element("serverState", stream ? QStringLiteral("'LISTEN'")
                                                                                           : QStringLiteral("'NONE'")) +
                                                             element("flowReady", QStringLiteral("True"))));
    }
    return ok(body);
}

// The port's rates: the bits of every started group, in octets per second, sent
// by this box; it receives half as much.
QByteArray DeviceModel::portInfo() const
{
    // A total of 4000000 bits gives 500000 octets sent and 250000 received; both divisions round
    // down.
    quint64 bits = 0;
    for (const FlowGroup &group : m_flowGroups) {
        if (group.started)
            bits += group.bitsPerSecond;
    }
    const quint64 tx = bits / 8;
    return ok("<portStats>" + element("TXIPOctetsOKRate", QString::number(tx)) +
              element("RXIPOctetsOKRate", QString::number(tx / 2)) + "</portStats>");
}

// Clears the objects but keeps what the setters stored and the client counter.
void DeviceModel::purge()
{
    m_clientGroups.clear();
    m_clients.clear();
    m_servers.clear();
    m_endpoints.clear();
    m_flowGroups.clear();
    m_flows.clear();
}

QString DeviceModel::stateLine() const
{
    return name() + QStringLiteral(" clients=%1 clientGroups=%2 servers=%3 endpoints=%4 flowGroups=%5 flows=%6")
                        .arg(m_clients.size())
                        .arg(m_clientGroups.size())
                        .arg(m_servers.size())
                        .arg(m_endpoints.size())
                        .arg(m_flowGroups.size())
                        .arg(m_flows.size());
}

// Looks at the same six containers that purge clears and stateLine counts; a new kind of object
// has to be added to all three.
bool DeviceModel::isEmpty() const
{
    return m_clients.isEmpty() && m_clientGroups.isEmpty() && m_servers.isEmpty() && m_endpoints.isEmpty() &&
           m_flowGroups.isEmpty() && m_flows.isEmpty();
}
