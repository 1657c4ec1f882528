#pragma once

#include "agentproto/ambclient.h"
#include "agentproto/ambstatus.h"
#include "agentproto/devicesettings.h"
#include "agentproto/devicestates.h"
#include "agentproto/endptaddrport.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class AmbProtocol;
class AmbReleaseRequest;
class AmbReserveRequest;
class AmbStatusRequest;
class Client;
class PacketWriter;
class Repository;

// One agent session in the worker thread: finds the agent (reservation & relay
// server, DNS, relay as last resort), checks that it answers, reserves it, keeps the
// reservation under watch and releases it. While reserved it holds one Client per
// interface the agent reports. One operation at a time: a request made while
// another is pending is refused, never queued behind it.
class Device : public QObject, public DeviceStates, public DeviceSettings
{
    Q_OBJECT
    Q_PROPERTY(QString alias READ alias WRITE setAlias)
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString service READ service WRITE setService)
    Q_PROPERTY(QString profile READ profile WRITE setProfile)
    Q_PROPERTY(DeviceStates::Role role READ role WRITE setRole)
    Q_PROPERTY(PacketWriter *packetWriter READ packetWriter WRITE setPacketWriter)
    Q_PROPERTY(AmbProtocol *protocol READ protocol)
    Q_PROPERTY(AmbStatus *status READ status)
    Q_PROPERTY(bool isDetached READ isDetached)
    Q_PROPERTY(bool isAttached READ isAttached)
    Q_PROPERTY(bool isReserved READ isReserved)
    Q_PROPERTY(bool isPending READ isPending)
    Q_PROPERTY(QList<Client *> clients READ clients)
    Q_PROPERTY(QObject *associatedDevice READ associatedDevice WRITE setAssociatedDevice)

public:
    enum Operation { Detach = 1, Attach = 2, Reserve = 3, Release = 4, Refresh = 5, Resync = 6 };
    Q_ENUM(Operation)

    // Request timing: the refresh and address probes, and every other request.
    static constexpr int StatusTimeout = 10000;
    static constexpr int RequestTimeout = 6000;
    static constexpr int ResendInterval = 500;

    explicit Device(QObject *parent = nullptr);
    ~Device() override;

    State state() const { return m_state; }
    Link link() const { return m_link; }
    Role role() const { return m_role; }
    PacketWriter *packetWriter() const;
    AmbProtocol *protocol() const { return m_protocol; }
    AmbStatus *status() const { return m_status; }
    bool isDetached() const { return m_state == Detached; }
    bool isAttached() const;
    bool isReserved() const { return m_state == Reserved; }
    bool isPending() const { return !m_pending.isEmpty(); }
    // No Client while the status lists interfaces.
    bool isPartial() const;
    QList<Client *> clients() const;
    QObject *associatedDevice() const { return m_associatedDevice; }

    void setRole(Role role);
    void setPacketWriter(PacketWriter *writer);
    // A null device is ignored: the association is never cleared this way.
    void setAssociatedDevice(QObject *device);

    // Tests shorten the request waits; 0 keeps the normal value.
    void setRequestTimeouts(int statusTimeout, int requestTimeout, int interval);

signals:
    void stateChanged(DeviceStates::State state, bool pending);
    void linkChanged(DeviceStates::Link link);
    void updated(const AmbStatus &status);
    void error(const QString &text);
    void resync(Client *client);
    void resyncFinished();

public slots:
    void attach();
    void detach();
    void reserve();
    void release();
    void refresh();
    void resync();
    // Sends the status request over a freshly connected protocol.
    virtual void onConnect();

private slots:
    void onLookup(const QHostInfo &info);
    void onConnectError(QAbstractSocket::SocketError socketError);
    void onDisconnect();
    void onStatusResponse(const AmbStatus &answer);
    void onStatusTimeout();
    void onStatusError(const QString &text);
    void onReserveResponse(quint32 token);
    void onReserveTimeout();
    void onReserveError(const QString &text);
    void onReleaseResponse();
    void onReleaseTimeout();
    void onReleaseError(const QString &text);
    void onResyncStatusResponse(const AmbStatus &answer);
    void onResyncStatusTimeout();
    void onResyncStatusError(const QString &text);
    void onResyncReserveResponse(quint32 token);
    void onResyncReserveTimeout();
    void onResyncReserveError(const QString &text);
    void onResyncClientUpdated(const AmbClient &record);
    void onResyncClientFailed();

private:
    bool refusedWhilePending(const char *operation);
    bool isIdle() const override;
    const QObject *session() const override { return this; }
    void setState(State state);
    void setLink(Link link);
    void popPending(Operation operation);
    void popPendingAny();
    // Keeps a differing answer and announces it.
    void takeStatus(const AmbStatus &answer);
    Repository *findRepository() const;

    void createProtocol();
    void connectProtocol(const QHostAddress &address);
    void startAttaching();
    void nextAddress();
    void setAttached();
    void startReserving();
    void setReserved();
    void startReleasing();
    void startDetaching();
    void detachFromTakenAgent();
    void releaseOnDeletion();
    void setDetached();
    void deleteClients();
    void createClients(bool forResync);
    void resyncReserve();
    void endResync();

    AmbStatusRequest *statusRequest();
    AmbReserveRequest *reserveRequest();
    AmbReleaseRequest *releaseRequest();
    AmbStatusRequest *resyncStatusRequest();
    AmbReserveRequest *resyncReserveRequest();

    State m_state = Detached;
    QList<int> m_pending;
    Link m_link = Ready;
    Role m_role = Survey;
    QPointer<PacketWriter> m_packetWriter;
    bool m_useRelay = false;
    QList<QHostAddress> m_dnsAddresses;
    QList<EndptAddrPort> m_repositoryEntries;
    AmbProtocol *m_protocol = nullptr;
    AmbStatusRequest *m_statusRequest = nullptr;
    AmbReserveRequest *m_reserveRequest = nullptr;
    AmbReleaseRequest *m_releaseRequest = nullptr;
    AmbStatusRequest *m_resyncStatusRequest = nullptr;
    AmbReserveRequest *m_resyncReserveRequest = nullptr;
    QSet<Client *> m_resyncClients;
    AmbStatus *m_status = nullptr;
    QPointer<QObject> m_associatedDevice;
    QPointer<Repository> m_repository;
    int m_lookupId = -1;
    int m_statusTimeout = StatusTimeout;
    int m_requestTimeout = RequestTimeout;
    int m_interval = ResendInterval;
};

using DeviceList = QList<Device *>;
Q_DECLARE_METATYPE(Device *)
