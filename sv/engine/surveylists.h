#pragma once

#include <QList>

class Client;

// The manager's split of the agents' interfaces: `surveyWireless` (wireless
// interfaces of Survey-role agents), `survey` (their wireless, then Ethernet
// interfaces) and `stationary` (Ethernet, then wireless interfaces of
// Stationary-role agents). Interfaces not yet known are in no list.
class SurveyLists
{
public:
    SurveyLists() = default;
    explicit SurveyLists(const QList<Client *> &clients);

    QList<Client *> surveyWireless;
    QList<Client *> survey;
    QList<Client *> stationary;

    Client *firstSurvey() const;
    Client *firstStationary() const;
    Client *firstConnectedStationary() const;
    QList<Client *> surveyWirelessPerDevice() const;
    QList<Client *> surveyPerDevice() const;
    QList<Client *> connectedSurveyPerDevice() const;
};
