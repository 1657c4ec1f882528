#pragma once

#include <QString>
#include <QStringList>

// The WLAN association an agent reports for an interface, in its interface answers
// and in each recorded change: the BSS, its SSID, signal and noise, PHY types,
// authentication and cipher.
class WlanAssociation
{
public:
    QString bssid() const { return m_bssid; }
    void setBssid(const QString &bssid) { m_bssid = bssid; }
    QString ssid() const { return m_ssid; }
    void setSsid(const QString &ssid) { m_ssid = ssid; }
    qint32 rssi() const { return m_rssi; }
    void setRssi(qint32 rssi) { m_rssi = rssi; }
    qint32 noise() const { return m_noise; }
    void setNoise(qint32 noise) { m_noise = noise; }
    QStringList phyTypes() const { return m_phyTypes; }
    void setPhyTypes(const QStringList &types) { m_phyTypes = types; }
    QString dot11AuthAlgo() const { return m_dot11AuthAlgo; }
    void setDot11AuthAlgo(const QString &algo) { m_dot11AuthAlgo = algo; }
    QString dot11CipherAlgo() const { return m_dot11CipherAlgo; }
    void setDot11CipherAlgo(const QString &algo) { m_dot11CipherAlgo = algo; }

    bool sameAssociation(const WlanAssociation &other) const
    {
        return m_bssid == other.m_bssid && m_ssid == other.m_ssid && m_rssi == other.m_rssi
               && m_noise == other.m_noise && m_phyTypes == other.m_phyTypes
               && m_dot11AuthAlgo == other.m_dot11AuthAlgo && m_dot11CipherAlgo == other.m_dot11CipherAlgo;
    }

private:
    QString m_bssid;
    QString m_ssid;
    qint32 m_rssi = 0;
    qint32 m_noise = 0;
    QStringList m_phyTypes;
    QString m_dot11AuthAlgo;
    QString m_dot11CipherAlgo;
};
