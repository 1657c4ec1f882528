/*
 * Fills a newly allocated station record by reading the client's getters once, after mapping the
 * client's interface type to the station's own enumeration.
 */
#include "clientstation.h"

#include "engine/client.h"
#include "document/station.h"

static Station::Type stationType(AmbClient::Type type)
{
    switch (type) {
    case AmbClient::Ethernet:
        return Station::Ethernet;
    case AmbClient::Wireless:
        return Station::Wireless;
    // Types without a case above end up as Unknown, so a new interface type needs its own case to
    // be recorded.
    default:
        return Station::Unknown;
    }
}

Station *newStation(const Client &client)
{
    auto *station = new Station;
    station->setType(stationType(client.type()));
    station->setCapabilities(client.capabilities());
    station->setMacAddress(client.macAddress());
    station->setLinkSpeed(client.linkSpeed());
    // The call with true sets the label from the display name; the next one sets the name proper.
    station->setName(client.displayName(), true);
    station->setName(client.name());
    station->setProfile(client.profile());
    station->setBssid(client.bssid());
    station->setSsid(client.ssid());
    station->setPhyTypes(client.phyTypes());
    station->setDot11AuthAlgo(client.dot11AuthAlgo());
    station->setDot11CipherAlgo(client.dot11CipherAlgo());
    station->setIpAddress(client.ipAddress());
    station->setDhcpServer(client.dhcpServer());
    station->setGateway(client.gateway());
    station->setDnsServer(client.dnsServer());
    station->setService(client.service());
    return station;
}
