/*
 * Declares a scan record that is a QObject with properties and yet can be copied like a value.
 * QObject itself forbids copying, so the copy constructor and assignment are written out and carry
 * over the seven fields only. The setters emit no signal, so code that shows a record has to learn
 * of changes some other way.
 */
#pragma once

#include "base/bssidentry.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// Used here only by reference or as a return type, so a source file that calls save() or parse()
// includes the full headers itself.
class QDebug;
class QDomElement;

// One observation of one access point (BSS) from a WiFi scan.
class AccessPoint : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid)
    Q_PROPERTY(QStringList supportedRates READ supportedRates WRITE setSupportedRates)
    Q_PROPERTY(QStringList capabilities READ capabilities WRITE setCapabilities)
    Q_PROPERTY(quint32 channel READ channel WRITE setChannel)
    Q_PROPERTY(bool privacyEnabled READ privacyEnabled WRITE setPrivacyEnabled)
    Q_PROPERTY(BssidEntry::BssMode bssMode READ bssMode WRITE setBssMode)

public:
    // What an empty SSID is stored as.
    static const QString hiddenSsid;

    explicit AccessPoint(QObject *parent = nullptr);
    // The copy gets the parent given here, not the parent of `other`; without one, the caller owns
    // it.
    AccessPoint(const AccessPoint &other, QObject *parent = nullptr);
    AccessPoint(const BssidEntry &entry, QObject *parent);
    AccessPoint &operator=(const AccessPoint &other);

    // Compares the seven fields, with both lists in order: the same rates in another order make
    // two records unequal. The parent plays no part.
    bool operator==(const AccessPoint &other) const;
    bool operator!=(const AccessPoint &other) const { return !(*this == other); }

    QString ssid() const { return m_ssid; }
    // An empty SSID becomes "<hidden>".
    void setSsid(const QString &ssid);
    QString bssid() const { return m_bssid; }
    void setBssid(const QString &bssid) { m_bssid = bssid; }
    QStringList supportedRates() const { return m_supportedRates; }
    void setSupportedRates(const QStringList &rates) { m_supportedRates = rates; }
    QStringList capabilities() const { return m_capabilities; }
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    quint32 channel() const { return m_channel; }
    void setChannel(quint32 channel) { m_channel = channel; }
    bool privacyEnabled() const { return m_privacyEnabled; }
    void setPrivacyEnabled(bool enabled) { m_privacyEnabled = enabled; }
    BssidEntry::BssMode bssMode() const { return m_bssMode; }
    void setBssMode(BssidEntry::BssMode mode) { m_bssMode = mode; }

public slots:
    void save(QDomElement &root) const;
    // `version` is accepted but not used: the same attributes are read for every version.
    void parse(const QDomElement &root, const QString &version);

private:
    // Empty on a default-constructed object; "<hidden>" appears only once setSsid() has run.
    QString m_ssid;
    QStringList m_supportedRates;
    QString m_bssid;
    QStringList m_capabilities;
    quint32 m_channel = 0;
    bool m_privacyEnabled = false;
    BssidEntry::BssMode m_bssMode = BssidEntry::Unknown;
};

using AccessPointList = QList<AccessPoint *>;

QDebug operator<<(QDebug debug, const AccessPoint &accessPoint);

// Lets a QVariant hold a record by value, which needs the public default and copy constructors
// above.
Q_DECLARE_METATYPE(AccessPoint)
