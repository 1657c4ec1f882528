#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// What one emulated traffic box holds (clients, servers, endpoints, flow groups
// and flows) and how it answers a command: the tagged text that goes between the
// reply's "commandID" element and the prompt.
class DeviceModel
{
public:
    enum Type { WiFi, Ethernet };

    // The system client's network, as "getClientInfo" "system_client" reports it.
    struct SystemClient
    {
        QString ipAddress = QStringLiteral("10.0.0.5");
        QString ssid = QStringLiteral("Ward4");
        QString bssid = QStringLiteral("00:11:22:33:44:55");
        QString security = QStringLiteral("psk"); // "off", "psk" or "peap"
        QString networkKey = QStringLiteral("emulated key");
        QString identity = QStringLiteral("engineer");
        QString password = QStringLiteral("emulated password");
    };

    explicit DeviceModel(Type type);

    Type type() const { return m_type; }
    QString name() const { return m_type == WiFi ? QStringLiteral("wifi") : QStringLiteral("ethernet"); }
    void setSystemClient(const SystemClient &client) { m_systemClient = client; }
    // Polls of "getClientInfo" before an associated client reports itself connected.
    void setPollsToConnect(int polls) { m_pollsToConnect = polls; }
    // Clients that never connect (their names).
    void setUnconnectable(const QStringList &clients) { m_unconnectable = clients; }

    QByteArray handle(const QString &command, const QStringList &arguments);

    // One line: the box and how many of each kind of object it holds.
    QString stateLine() const;
    bool isEmpty() const;

private:
    struct Client
    {
        QString group;
        bool associated = false;
        int polls = 0;
        bool connected = false;
        int number = 0;
    };
    struct FlowGroup
    {
        QString kind;
        bool started = false;
        quint64 bitsPerSecond = 0;
    };

    QByteArray ok(const QByteArray &body = QByteArray()) const;
    QByteArray fail(const QByteArray &status) const;
    QByteArray listPorts() const;
    QByteArray systemClientInfo() const;
    QByteArray createClientGroup(const QStringList &words);
    QByteArray clientInfo(const QString &name);
    QByteArray listClients() const;
    QByteArray createFlowGroup(const QStringList &words);
    QByteArray createFlow(const QStringList &words);
    QByteArray listFlows() const;
    QByteArray portInfo() const;
    void purge();

    Type m_type;
    SystemClient m_systemClient;
    int m_pollsToConnect = 1;
    QStringList m_unconnectable;
    int m_clientNumbers = 0;
    QMap<QString, int> m_clientGroups; // name -> size
    QMap<QString, Client> m_clients;
    QStringList m_servers;
    QStringList m_endpoints;
    QMap<QString, FlowGroup> m_flowGroups;
    QMap<QString, QString> m_flows; // name -> kind
};
