/*
 * Holds the description as plain values behind Qt properties, so it can be reached by name as well
 * as through the accessors. The setters store what they get without checking it and emit no
 * signal, so a holder is not told of changes. The display name is worked out on each call, so
 * without a label it shifts whenever name, address or service is set.
 */
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

// Forward declarations suffice here, because the header only names these types in function
// declarations.
class QDebug;
class QDomElement;

// Who a client of an assessment is: one network interface of an agent as it was
// when measured. Its display name is the key under which the assessment files
// the client's measurements.
class Station : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Type type READ type WRITE setType)
    Q_PROPERTY(QStringList capabilities READ capabilities WRITE setCapabilities)
    Q_PROPERTY(QString macAddress READ macAddress WRITE setMacAddress)
    Q_PROPERTY(quint32 linkSpeed READ linkSpeed WRITE setLinkSpeed)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString profile READ profile WRITE setProfile)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid)
    Q_PROPERTY(QStringList phyTypes READ phyTypes WRITE setPhyTypes)
    Q_PROPERTY(QString dot11AuthAlgo READ dot11AuthAlgo WRITE setDot11AuthAlgo)
    Q_PROPERTY(QString dot11CipherAlgo READ dot11CipherAlgo WRITE setDot11CipherAlgo)
    Q_PROPERTY(QHostAddress ipAddress READ ipAddress WRITE setIpAddress)
    Q_PROPERTY(QHostAddress dhcpServer READ dhcpServer WRITE setDhcpServer)
    Q_PROPERTY(QHostAddress gateway READ gateway WRITE setGateway)
    Q_PROPERTY(QHostAddress dnsServer READ dnsServer WRITE setDnsServer)
    Q_PROPERTY(QString service READ service WRITE setService)

public:
    // parse() falls back on the text "Wireless", so renaming that enumerator means changing the
    // text as well.
    enum Type { Unknown = 0, Ethernet = 1, Wireless = 2 };
    Q_ENUM(Type)

    explicit Station(QObject *parent = nullptr);
    // Stations can be copy-constructed but not assigned, since QObject's assignment is disabled.
    // The copy has no parent, so its creator owns it.
    Station(const Station &other);

    // -1 after reading a type that is no key.
    Type type() const { return static_cast<Type>(m_type); }
    void setType(Type type) { m_type = type; }
    QStringList capabilities() const { return m_capabilities; }
    // Replaces the list, where parse() adds to it.
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    QString macAddress() const { return m_macAddress; }
    void setMacAddress(const QString &address) { m_macAddress = address; }
    quint32 linkSpeed() const { return m_linkSpeed; }
    void setLinkSpeed(quint32 speed) { m_linkSpeed = speed; }
    QString name() const { return m_name; }
    // With asLabel the name also becomes the label, and so the display name.
    void setName(const QString &name, bool asLabel = false);
    QString profile() const { return m_profile; }
    // Stored as given; parse() by contrast passes the profile through currentHostTypeName().
    void setProfile(const QString &profile) { m_profile = profile; }
    QString bssid() const { return m_bssid; }
    void setBssid(const QString &bssid) { m_bssid = bssid; }
    QString ssid() const { return m_ssid; }
    void setSsid(const QString &ssid) { m_ssid = ssid; }
    QStringList phyTypes() const { return m_phyTypes; }
    void setPhyTypes(const QStringList &types) { m_phyTypes = types; }
    QString dot11AuthAlgo() const { return m_dot11AuthAlgo; }
    void setDot11AuthAlgo(const QString &algo) { m_dot11AuthAlgo = algo; }
    QString dot11CipherAlgo() const { return m_dot11CipherAlgo; }
    void setDot11CipherAlgo(const QString &algo) { m_dot11CipherAlgo = algo; }
    QHostAddress ipAddress() const { return m_ipAddress; }
    // While there is no label the address is part of displayName(), so setting it later changes
    // the key.
    void setIpAddress(const QHostAddress &address) { m_ipAddress = address; }
    QHostAddress dhcpServer() const { return m_dhcpServer; }
    void setDhcpServer(const QHostAddress &address) { m_dhcpServer = address; }
    QHostAddress gateway() const { return m_gateway; }
    void setGateway(const QHostAddress &address) { m_gateway = address; }
    QHostAddress dnsServer() const { return m_dnsServer; }
    void setDnsServer(const QHostAddress &address) { m_dnsServer = address; }
    QString service() const { return m_service; }
    // Part of displayName() in the same way as the address.
    void setService(const QString &service) { m_service = service; }

    // The label when set, else "name [ip:service]".
    QString displayName() const;

public slots:
    // Being slots, save() and parse() can also be invoked by name through the meta-object.
    void save(QDomElement &root) const;
    // The version is ignored, so elements of any version are read alike.
    void parse(const QDomElement &root, const QString &version);

private:
    // An int rather than a Type, because reading an unknown key stores -1, which is no enumerator.
    int m_type = Unknown;
    QStringList m_capabilities;
    QString m_macAddress;
    quint32 m_linkSpeed = 0;
    QString m_name;
    // Empty means no label. It is set through setName() with asLabel, which parse() uses.
    QString m_label;
    QString m_profile;
    QString m_bssid;
    QString m_ssid;
    QStringList m_phyTypes;
    QString m_dot11AuthAlgo;
    QString m_dot11CipherAlgo;
    // This and the other addresses are null until set, and a null one is saved as an empty text.
    QHostAddress m_ipAddress;
    QHostAddress m_dhcpServer;
    QHostAddress m_gateway;
    QHostAddress m_dnsServer;
    QString m_service;
};

QDebug operator<<(QDebug debug, const Station &station);
