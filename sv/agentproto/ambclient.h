/*
 * Holds one interface's record as plain data that can be copied, compared and sent through
 * signals. AmbClientFuture fills it through the setters while decoding an answer, and IfChange
 * borrows its status enums. The association members come from WlanAssociation and are only
 * published as properties here. The setters store the value and emit nothing, so a holder learns
 * of a change by comparing records.
 */
#pragma once

#include "wlanassociation.h"

#include <QHostAddress>
#include <QMetaType>
#include <QObject>
#include <QStringList>

// What an agent reports about one of its network interfaces: identity, WLAN
// association and addressing. A QObject used as a value: copies have no parent.
class AmbClient : public QObject, public WlanAssociation
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(Type type READ type WRITE setType)
    Q_PROPERTY(QStringList capabilities READ capabilities WRITE setCapabilities)
    Q_PROPERTY(QString macAddress READ macAddress WRITE setMacAddress)
    Q_PROPERTY(quint32 linkSpeed READ linkSpeed WRITE setLinkSpeed)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid)
    Q_PROPERTY(qint32 rssi READ rssi WRITE setRssi)
    Q_PROPERTY(qint32 noise READ noise WRITE setNoise)
    Q_PROPERTY(QStringList phyTypes READ phyTypes WRITE setPhyTypes)
    Q_PROPERTY(QString dot11AuthAlgo READ dot11AuthAlgo WRITE setDot11AuthAlgo)
    Q_PROPERTY(QString dot11CipherAlgo READ dot11CipherAlgo WRITE setDot11CipherAlgo)
    Q_PROPERTY(QHostAddress ipAddress READ ipAddress WRITE setIpAddress)
    Q_PROPERTY(QHostAddress dhcpServer READ dhcpServer WRITE setDhcpServer)
    Q_PROPERTY(QHostAddress gateway READ gateway WRITE setGateway)
    Q_PROPERTY(QHostAddress dnsServer READ dnsServer WRITE setDnsServer)
    Q_PROPERTY(WlanL2Status wlanL2Status READ wlanL2Status WRITE setWlanL2Status)
    Q_PROPERTY(EnetL2Status enetL2Status READ enetL2Status WRITE setEnetL2Status)
    Q_PROPERTY(L3Status l3Status READ l3Status WRITE setL3Status)

public:
    // The type decides which link status counts: the decoder fills wlanL2Status for Wireless and
    // enetL2Status for every other type.
    enum Type { Unknown = 0, Ethernet = 1, Wireless = 2 };
    Q_ENUM(Type)
    enum WlanL2Status {
        // The enums are unscoped and share the class's scope, so these names carry a prefix to
        // keep them apart from those of the other two.
        WlanUninitialized = 0,
        WlanNotReady = 1,
        WlanConnected = 2,
        WlanAdHocNetworkFormed = 3,
        WlanDisconnecting = 4,
        WlanDisconnected = 5,
        WlanAssociating = 6,
        WlanDiscovering = 7,
        WlanAuthenticating = 8,
        WlanError = 9
    };
    Q_ENUM(WlanL2Status)
    enum EnetL2Status {
        // Prefixed for the same reason. The numbers differ from the WLAN ones, Connected being 5
        // here and 2 there, so a raw state means nothing without the interface type.
        EnetUninitialized = 0,
        EnetNonOperational = 1,
        EnetUnreachable = 2,
        EnetDisconnected = 3,
        EnetConnecting = 4,
        EnetConnected = 5,
        EnetOperational = 6,
        EnetError = 7
    };
    // Makes the names available to the meta-object system, so that a value can be printed or
    // looked up by name.
    Q_ENUM(EnetL2Status)
    enum L3Status { Uninitialized = 0, Disconnected = 1, Connected = 2, Error = 3 };
    Q_ENUM(L3Status)

    explicit AmbClient(QObject *parent = nullptr);
    // The copy has no parent, so whoever makes it owns it; signal connections are not copied.
    AmbClient(const AmbClient &other);
    AmbClient &operator=(const AmbClient &other);
    // Compares every member, the association included, but nothing of the QObject such as its
    // parent or object name.
    bool operator==(const AmbClient &other) const;
    bool operator!=(const AmbClient &other) const { return !(*this == other); }

    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }
    Type type() const { return m_type; }
    void setType(Type type) { m_type = type; }
    // Returns a copy; changing it does not change the record.
    QStringList capabilities() const { return m_capabilities; }
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    // Kept and compared as text, so the same address in another spelling counts as different.
    QString macAddress() const { return m_macAddress; }
    void setMacAddress(const QString &address) { m_macAddress = address; }
    quint32 linkSpeed() const { return m_linkSpeed; }
    void setLinkSpeed(quint32 speed) { m_linkSpeed = speed; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QHostAddress ipAddress() const { return m_ipAddress; }
    void setIpAddress(const QHostAddress &address) { m_ipAddress = address; }
    QHostAddress dhcpServer() const { return m_dhcpServer; }
    void setDhcpServer(const QHostAddress &address) { m_dhcpServer = address; }
    QHostAddress gateway() const { return m_gateway; }
    void setGateway(const QHostAddress &address) { m_gateway = address; }
    QHostAddress dnsServer() const { return m_dnsServer; }
    void setDnsServer(const QHostAddress &address) { m_dnsServer = address; }
    // Stays WlanUninitialized in a decoded record whose type is not Wireless.
    WlanL2Status wlanL2Status() const { return m_wlanL2Status; }
    void setWlanL2Status(WlanL2Status status) { m_wlanL2Status = status; }
    // Stays EnetUninitialized in a decoded record of a Wireless interface.
    EnetL2Status enetL2Status() const { return m_enetL2Status; }
    void setEnetL2Status(EnetL2Status status) { m_enetL2Status = status; }
    L3Status l3Status() const { return m_l3Status; }
    void setL3Status(L3Status status) { m_l3Status = status; }

private:
    // The initialisers give each new record the same defined state, so two fresh ones compare
    // equal.
    quint32 m_index = 0;
    Type m_type = Unknown;
    QStringList m_capabilities;
    QString m_macAddress;
    quint32 m_linkSpeed = 0;
    QString m_name;
    // The four addresses start out null, which QHostAddress::isNull() tells.
    QHostAddress m_ipAddress;
    QHostAddress m_dhcpServer;
    QHostAddress m_gateway;
    QHostAddress m_dnsServer;
    WlanL2Status m_wlanL2Status = WlanUninitialized;
    EnetL2Status m_enetL2Status = EnetUninitialized;
    L3Status m_l3Status = Uninitialized;
};

// Lets a record travel in a QVariant, which needs the public default and copy constructors above.
// Queued signals also need the registration at run time that AmbClientFuture's constructor does.
Q_DECLARE_METATYPE(AmbClient)
