/*
 * Gives a QObject value semantics by copying and comparing its eight fields by hand, as QObject
 * itself cannot be copied. A new field must go into both operator= and operator==, or copies lose
 * it and comparisons miss it.
 */
#include "bssidentry.h"

BssidEntry::BssidEntry(QObject *parent)
    : QObject(parent)
{
}

BssidEntry::BssidEntry(const BssidEntry &other)
    : QObject(nullptr)
{
    *this = other;
}

// Parent, object name and connections are not copied.
BssidEntry &BssidEntry::operator=(const BssidEntry &other)
{
    m_ssid = other.m_ssid;
    m_supportedRates = other.m_supportedRates;
    m_bssid = other.m_bssid;
    m_capabilities = other.m_capabilities;
    m_rssi = other.m_rssi;
    m_channel = other.m_channel;
    m_privacyEnabled = other.m_privacyEnabled;
    m_bssMode = other.m_bssMode;
    return *this;
}

bool BssidEntry::operator==(const BssidEntry &other) const
{
    return m_ssid == other.m_ssid && m_supportedRates == other.m_supportedRates && m_bssid == other.m_bssid
           && m_capabilities == other.m_capabilities && m_rssi == other.m_rssi && m_channel == other.m_channel
           && m_privacyEnabled == other.m_privacyEnabled && m_bssMode == other.m_bssMode;
}
