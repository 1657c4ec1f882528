#include "worker.h"

#include "base/trace.h"
#include "crossthreadtypes.h"
#include "ecopairsetupsource.h"
#include "ecosystemtasks.h"
#include "internal.h"

#include <QPointer>

#include "agentproto/repository.h"
#include "ecosystem/ecosystem.h"
#include "ecosystem/ecosystemdrain.h"
#include "engine/ecomanager.h"
#include "engine/flowmanager.h"
#include "engine/manager.h"
#include "engine/surveyor.h"
#include "survey/surveyplan.h"

static int traceLevel = 1;

Worker::Worker(Internal *internal) : m_internal(internal)
{
    setObjectName(QStringLiteral("worker"));
}

Worker::~Worker()
{
    // Plans built after this ask no ecosystem of this worker.
    EcosystemTasks::uninstall(m_ecosystem);
    SV_TRACE_DEBUG << objectName() << "destroyed";
}

void Worker::initialize()
{
    m_surveyor = new Surveyor(this);
    m_manager = new Manager(this);
    m_ecosystem = new Ecosystem(this);
    m_repository = new Repository(this);
    connect(m_manager->ecoManager(), &EcoManager::deviceReady, m_ecosystem,
            &Ecosystem::onDeviceReady);
    FlowManager *flows = m_manager->flowManager();
    m_ecosystem->setFlowNumbers({flows, [flows](int n) { return flows->allocate(n); },
                                 [flows](const QVariant &runs) { flows->deallocateEcosystemFlowNumbers(runs); }});
    installEcosystemSetupSource(m_ecosystem);
    // The refresh leaves the WiFi devices whose background load runs alone.
    const QPointer<Ecosystem> ecosystem(m_ecosystem);
    m_manager->setRunningDevicesSource([ecosystem] { return ecosystem ? ecosystem->runningDevices() : QStringList(); });
    // Before the GUI thread goes on: a queued connection made with a type that is
    // not registered yet fails for good.
    registerCrossThreadTypes();
    m_internal->setWorker(this);
    m_manager->connectSurveyor(m_surveyor);
    m_surveyor->setManager(m_manager);
    m_surveyor->setPlanBuilder(&SurveyPlan::buildAssessment);
    // Every cycle asks the running ecosystem pairs for their clients and traffic.
    EcosystemTasks::install(m_ecosystem);
}

void Worker::finalize()
{
    m_ecosystem->shutdown();
}

bool Worker::drainEcosystem(int boundMs)
{
    return ::drainEcosystem(m_ecosystem, boundMs);
}
