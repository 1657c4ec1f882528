/*
 * Sorts interfaces once by agent role and type, then answers queries from the resulting lists. The
 * lists hold plain pointers and stay as built, while the connection status is read anew at each
 * query. The order within the lists decides which interface counts as first.
 */
#include "surveylists.h"

#include "client.h"
#include "device.h"

SurveyLists::SurveyLists(const QList<Client *> &clients)
{
    QList<Client *> surveyEthernet;
    QList<Client *> stationaryWireless;
    for (Client *client : clients) {
        const Device *device = client->device();
        // An interface without a device has no role to sort by.
        if (!device)
            continue;
        const AmbClient::Type type = client->type();
        if (device->role() == Device::Survey) {
            if (type == AmbClient::Wireless)
                surveyWireless << client;
            else if (type == AmbClient::Ethernet)
                surveyEthernet << client;
        } else if (device->role() == Device::Stationary) {
            if (type == AmbClient::Ethernet)
                stationary << client;
            else if (type == AmbClient::Wireless)
                stationaryWireless << client;
        }
    }
    // Survey interfaces E1, W1 become W1, E1, and stationary interfaces W2, E2 become E2, W2.
    survey = surveyWireless + surveyEthernet;
    stationary += stationaryWireless;
}

static bool isConnected(const Client *client)
{
    return client->l3Status() == AmbClient::Connected;
}

static QList<Client *> firstPerDevice(const QList<Client *> &list, bool connectedOnly)
{
    QList<Client *> result;
    QList<const Device *> seen;
    for (Client *client : list) {
        // This check comes before the device is marked as seen, so an unconnected interface does
        // not use up its device. With wireless down and Ethernet connected, the connected query
        // still returns the Ethernet interface.
        if (connectedOnly && !isConnected(client))
            continue;
        if (seen.contains(client->device()))
            continue;
        seen << client->device();
        result << client;
    }
    return result;
}

Client *SurveyLists::firstSurvey() const
{
    // value() gives null for an empty list, where indexing would be out of range.
    return survey.value(0);
}

Client *SurveyLists::firstStationary() const
{
    return stationary.value(0);
}

Client *SurveyLists::firstConnectedStationary() const
{
    for (Client *client : stationary) {
        if (isConnected(client))
            return client;
    }
    return nullptr;
}

QList<Client *> SurveyLists::surveyWirelessPerDevice() const
{
    return firstPerDevice(surveyWireless, false);
}

QList<Client *> SurveyLists::surveyPerDevice() const
{
    return firstPerDevice(survey, false);
}

QList<Client *> SurveyLists::connectedSurveyPerDevice() const
{
    return firstPerDevice(survey, true);
}
