#pragma once

#include "agentproto/command.h"
#include "engine/surveystart.h"

#include <QList>
#include <QStringList>

#include <functional>

class Client;
class ClientReference;
class Config;
class Device;
class Result;
class SlaFlow;
class Surveyor;
class Traffic;
class TrafficSla;

// The command tree of one assessment, built once from the agents attached at its start
// and from the project's traffic SLAs, then reset and run once per measurement cycle.
namespace SurveyPlan {

// The assessment's root for the Surveyor: the simulated data when SV_MOCK names data
// sets, otherwise the survey plan.
Command *buildAssessment(const SurveyStart &start, Surveyor *surveyor);

// The plan; null only when it holds nothing at all.
Command *buildSurveyPlan(const SurveyStart &start, Surveyor *surveyor);

// SV_CONFIG split at ",", or the default steps when it is unset or empty.
QStringList configuredSteps();

// The ecosystem queries of each cycle (the status of the ecosystem devices, then their
// traffic), delivered to the result; the ecosystem sequence holds what it gives.
using EcosystemTaskMaker = std::function<CommandList(Result *result)>;
void setEcosystemTaskMaker(const EcosystemTaskMaker &maker);

// One traffic task per enabled SLA of a known kind, in SLA order.
CommandList createSlaTraffic(const QList<TrafficSla *> &slas, ClientReference *survey,
                             ClientReference *stationary, Result *result);
void applySlaFlow(Traffic *traffic, const SlaFlow &flow);

} // namespace SurveyPlan
