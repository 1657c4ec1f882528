/*
 * Holds what happened to an interface as plain values: an AmbClientState names the interface and
 * carries a list of IfChange entries. An entry repeats the association, link and address of its
 * moment, so it can be read without its neighbours. Both classes define copying themselves because
 * QObject forbids it, and the list and the signals rely on that.
 */
#pragma once

#include "ambclient.h"

#include "wlanassociation.h"

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>

// One recorded state change of an agent's interface. A QObject used as a
// value: copies have no parent.
class IfChange : public QObject, public WlanAssociation
{
    Q_OBJECT
    Q_PROPERTY(AmbClient::WlanL2Status wlanL2Status READ wlanL2Status WRITE setWlanL2Status)
    Q_PROPERTY(AmbClient::EnetL2Status enetL2Status READ enetL2Status WRITE setEnetL2Status)
    Q_PROPERTY(AmbClient::L3Status l3Status READ l3Status WRITE setL3Status)
    Q_PROPERTY(quint32 linkSpeed READ linkSpeed WRITE setLinkSpeed)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid)
    Q_PROPERTY(qint32 rssi READ rssi WRITE setRssi)
    Q_PROPERTY(qint32 noise READ noise WRITE setNoise)
    Q_PROPERTY(QStringList phyTypes READ phyTypes WRITE setPhyTypes)
    Q_PROPERTY(QString dot11AuthAlgo READ dot11AuthAlgo WRITE setDot11AuthAlgo)
    Q_PROPERTY(QString dot11CipherAlgo READ dot11CipherAlgo WRITE setDot11CipherAlgo)
    Q_PROPERTY(quint64 timestamp READ timestamp WRITE setTimestamp)
    Q_PROPERTY(QHostAddress ipAddress READ ipAddress WRITE setIpAddress)

public:
    // The default argument also makes this the default constructor that the metatype declaration
    // below needs.
    explicit IfChange(QObject *parent = nullptr);
    // The copy belongs to whoever holds it, such as the list it is put in.
    IfChange(const IfChange &other);
    IfChange &operator=(const IfChange &other);
    // Also used by QList when two histories are compared.
    bool operator==(const IfChange &other) const;
    bool operator!=(const IfChange &other) const { return !(*this == other); }

    // An entry does not hold the interface type; the AmbClientState around it does, and that tells
    // which of the two link states applies.
    AmbClient::WlanL2Status wlanL2Status() const { return m_wlanL2Status; }
    void setWlanL2Status(AmbClient::WlanL2Status status) { m_wlanL2Status = status; }
    AmbClient::EnetL2Status enetL2Status() const { return m_enetL2Status; }
    void setEnetL2Status(AmbClient::EnetL2Status status) { m_enetL2Status = status; }
    AmbClient::L3Status l3Status() const { return m_l3Status; }
    void setL3Status(AmbClient::L3Status status) { m_l3Status = status; }
    quint32 linkSpeed() const { return m_linkSpeed; }
    void setLinkSpeed(quint32 speed) { m_linkSpeed = speed; }
    // The agent's clock at the change.
    quint64 timestamp() const { return m_timestamp; }
    // Stored as given, with no conversion to local time.
    void setTimestamp(quint64 timestamp) { m_timestamp = timestamp; }
    QHostAddress ipAddress() const { return m_ipAddress; }
    void setIpAddress(const QHostAddress &address) { m_ipAddress = address; }

private:
    // A new entry starts uninitialised on all layers, with a null address.
    AmbClient::WlanL2Status m_wlanL2Status = AmbClient::WlanUninitialized;
    AmbClient::EnetL2Status m_enetL2Status = AmbClient::EnetUninitialized;
    AmbClient::L3Status m_l3Status = AmbClient::Uninitialized;
    quint32 m_linkSpeed = 0;
    quint64 m_timestamp = 0;
    QHostAddress m_ipAddress;
};

using IfChangeValues = QList<IfChange>;

// An interface's recent state changes, oldest first, at most eight.
class AmbClientState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(AmbClient::Type type READ type WRITE setType)
    Q_PROPERTY(IfChangeValues ifChangeValues READ ifChangeValues WRITE setIfChangeValues)

public:
    // setIfChangeValues() takes a list as it is, so whoever fills it keeps to this limit and to
    // the order.
    static constexpr int MaxChanges = 8;

    // Starts with index 0, an unknown type and no changes.
    explicit AmbClientState(QObject *parent = nullptr);
    AmbClientState(const AmbClientState &other);
    AmbClientState &operator=(const AmbClientState &other);
    bool operator==(const AmbClientState &other) const;
    bool operator!=(const AmbClientState &other) const { return !(*this == other); }

    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }
    AmbClient::Type type() const { return m_type; }
    void setType(AmbClient::Type type) { m_type = type; }
    // Returns a copy of the list: to add a change, alter the copy and hand it back with
    // setIfChangeValues().
    IfChangeValues ifChangeValues() const { return m_ifChangeValues; }
    void setIfChangeValues(const IfChangeValues &values) { m_ifChangeValues = values; }

private:
    quint32 m_index = 0;
    AmbClient::Type m_type = AmbClient::Unknown;
    IfChangeValues m_ifChangeValues;
};

// The declarations let these types be kept in a QVariant and serve as property types; they must
// follow the complete classes.
Q_DECLARE_METATYPE(IfChange)
Q_DECLARE_METATYPE(IfChangeValues)
Q_DECLARE_METATYPE(AmbClientState)
