#include "ambclientstate.h"

IfChange::IfChange(QObject *parent)
    : QObject(parent)
{
}

IfChange::IfChange(const IfChange &other)
    : QObject(nullptr)
{
    *this = other;
}

IfChange &IfChange::operator=(const IfChange &other)
{
    m_wlanL2Status = other.m_wlanL2Status;
    m_enetL2Status = other.m_enetL2Status;
    m_l3Status = other.m_l3Status;
    m_linkSpeed = other.m_linkSpeed;
    m_bssid = other.m_bssid;
    m_ssid = other.m_ssid;
    m_rssi = other.m_rssi;
    m_noise = other.m_noise;
    m_phyTypes = other.m_phyTypes;
    m_dot11AuthAlgo = other.m_dot11AuthAlgo;
    m_dot11CipherAlgo = other.m_dot11CipherAlgo;
    m_timestamp = other.m_timestamp;
    m_ipAddress = other.m_ipAddress;
    return *this;
}

bool IfChange::operator==(const IfChange &other) const
{
    return m_wlanL2Status == other.m_wlanL2Status && m_enetL2Status == other.m_enetL2Status
           && m_l3Status == other.m_l3Status && m_linkSpeed == other.m_linkSpeed && m_bssid == other.m_bssid
           && m_ssid == other.m_ssid && m_rssi == other.m_rssi && m_noise == other.m_noise
           && m_phyTypes == other.m_phyTypes && m_dot11AuthAlgo == other.m_dot11AuthAlgo
           && m_dot11CipherAlgo == other.m_dot11CipherAlgo && m_timestamp == other.m_timestamp
           && m_ipAddress == other.m_ipAddress;
}

AmbClientState::AmbClientState(QObject *parent)
    : QObject(parent)
{
}

AmbClientState::AmbClientState(const AmbClientState &other)
    : QObject(nullptr)
{
    *this = other;
}

AmbClientState &AmbClientState::operator=(const AmbClientState &other)
{
    m_index = other.m_index;
    m_type = other.m_type;
    m_ifChangeValues = other.m_ifChangeValues;
    return *this;
}

bool AmbClientState::operator==(const AmbClientState &other) const
{
    return m_index == other.m_index && m_type == other.m_type && m_ifChangeValues == other.m_ifChangeValues;
}
