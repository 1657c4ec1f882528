/*
 * Stores what was decoded from one agent's status answer, as a set of properties with a setter
 * each. The setters check nothing and do not adjust one another, so whoever fills the object must
 * keep numClients and the two lists in step. AmbStatusFuture does so by building both lists from
 * the same count it stores.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>

using IntList = QList<int>;
using BoolList = QList<bool>;

// What an agent's status answer says about it. A QObject used as a value:
// copies have no parent.
class AmbStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString owner READ owner WRITE setOwner)
    Q_PROPERTY(QString buildVersion READ buildVersion WRITE setBuildVersion)
    Q_PROPERTY(QStringList capabilities READ capabilities WRITE setCapabilities)
    Q_PROPERTY(quint32 numClients READ numClients WRITE setNumClients)
    Q_PROPERTY(QList<int> clientIndexList READ clientIndexList WRITE setClientIndexList)
    Q_PROPERTY(QList<bool> activeList READ activeList WRITE setActiveList)
    Q_PROPERTY(quint32 reserveToken READ reserveToken WRITE setReserveToken)
    Q_PROPERTY(int protocolVersion READ protocolVersion WRITE setProtocolVersion)

public:
    // The default argument makes this the default constructor that Q_DECLARE_METATYPE requires.
    explicit AmbStatus(QObject *parent = nullptr);
    // Written out because QObject forbids copying, so the compiler would supply no copy
    // constructor.
    AmbStatus(const AmbStatus &other);
    AmbStatus &operator=(const AmbStatus &other);
    bool operator==(const AmbStatus &other) const;
    bool operator!=(const AmbStatus &other) const { return !(*this == other); }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString owner() const { return m_owner; }
    void setOwner(const QString &owner) { m_owner = owner; }
    QString buildVersion() const { return m_buildVersion; }
    void setBuildVersion(const QString &version) { m_buildVersion = version; }
    QStringList capabilities() const { return m_capabilities; }
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    quint32 numClients() const { return m_numClients; }
    void setNumClients(quint32 count) { m_numClients = count; }
    // The decoder numbers interfaces from 1: three interfaces give 1, 2, 3.
    IntList clientIndexList() const { return m_clientIndexList; }
    void setClientIndexList(const IntList &list) { m_clientIndexList = list; }
    // Runs parallel to clientIndexList: the flag at position 0 belongs to interface 1.
    BoolList activeList() const { return m_activeList; }
    void setActiveList(const BoolList &list) { m_activeList = list; }
    // The decoder takes this and the protocol version from the message itself, not from the
    // payload fields.
    quint32 reserveToken() const { return m_reserveToken; }
    void setReserveToken(quint32 token) { m_reserveToken = token; }
    int protocolVersion() const { return m_protocolVersion; }
    void setProtocolVersion(int version) { m_protocolVersion = version; }

private:
    QString m_name;
    QString m_owner;
    QString m_buildVersion;
    QStringList m_capabilities;
    // Stays 0, with both lists empty, for an answer of version 2 or lower.
    quint32 m_numClients = 0;
    IntList m_clientIndexList;
    BoolList m_activeList;
    quint32 m_reserveToken = 0;
    int m_protocolVersion = 0;
};

Q_DECLARE_METATYPE(AmbStatus)
