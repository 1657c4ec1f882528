/*
 * Declares the object that stands for one interface of an agent and the cached data its readers
 * return. The readers of interface data go through recordValue() to one AmbClient record, which is
 * null until ifInfo() has been answered, and give a neutral value until then. The request slots
 * are asynchronous: the outcome comes through the signals. Device creates the object as its child,
 * sets index, link flag and protocol and then calls ifInfo(); that order matters because commands
 * take index and protocol when they are first made.
 */
#pragma once

#include "agentproto/ambclient.h"
#include "agentproto/ambclientstate.h"
#include "base/bssidentry.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

class AmbProtocol;
class ConnectClientCommand;
class Device;
class DisconnectClientCommand;
class Flow;
class FlowManager;
class IfChangeInfoCommand;
class IfInfoCommand;
class OidInfoCommand;
class ScanCommand;

// One network interface of a reserved agent: the latest interface record and the
// queries and WiFi commands of that interface. Lives while its Device is Reserved.
class Client : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Device *device READ device)
    Q_PROPERTY(AmbClient *client READ client)
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(AmbClient::Type type READ type)
    Q_PROPERTY(QStringList capabilities READ capabilities)
    Q_PROPERTY(QString macAddress READ macAddress)
    Q_PROPERTY(quint32 linkSpeed READ linkSpeed)
    Q_PROPERTY(bool interfaceUp READ interfaceUp WRITE setInterfaceUp)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString profile READ profile)
    Q_PROPERTY(QString bssid READ bssid)
    Q_PROPERTY(QString ssid READ ssid)
    Q_PROPERTY(qint32 rssi READ rssi)
    Q_PROPERTY(qint32 noise READ noise)
    Q_PROPERTY(QStringList phyTypes READ phyTypes)
    Q_PROPERTY(QString dot11AuthAlgo READ dot11AuthAlgo)
    Q_PROPERTY(QString dot11CipherAlgo READ dot11CipherAlgo)
    Q_PROPERTY(QHostAddress ipAddress READ ipAddress)
    Q_PROPERTY(QHostAddress dhcpServer READ dhcpServer)
    Q_PROPERTY(QHostAddress gateway READ gateway)
    Q_PROPERTY(QHostAddress dnsServer READ dnsServer)
    Q_PROPERTY(AmbClient::WlanL2Status wlanL2Status READ wlanL2Status)
    Q_PROPERTY(AmbClient::EnetL2Status enetL2Status READ enetL2Status)
    Q_PROPERTY(AmbClient::L3Status l3Status READ l3Status)
    Q_PROPERTY(QString service READ service)
    Q_PROPERTY(QByteArray oidValue READ oidValue)
    Q_PROPERTY(BssidEntryValues bssidEntries READ bssidEntries)
    Q_PROPERTY(IfChangeValues ifChanges READ ifChanges)
    Q_PROPERTY(FlowManager *flowManager READ flowManager WRITE setFlowManager)

public:
    explicit Client(QObject *parent = nullptr);

    Device *device() const;
    // Null before the first good ifInfo() answer; the record belongs to this Client and must not
    // be deleted by the caller.
    AmbClient *client() const { return m_record; }
    quint32 index() const { return m_index; }
    // Reaches only commands created afterwards; call it before the first request.
    void setIndex(quint32 index) { m_index = index; }
    bool interfaceUp() const { return m_interfaceUp; }
    // Comes from the active list of the device status in Device::createClients(); an ifInfo()
    // answer does not change it.
    void setInterfaceUp(bool up) { m_interfaceUp = up; }
    AmbProtocol *protocol() const;

    // The second argument is what the reader gives while there is no record, so type() is Unknown
    // and rssi() is 0 at first. Its type must match the return type exactly, hence 0u for the
    // unsigned link speed.
    AmbClient::Type type() const { return recordValue(&AmbClient::type, AmbClient::Unknown); }
    QStringList capabilities() const { return recordValue(&AmbClient::capabilities, QStringList()); }
    QString macAddress() const { return recordValue(&AmbClient::macAddress, QString()); }
    quint32 linkSpeed() const { return recordValue(&AmbClient::linkSpeed, 0u); }
    QString name() const { return recordValue(&AmbClient::name, QString()); }
    QString bssid() const { return recordValue(&AmbClient::bssid, QString()); }
    QString ssid() const { return recordValue(&AmbClient::ssid, QString()); }
    qint32 rssi() const { return recordValue(&AmbClient::rssi, 0); }
    qint32 noise() const { return recordValue(&AmbClient::noise, 0); }
    QStringList phyTypes() const { return recordValue(&AmbClient::phyTypes, QStringList()); }
    QString dot11AuthAlgo() const { return recordValue(&AmbClient::dot11AuthAlgo, QString()); }
    QString dot11CipherAlgo() const { return recordValue(&AmbClient::dot11CipherAlgo, QString()); }
    QHostAddress ipAddress() const { return recordValue(&AmbClient::ipAddress, QHostAddress()); }
    QHostAddress dhcpServer() const { return recordValue(&AmbClient::dhcpServer, QHostAddress()); }
    QHostAddress gateway() const { return recordValue(&AmbClient::gateway, QHostAddress()); }
    QHostAddress dnsServer() const { return recordValue(&AmbClient::dnsServer, QHostAddress()); }
    AmbClient::WlanL2Status wlanL2Status() const
    {
        return recordValue(&AmbClient::wlanL2Status, AmbClient::WlanUninitialized);
    }
    AmbClient::EnetL2Status enetL2Status() const
    {
        return recordValue(&AmbClient::enetL2Status, AmbClient::EnetUninitialized);
    }
    AmbClient::L3Status l3Status() const { return recordValue(&AmbClient::l3Status, AmbClient::Uninitialized); }

    QString profile() const;
    QString service() const;
    QByteArray oidValue() const;
    BssidEntryValues bssidEntries() const;
    IfChangeValues ifChanges() const { return m_ifChanges; }

    // The explicitly set allocator, else the one beside the owning device.
    FlowManager *flowManager() const;
    // The manager is not owned; null brings back the search beside the device.
    void setFlowManager(FlowManager *manager);

    // "alias [address:service]" of the owning device.
    QString displayName() const;

    // The flow's commands travel over this interface's agent.
    void bindFlow(Flow *flow) const;

