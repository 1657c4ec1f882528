/*
 * Copies and compares interface records member by member, since QObject itself cannot be copied.
 * Copy construction goes through assignment, and assignment and comparison list the same members,
 * so a new one has to be added to both.
 */
#include "ambclient.h"

AmbClient::AmbClient(QObject *parent)
    : QObject(parent)
{
}

AmbClient::AmbClient(const AmbClient &other)
    : QObject(nullptr), WlanAssociation(other)
{
    *this = other;
}

// The QObject part is left alone: the target keeps its own parent and connections.
AmbClient &AmbClient::operator=(const AmbClient &other)
{
    WlanAssociation::operator=(other);
    m_index = other.m_index;
    m_type = other.m_type;
    m_capabilities = other.m_capabilities;
    m_macAddress = other.m_macAddress;
    m_linkSpeed = other.m_linkSpeed;
    m_name = other.m_name;
    m_ipAddress = other.m_ipAddress;
    m_dhcpServer = other.m_dhcpServer;
    m_gateway = other.m_gateway;
    m_dnsServer = other.m_dnsServer;
    m_wlanL2Status = other.m_wlanL2Status;
    m_enetL2Status = other.m_enetL2Status;
    m_l3Status = other.m_l3Status;
    return *this;
}

// sameAssociation() covers the members held in WlanAssociation; the index counts too, so equal
// interfaces under different numbers differ.
bool AmbClient::operator==(const AmbClient &other) const
{
    return m_index == other.m_index && m_type == other.m_type && m_capabilities == other.m_capabilities
           && m_macAddress == other.m_macAddress && m_linkSpeed == other.m_linkSpeed && m_name == other.m_name
           && sameAssociation(other) && m_ipAddress == other.m_ipAddress && m_dhcpServer == other.m_dhcpServer
           && m_gateway == other.m_gateway && m_dnsServer == other.m_dnsServer
           && m_wlanL2Status == other.m_wlanL2Status && m_enetL2Status == other.m_enetL2Status
           && m_l3Status == other.m_l3Status;
}
