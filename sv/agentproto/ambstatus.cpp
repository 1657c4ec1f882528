/*
 * Implements the copying and comparison that let AmbStatus serve as a value although it is a
 * QObject. The copy constructor starts without a parent and hands the work to the assignment
 * operator, which copies the nine data members and nothing of the QObject part.
 */
#include "ambstatus.h"

AmbStatus::AmbStatus(QObject *parent)
    : QObject(parent)
{
}

AmbStatus::AmbStatus(const AmbStatus &other)
    : QObject(nullptr)
{
    *this = other;
}

AmbStatus &AmbStatus::operator=(const AmbStatus &other)
{
    m_name = other.m_name;
    m_owner = other.m_owner;
    m_buildVersion = other.m_buildVersion;
    m_capabilities = other.m_capabilities;
    m_numClients = other.m_numClients;
    m_clientIndexList = other.m_clientIndexList;
    m_activeList = other.m_activeList;
    m_reserveToken = other.m_reserveToken;
    m_protocolVersion = other.m_protocolVersion;
    return *this;
}

bool AmbStatus::operator==(const AmbStatus &other) const
{
    // Compares the same nine members that assignment copies; a member added to the class belongs
    // in both, or a difference in it would go unnoticed.
    return m_name == other.m_name && m_owner == other.m_owner && m_buildVersion == other.m_buildVersion
           && m_capabilities == other.m_capabilities && m_numClients == other.m_numClients
           && m_clientIndexList == other.m_clientIndexList && m_activeList == other.m_activeList
           && m_reserveToken == other.m_reserveToken && m_protocolVersion == other.m_protocolVersion;
}
