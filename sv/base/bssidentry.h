/*
 * Holds one scanned BSS as plain fields behind Qt properties, so that code can fill and read an
 * entry by property name as well as through the accessors. The setters store what they get,
 * without range checks or change signals. Copying and comparing cover the fields only, which lets
 * entries live by value in a QList and travel in a QVariant.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>

// One BSS of a scan list as the agent reports it. A QObject used as a value:
// copies have no parent.
class BssidEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid)
    Q_PROPERTY(QStringList supportedRates READ supportedRates WRITE setSupportedRates)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid)
    Q_PROPERTY(QStringList capabilities READ capabilities WRITE setCapabilities)
    Q_PROPERTY(qreal rssi READ rssi WRITE setRssi)
    Q_PROPERTY(quint32 channel READ channel WRITE setChannel)
    Q_PROPERTY(bool privacyEnabled READ privacyEnabled WRITE setPrivacyEnabled)
    Q_PROPERTY(BssMode bssMode READ bssMode WRITE setBssMode)

public:
    enum BssMode { Infrastructure = 0, Independent = 1, Unknown = 2 };
    // Registers the key names with the meta-object, so the bssMode property can also be set from a
    // text such as "Independent".
    Q_ENUM(BssMode)

    explicit BssidEntry(QObject *parent = nullptr);
    // Must stay public and callable without a parent argument: QList and the meta-type declaration
    // below copy entries through it.
    BssidEntry(const BssidEntry &other);
    BssidEntry &operator=(const BssidEntry &other);
    bool operator==(const BssidEntry &other) const;
    bool operator!=(const BssidEntry &other) const { return !(*this == other); }

    QString ssid() const { return m_ssid; }
    void setSsid(const QString &ssid) { m_ssid = ssid; }
    // Rate names in Mbit/s, "(b)" marking a basic rate.
    QStringList supportedRates() const { return m_supportedRates; }
    void setSupportedRates(const QStringList &rates) { m_supportedRates = rates; }
    QString bssid() const { return m_bssid; }
    void setBssid(const QString &bssid) { m_bssid = bssid; }
    // The thirteen lines describing the 802.11 capability information.
    QStringList capabilities() const { return m_capabilities; }
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    qreal rssi() const { return m_rssi; }
    void setRssi(qreal rssi) { m_rssi = rssi; }
    quint32 channel() const { return m_channel; }
    void setChannel(quint32 channel) { m_channel = channel; }
    bool privacyEnabled() const { return m_privacyEnabled; }
    void setPrivacyEnabled(bool enabled) { m_privacyEnabled = enabled; }
    BssMode bssMode() const { return m_bssMode; }
    void setBssMode(BssMode mode) { m_bssMode = mode; }

private:
    QString m_ssid;
    QStringList m_supportedRates;
    QString m_bssid;
    QStringList m_capabilities;
    qreal m_rssi = 0;
    quint32 m_channel = 0;
    bool m_privacyEnabled = false;
    // An entry never filled in reads as Unknown rather than as Infrastructure, the enumeration's
    // zero value.
    BssMode m_bssMode = Unknown;
};

using BssidEntryValues = QList<BssidEntry>;

// Lets a QVariant hold a single entry or a whole list.
Q_DECLARE_METATYPE(BssidEntry)
Q_DECLARE_METATYPE(BssidEntryValues)
