#include "ecosystemtasks.h"

#include "ecosystemstatus.h"
#include "ecosystemtrafficinfo.h"

#include "base/trace.h"
#include "document/result.h"
#include "ecosystem/ecosystem.h"
#include "survey/surveyplan.h"

#include <QPointer>

static int traceLevel = 1;

namespace EcosystemTasks {

namespace {

// The ecosystem the plans ask; plans are built and the maker is set in the worker
// thread only.
QPointer<Ecosystem> &installed()
{
    static QPointer<Ecosystem> ecosystem;
    return ecosystem;
}

} // namespace

EcosystemStatus *createEcosystemStatus(Ecosystem *ecosystem, Result *result)
{
    SV_TRACE_DEBUG << "adding ecosystem status";
    auto *task = new EcosystemStatus;
    QObject::connect(task, &EcosystemStatus::addMeasurement, result, &Result::addMeasurement);
    QObject::connect(task, &EcosystemStatus::addEcosystemGroup, result, &Result::addEcosystemGroup);
    QObject::connect(task, &EcosystemStatus::addEcosystemDevice, result, &Result::addEcosystemDevice);
    task->setEcosystem(ecosystem);
    return task;
}

EcosystemTrafficInfo *createEcosystemTrafficInfo(Ecosystem *ecosystem, Result *result)
{
    SV_TRACE_DEBUG << "adding ecosystem traffic info";
    auto *task = new EcosystemTrafficInfo;
    QObject::connect(task, &EcosystemTrafficInfo::addMeasurement, result, &Result::addMeasurement);
    QObject::connect(task, &EcosystemTrafficInfo::addEcosystemDevice, result, &Result::addEcosystemDevice);
    task->setEcosystem(ecosystem);
    return task;
}

CommandList create(Ecosystem *ecosystem, Result *result)
{
    return {createEcosystemStatus(ecosystem, result), createEcosystemTrafficInfo(ecosystem, result)};
}

void install(Ecosystem *ecosystem)
{
    installed() = ecosystem;
    const QPointer<Ecosystem> asked(ecosystem);
    // A controller gone before the plan runs leaves the tasks without one: they
    // then end in Error with their notice.
    SurveyPlan::setEcosystemTaskMaker([asked](Result *result) { return create(asked.data(), result); });
}

void uninstall(Ecosystem *ecosystem)
{
    // One gone already counts as this one.
    if (installed() && installed() != ecosystem)
        return;
    installed() = nullptr;
    SurveyPlan::setEcosystemTaskMaker(SurveyPlan::EcosystemTaskMaker());
}

} // namespace EcosystemTasks
