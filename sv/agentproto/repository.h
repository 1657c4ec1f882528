#pragma once

#include "endptarxentry.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QTimer>

class AmbListEndptRequest;
class AmbListEndptResult;
class AmbProtocol;
class AmbRegisterEndptRequest;
class AmbRegisterEndptResult;
class AmbRelayProtocol;
class AmbUnRegisterEndptRequest;

// The client of the reservation & relay server. Given the server's address
// and UDP port it registers this program as an endpoint of type 0, renews the
// registration every 45 s, fetches the registered endpoints in pages and signs
// off when detached or destroyed. Devices in the same thread ask it to
// translate agent addresses into the public pairs the agents registered from,
// and to create relayed protocols for agents reachable only through the server.
class Repository : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultKeepAliveInterval = 45000;
    static constexpr int DefaultRequestTimeout = 6000;
    static constexpr int RequestInterval = 500;
    // The pages asked for: start to start + 7.
    static constexpr quint32 PageSpan = 7;
    // The most endpoints a server's table holds: a listing never keeps more.
    static constexpr quint32 MaxListedEndpoints = 999;

    explicit Repository(QObject *parent = nullptr);
    ~Repository() override;

    // Shorter waits for tests.
    void setKeepAliveInterval(int ms) { m_keepAliveTimer.setInterval(ms); }
    int keepAliveInterval() const { return m_keepAliveTimer.interval(); }
    void setRequestTimeout(int ms) { m_requestTimeout = ms; }
    int requestTimeout() const { return m_requestTimeout; }

    bool isConnected() const { return m_connected; }
    const EndptArxEntry &ownEntry() const { return m_ownEntry; }
    const EndptArxEntryHash &endpoints() const { return m_endpoints; }
    // The conversation with the server, null before the first attach.
    AmbProtocol *protocol() const { return m_protocol; }

    // The public pairs of the endpoints registered from this pair: the pair
    // itself when it is a public one, every endpoint that reported it as a
    // private pair, else the pair unchanged.
    QList<EndptAddrPort> resolveAddress(const QHostAddress &address, quint32 port) const;
    QList<EndptAddrPort> resolveAddresses(const QList<QHostAddress> &addresses, quint32 port) const;
    // A numeric host resolves as above; a name gives the public pairs of the
    // endpoints registered under exactly that tag.
    QList<EndptAddrPort> findHostAddresses(const QString &host, quint32 port) const;
    // A relayed protocol to the registered endpoint named by the host text or
    // reached at (host, port); null when there is none. The caller owns it.
    AmbRelayProtocol *createRelayProtocol(QObject *parent, const QString &host, quint32 port);

signals:
    void error(const QString &errorString);
    void updated(const EndptArxEntryHash &hash);
    void detached();

public slots:
    void attach(const QString &serverUdpPort, const QString &serverAddr);
    void detach();

private slots:
    void onConnect();
    void onConnectError(QAbstractSocket::SocketError socketError);
    void onDisconnect();
    void onLookup(const QHostInfo &hostInfo);
    void sendUnRegisterRequest();
    void sendRegisterRequest();
    void onRegisterEndptFinished(const AmbRegisterEndptResult &result);
    void onRegisterTimeout();
    void onRegisterError(const QString &errorString);
    void resetList();
    void sendListRequest();
    void onListEndptFinished(const AmbListEndptResult &result);
    void nextRequest(quint32 count);
    void onListTimeout();
    void onListError(const QString &errorString);
    void startKeepAliveDelay();

private:
    void connectTo(const QHostAddress &address);
    void abortLookup();
    void sendListPage();
    void fail(const QString &text, const char *where, const char *traceText);
    // The endpoints by endpoint id, so that every answer has a defined order.
    EndptArxEntryValues sortedEndpoints() const;

    QString m_serverAddress;
    QString m_serverPort;
    bool m_connected = false;
    QHostAddress m_privateAddress;
    quint16 m_privatePort = 0;
    QString m_hostName;
    AmbProtocol *m_protocol = nullptr;
    AmbUnRegisterEndptRequest *m_unregisterRequest = nullptr;
    AmbRegisterEndptRequest *m_registerRequest = nullptr;
    AmbListEndptRequest *m_listRequest = nullptr;
    EndptArxEntry m_ownEntry;
    QTimer m_keepAliveTimer{this}; // a child, so that it moves with this object
    quint32 m_listStart = 0;
    // What this listing may hold: the first page's total, at most a server's table.
    quint32 m_listBound = 0;
    EndptArxEntryHash m_endpoints;
    int m_registerTimeouts = 0;

    int m_lookupId = -1;
    int m_requestTimeout = DefaultRequestTimeout;
    // One listing at a time: a refresh asked for meanwhile restarts it when
    // the page in flight has come back.
    bool m_listInFlight = false;
    bool m_relistWanted = false;
};
