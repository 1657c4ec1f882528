/*
 * Copies and compares the recorded state changes and the history that holds them. A member added
 * to either class belongs in both its assignment and its comparison.
 */
#include "ambclientstate.h"

IfChange::IfChange(QObject *parent)
    : QObject(parent)
{
}

IfChange::IfChange(const IfChange &other)
    : QObject(nullptr), WlanAssociation(other)
{
    *this = other;
}

// The association is assigned by the base class; parent and connections of the target stay as they
// are.
IfChange &IfChange::operator=(const IfChange &other)
{
    WlanAssociation::operator=(other);
    m_wlanL2Status = other.m_wlanL2Status;
    m_enetL2Status = other.m_enetL2Status;
    m_l3Status = other.m_l3Status;
    m_linkSpeed = other.m_linkSpeed;
    m_timestamp = other.m_timestamp;
    m_ipAddress = other.m_ipAddress;
    return *this;
}

// The timestamp counts, so the same state recorded at two times makes two different changes.
bool IfChange::operator==(const IfChange &other) const
{
    return m_wlanL2Status == other.m_wlanL2Status && m_enetL2Status == other.m_enetL2Status
           && m_l3Status == other.m_l3Status && m_linkSpeed == other.m_linkSpeed && sameAssociation(other)
           && m_timestamp == other.m_timestamp && m_ipAddress == other.m_ipAddress;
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

// The lists are equal only with equal changes in the same order.
bool AmbClientState::operator==(const AmbClientState &other) const
{
    return m_index == other.m_index && m_type == other.m_type && m_ifChangeValues == other.m_ifChangeValues;
}
