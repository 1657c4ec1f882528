#include "worker.h"

#include "base/trace.h"
#include "crossthreadtypes.h"
#include "internal.h"

#include "agentproto/repository.h"
#include "ecosystem/ecosystem.h"
#include "engine/ecomanager.h"
#include "engine/manager.h"
#include "engine/surveyor.h"

static int traceLevel = 1;

Worker::Worker(Internal *internal) : m_internal(internal)
{
    setObjectName(QStringLiteral("worker"));
}

Worker::~Worker()
{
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
    // Before the GUI thread goes on: a queued connection made with a type that is
    // not registered yet fails for good.
    registerCrossThreadTypes();
    m_internal->setWorker(this);
    m_manager->connectSurveyor(m_surveyor);
}

void Worker::finalize()
{
    m_ecosystem->shutdown();
}
