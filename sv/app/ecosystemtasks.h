#pragma once

#include "agentproto/command.h"

class Ecosystem;
class EcosystemStatus;
class EcosystemTrafficInfo;
class Result;

// The ecosystem queries of every measurement cycle, as the survey plan holds them:
// the client counts first, then the traffic rates, both delivered to the assessment.
namespace EcosystemTasks {

EcosystemStatus *createEcosystemStatus(Ecosystem *ecosystem, Result *result);
EcosystemTrafficInfo *createEcosystemTrafficInfo(Ecosystem *ecosystem, Result *result);
CommandList create(Ecosystem *ecosystem, Result *result);

// Every survey plan built from now on asks `ecosystem`, until it is uninstalled.
void install(Ecosystem *ecosystem);
// Plans built from now on hold no ecosystem queries, unless another ecosystem was
// installed since `ecosystem`.
void uninstall(Ecosystem *ecosystem);

} // namespace EcosystemTasks
