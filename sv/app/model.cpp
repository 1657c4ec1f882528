/*
 * The application's services are built here in order of dependency and joined to the worker
 * thread's objects. Identity and folders come first because the logs use them, then the notices,
 * then Internal, and after it the services that need the worker. Later calls are mostly handed on:
 * agent control to the runner, device requests to the bridges of the current project. Destruction
 * ends the worker thread before the services are deleted as children.
 */
#include "model.h"

#include "base/buildversion.h"
#include "base/datadirs.h"
#include "base/debuglog.h"
#include "base/notice.h"
#include "base/noticelogger.h"
#include "base/trace.h"
#include "devicebridge.h"
#include "devicerefresh.h"
#include "document/defaults.h"
#include "document/project.h"
#include "internal.h"
#include "repobridge.h"
#include "runner.h"
#include "worker.h"
#include "workerthread.h"

#include "document/area.h"
#include "document/defaultdrawing.h"
#include "document/site.h"
#include "engine/manager.h"
#include "engine/surveyor.h"
#include "report/analysis.h"
#include "report/report.h"
#include "survey.h"

#include <QCoreApplication>
#include <QSettings>

static int traceLevel = 1;

static Model *theModel = nullptr;

Model *Model::instance()
{
    return theModel;
}

Model::Model(const QString &applicationName, QObject *parent) : ProjectHolder(parent)
{
    // Set first, so that code running during the rest of construction, in the worker thread too,
    // can find the model.
    theModel = this;
    // Under the name the `devices` property declares, so that it reads as a value.
    qRegisterMetaType<DeviceBridgeList>("DeviceBridgeList");
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setApplicationVersion(buildVersionText());
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("norvane.com"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    initDataDirs(applicationName, QStringLiteral("Norvane"));
    installDebugLog(logsDir().path(), buildVersionText());

    m_notifications = new Notifications(this);
    m_noticeLogger = new NoticeLogger(logsDir().path(), this);
    m_noticeLogger->useDefaults();
    m_noticeLogger->addSource(m_notifications);
    // Returns once its Worker is set, so the lines below that call worker() must stay after this
    // one.
    m_internal = new Internal(m_notifications);
    m_defaults = new Defaults(this);
    setDrawingDefaults(m_defaults);
    m_survey = new Survey(this);
    m_survey->connectSurveyor(worker()->surveyor());
    m_analysis = new Analysis(this);
    m_report = new Report(this);
    m_runner = new Runner(this);
    m_repoBridge = new RepoBridge(worker()->repository(), this);
    // With Qt's automatic connection the slot runs in the model's thread, also when the signal is
    // emitted in the worker thread.
    connect(worker()->manager(), &Manager::refreshRequested, this, &Model::refreshDevices);
    // Records made through this hook are DeviceBridge objects, the type that devices() and the
    // refresh cast to; other records are passed over there.
    Project::setDeviceMaker([](QObject *devices) -> DeviceRecord * { return new DeviceBridge(devices); });
}

Model::~Model()
{
    removeDebugLog();
    // Deleted by hand, because the QObject children go only after this destructor body, and the
    // worker thread must have ended before the services joined to its objects do. The instance
    // pointer is cleared afterwards, so it stays valid while the thread winds down.
    delete m_internal;
    m_internal = nullptr;
    theModel = nullptr;
}

QString Model::version() const
{
    return buildVersionText();
}

QString Model::copyright() const
{
    return copyrightLine();
}

// Read through the worker thread's own record of its Internal, so that code in the
// worker thread finds it also while this constructor is still waiting in Internal's.
Worker *Model::worker() const
{
    Internal *internal = workerInternal();
    return internal ? internal->worker() : nullptr;
}

void Model::projectInstalled(Project *project)
{
    const SiteList sites = project->sites();
    // A first site without areas gives null through value(0), just as a project without sites
    // does.
    m_survey->setActiveArea(sites.isEmpty() ? nullptr : sites.first()->areas().value(0));
    m_survey->setActiveConfig(project->firstConfig());
    m_report->setProject(project);
}

bool Model::mayReplaceProject() const
{
    if (!m_survey->isBusy())
        return true;
    StrongError() << "An assessment is running. Finish the assessment before you create, open or "
                     "close a project.";
    return false;
}

void Model::refreshDevices(const QStringList &excluded)
{
    // The project may have been closed between the worker's request and this call.
    if (project())
        refreshReservedDevices(project()->devices(), excluded);
}

DeviceBridgeList Model::devices() const
{
    DeviceBridgeList bridges;
    if (project()) {
        for (DeviceRecord *record : project()->devices()) {
            // Records that are not bridges are left out, so an index into this list need not match
            // the project's own list.
            if (auto *bridge = qobject_cast<DeviceBridge *>(record))
                bridges.append(bridge);
        }
    }
    return bridges;
}

void Model::reserveAllDevices()
{
    for (DeviceBridge *bridge : devices())
        bridge->reserve();
}

void Model::releaseAllDevices()
{
    for (DeviceBridge *bridge : devices())
        bridge->release();
}

void Model::scanDevices()
{
    SV_TRACE_DEBUG << "Model::scanDevices not implemented";
}

void Model::startAgent()
{
    m_runner->start();
}

void Model::restartAgent(const QString &repoAddr, const QString &repoPort)
{
    m_runner->restart(repoAddr, repoPort);
}

void Model::restartAgent(const QString &repoAddr)
{
    m_runner->restart(repoAddr, QString());
}

void Model::restartAgent()
{
    m_runner->restart();
}

void Model::bannerNotification()
{
    Info() << QCoreApplication::applicationName() << ' ' << version() << "; " << copyright();
}

SvModel::SvModel(QObject *parent) : Model(QStringLiteral("Sitrova"), parent) {}