signals:
    // Four overloads share the name, so a connect by function pointer has to pick one with
    // qOverload, as Device does for AmbClient.
    void updated(const AmbClient &record);
    void updated(const QByteArray &oidValue);
    void updated(const BssidEntryValues &entries);
    void updated(const IfChangeValues &changes);
    // Goes out for each end of the connect command except Timeout, so it does not say that the
    // interface has joined the network.
    void connectSent();
    void disconnected();
    // timeout() and error() are shared by the requests and do not name the one that failed.
    void timeout();
    void error();

public slots:
    void setProtocol(AmbProtocol *protocol);
    void ifInfo();
    void oidInfo(quint32 oidCode);
    void ifChangeInfo();
    void scan();
    void connectToSsid(const QString &ssid);
    // Hides QObject::disconnect for a Client, so unhooking the signals of one needs the qualified
    // QObject::disconnect call.
    void disconnect();

private slots:
    void onIfInfoFinished();
    void onOidInfoFinished();
    void onIfChangeInfoFinished();
    void onScanFinished();
    void onConnectFinished();
    void onDisconnectFinished();
    void onIfInfoUpdate(const QString &status);
    void onOidInfoUpdate(const QString &status);
    void onIfChangeInfoUpdate(const QString &status);
    void onScanUpdate(const QString &status);
    void onConnectUpdate(const QString &status);
    void onDisconnectUpdate(const QString &status);

private:
    // read: a reader of AmbClient or of one of its bases.
    template <typename T, typename Record>
    T recordValue(T (Record::*read)() const, T empty) const
    {
        return m_record ? (m_record->*read)() : empty;
    }
    bool hasProtocol(const char *routine) const;
    // Creates the command of a kind on its first request, wired to its slots.
    template <typename C>
    C *command(C *&slot, void (Client::*finished)(), void (Client::*update)(const QString &));
    // Ends in Error or Timeout with the matching signal; true when it did.
    bool reportFailure(int state);

    // Copied into a command at its creation; 1 applies if setIndex() is not called before.
    quint32 m_index = 1;
    bool m_interfaceUp = false;
    // A QPointer, since the protocol belongs to someone else and can go first; requests after that
    // are refused by hasProtocol().
    QPointer<AmbProtocol> m_protocol;
    // Null until the first request of its kind; the request methods use that to see whether a
    // command still needs its index.
    IfInfoCommand *m_ifInfo = nullptr;
    OidInfoCommand *m_oidInfo = nullptr;
    IfChangeInfoCommand *m_ifChangeInfo = nullptr;
    ScanCommand *m_scan = nullptr;
    ConnectClientCommand *m_connect = nullptr;
    DisconnectClientCommand *m_disconnect = nullptr;
    AmbClient *m_record = nullptr;
    IfChangeValues m_ifChanges;
    QPointer<FlowManager> m_flowManager;
};

using ClientList = QList<Client *>;
// Lets a Client pointer travel in a QVariant.
Q_DECLARE_METATYPE(Client *)
