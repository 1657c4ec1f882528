/*
 * Copies and compares scan pages by their three data fields; the QObject part takes no part in
 * either.
 */
#include "ambscanresult.h"

AmbScanResult::AmbScanResult(QObject *parent)
    : QObject(parent)
{
}

// Parent, object name and connections stay with the source object.
AmbScanResult::AmbScanResult(const AmbScanResult &other)
    : QObject(nullptr)
{
    *this = other;
}

AmbScanResult &AmbScanResult::operator=(const AmbScanResult &other)
{
    m_index = other.m_index;
    m_totalEntries = other.m_totalEntries;
    m_bssidEntries = other.m_bssidEntries;
    return *this;
}

bool AmbScanResult::operator==(const AmbScanResult &other) const
{
    return m_index == other.m_index && m_totalEntries == other.m_totalEntries
           && m_bssidEntries == other.m_bssidEntries;
}
