#pragma once

#include <QDomElement>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>

// How the clients of a network get their IPv4 address.
struct AddressingData
{
    bool isStatic = false;  // false: DHCP
    QString ipv4Address;
    QString subnetMask;
    QString defaultGateway;
};

// The WiFi security settings of a network profile. wepKey, pskKey, eapTlsPassword,
// eapTtlsPassword and leapPassword are secrets.
struct SecurityData
{
    QString authenticationMethod = QStringLiteral("Open");
    QString encryptionType = QStringLiteral("None");
    QString keyType;
    bool allowCckm = false;
    int wepKeyNumber = 0;
    bool wepKeyIsHex = false;
    QString wepKey;
    bool pskIsHex = false;
    QString pskKey;
    QString eapTlsRootCertificate;
    QString eapTlsClientCertificate;
    QString eapTlsPrivateKey;
    QString eapTlsUsername;
    QString eapTlsPassword;  // import password of the client certificate
    QString eapTtlsRootCertificate;
    QString eapTtlsUsername;
    QString eapTtlsPassword;
    QString eapTtlsAnonymousId;
    bool eapTtlsValidateCertificate = false;
    QString leapUsername;
    QString leapPassword;
};

// Field by field.
bool operator==(const AddressingData &a, const AddressingData &b);
bool operator!=(const AddressingData &a, const AddressingData &b);
bool operator==(const SecurityData &a, const SecurityData &b);
bool operator!=(const SecurityData &a, const SecurityData &b);

Q_DECLARE_METATYPE(AddressingData)
Q_DECLARE_METATYPE(SecurityData)

// A target network of an assessment configuration: the name the configuration
// refers to it by, its SSID, the web-portal credentials, addressing and security.
// Secrets are stored protected for the current user; one that was protected for
// someone else is kept exactly as read and written back unchanged.
class Network : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid)
    Q_PROPERTY(QString webAuthName READ webAuthName WRITE setWebAuthName)
    Q_PROPERTY(QString webAuthPassword READ webAuthPassword WRITE setWebAuthPassword)
    Q_PROPERTY(AddressingData addressing READ addressing WRITE setAddressing)
    Q_PROPERTY(SecurityData security READ security WRITE setSecurity)

public:
    explicit Network(QObject *parent = nullptr);
    // A copy of every field, without parent.
    explicit Network(const Network &other);

    QString name() const { return m_name; }
    QString ssid() const { return m_ssid; }
    QString webAuthName() const { return m_webAuthName; }
    QString webAuthPassword() const { return m_webAuthPassword; }
    AddressingData addressing() const { return m_addressing; }
    SecurityData security() const { return m_security; }

    // Each emits changed() when the value differs; an equal value changes nothing.
    void setName(const QString &name);
    void setSsid(const QString &ssid);
    void setWebAuthName(const QString &name);
    void setWebAuthPassword(const QString &password);
    void setAddressing(const AddressingData &addressing);
    void setSecurity(const SecurityData &security);

    // Fills the configuration's `network` element. Posts an error notice when a
    // secret cannot be protected; such a secret is left out rather than written
    // in the clear.
    void save(QDomElement &element) const;
    // Reads every attribute; a missing one gives an empty text, false or 0. Posts
    // a warning notice naming the profile when secrets were protected for another
    // user or computer.
    void parse(QDomElement &element, const QString &version);

signals:
    void changed();

private:
    template <typename T>
    void assign(T &field, const T &value);

    QString m_name;
    QString m_ssid;
    QString m_webAuthName;
    QString m_webAuthPassword;
    AddressingData m_addressing;
    SecurityData m_security;
    // Secret attribute -> its stored text, for secrets that could not be unprotected.
    QHash<QString, QString> m_foreignSecrets;
};
