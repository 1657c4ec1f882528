/*
 * Builds a real SvModel in nearly every test and checks what its construction sets up and its
 * destruction takes down: the global instance, the worker in its own thread, the folders and logs,
 * and the services the model owns. Calls and signals cross between the GUI thread and the worker
 * thread through event queues, so checks on them wait with the QTRY macros or use a blocking call.
 * The instance, the worker thread and the debug log belong to the whole process, so each test lets
 * its model go before the next one builds another. The remaining tests cover changes of project,
 * the reserving of devices and the display names of metrics.
 */
#include "base/datadirs.h"
#include "base/debuglog.h"
#include "base/metricdisplayname.h"
#include "base/notice.h"
#include "base/noticelogger.h"
#include "devicebridge.h"
#include "document/defaults.h"
#include "document/project.h"
#include "internal.h"
#include "model.h"
#include "runner.h"
#include "worker.h"
#include "workerthread.h"

#include "document/area.h"
#include "document/site.h"
#include "ecosystem/ecosystem.h"
#include "engine/ecomanager.h"
#include "engine/manager.h"
#include "engine/surveyor.h"
#include "report/analysis.h"
#include "report/report.h"
#include "survey.h"
#include "testsupport/agentprocess.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The model root with its worker thread, folders, logs and notices, built and torn
// down for real in a GUI application.
class TestModelRoot : public QObject
{
    Q_OBJECT

    static QStringList crossThreadTypeNames()
    {
        // The spelling matters: Qt looks types up by name, so an alias such as DeviceStates::State
        // counts as registered only under the exact text used in signals and Q_ARG.
        return {"Notice::Type", "DeviceStates::State", "DeviceStates::Link", "Device::Role", "AccessPoint",
                "Measurement", "MeasurementValues", "Location", "Quantity", "AmbClient",
                "AmbClientState", "AmbScanResult", "AmbStat", "AmbStatus", "EcoDevice *",
                "EndptArxEntry", "EndptArxEntryHash", "Notice", "Notice *"};
    }

    static QStringList lines(const QString &path)
    {
        // A file that cannot be opened gives the same empty list as an empty file. Empty parts are
        // skipped, so the newline at the end adds no entry and last() and size() speak of real
        // lines.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    // The worker's hand-over traces "worker object set"; a message handler of the test
    // looks at the registered types at that very moment, in the worker thread. The
    // debug log cannot open here, so it leaves the test's handler installed.
    void crossThreadTypesAreRegisteredBeforeTheWorkerIsHandedOver()
    {
        // A message handler is a plain function pointer, so its lambda cannot capture and reaches
        // the test through statics. They keep their values between runs and are therefore cleared
        // first.
        static QStringList unregisteredAtHandOver;
        static bool handOverSeen;
        unregisteredAtHandOver.clear();
        handOverSeen = false;
        // Has to be set before the model is built, and is unset afterwards so that later tests get
        // their normal log.
        qputenv("SV_DEBUG", "/nonexistent-folder/sv-debug.log");
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) {
                if (!text.endsWith("worker object set"))
                    return;
                handOverSeen = true;
                for (const QString &name : crossThreadTypeNames())
                    if (QMetaType::type(name.toLatin1()) == QMetaType::UnknownType)
                        unregisteredAtHandOver << name;
            });
        {
            // The inner scope destroys the model, and with it the worker thread, before the
            // handler is put back. After that no other thread writes the statics, and they can be
            // read without a lock.
            SvModel model;
        }
        qInstallMessageHandler(previous);
        qunsetenv("SV_DEBUG");
        // Without this check an empty list would also pass if the traced message had never come.
        QVERIFY(handOverSeen);
        QCOMPARE(unregisteredAtHandOver, QStringList());
    }

    void constructionStartsTheWorkerWithItsChildren()
    {
        SvModel model;
        QCOMPARE(Model::instance(), &model);
        Worker *worker = model.worker();
        QVERIFY(worker);
        QCOMPARE(worker->objectName(), QStringLiteral("worker"));
        QVERIFY(worker->thread() != QThread::currentThread());
        QCOMPARE(worker->thread(), workerThread());
        QCOMPARE(model.property("worker").value<Worker *>(), worker);
        Worker *seenInTheWorkerThread = nullptr;
        // The lambda may write to a local by reference because the blocking call returns only
        // after it has run. Such a call deadlocks if the receiver lives in the calling thread; the
        // thread check above returns from the test before that can happen.
        QMetaObject::invokeMethod(worker, [&] { seenInTheWorkerThread = Model::instance()->worker(); },
                                  Qt::BlockingQueuedConnection);
        QCOMPARE(seenInTheWorkerThread, worker);

        // The four children, in their order, all in the worker thread.
        const QStringList expected{"surveyor", "manager", "ecosystem", "repository"};
        // children() lists objects in the order they were added, so this comparison fixes the
        // order of construction as well as the names.
        QStringList names;
        for (QObject *child : worker->children()) {
            names << child->objectName();
            QCOMPARE(child->thread(), worker->thread());
        }
        QCOMPARE(names, expected);
        QVERIFY(worker->surveyor() && worker->manager() && worker->ecosystem()
                && worker->repository());
        // The eco manager is not among the direct children, so the loop above does not cover its
        // thread.
        QCOMPARE(worker->manager()->ecoManager()->thread(), worker->thread());

        QCOMPARE(model.internal()->objectName(), QStringLiteral("internal"));
        // Unlike the services below, this object has no parent, so deleting the model does not
        // delete it as a child.
        QVERIFY(!model.internal()->parent());
        QCOMPARE(model.notifications()->objectName(), QStringLiteral("notifications"));
        QCOMPARE(model.survey()->objectName(), QStringLiteral("survey"));
        QCOMPARE(model.analysis()->objectName(), QStringLiteral("analysis"));
        QCOMPARE(model.defaults()->objectName(), QStringLiteral("defaults"));
        // Being children of the model, these services are deleted with it. The casts give the list
        // one element type.
        for (QObject *service : {static_cast<QObject *>(model.notifications()),
                                 static_cast<QObject *>(model.noticeLogger()),
                                 static_cast<QObject *>(model.defaults()),
                                 static_cast<QObject *>(model.survey()),
                                 static_cast<QObject *>(model.analysis()),
                                 static_cast<QObject *>(model.report()),
                                 static_cast<QObject *>(model.runner())})
            QCOMPARE(service->parent(), &model);
    }

    void identityFoldersAndLogs()
    {
        SvModel model;
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Sitrova"));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Norvane"));
        // The default format is a setting of the whole process and affects QSettings objects made
        // later, such as the one at the end of this test.
        QCOMPARE(QSettings::defaultFormat(), QSettings::IniFormat);
        // The anchored pattern wants three dotted numbers, a comma and a space, then dotted groups
        // of four, two, two and two digits, with nothing before or after.
        QVERIFY2(QRegularExpression(R"(^\d+\.\d+\.\d+, \d{4}\.\d\d\.\d\d\.\d\d$)")
                     .match(model.version()).hasMatch(),
                 qPrintable(model.version()));
        QCOMPARE(QCoreApplication::applicationVersion(), model.version());

        const QString data = QDir::home().filePath("Norvane/Sitrova");
        QCOMPARE(dataDir().path(), data);
        // The folder name comes from the start time of the run, not from the current time, so
        // repeated calls agree.
        QCOMPARE(logsDir().path(), data + "/" + logsSubPath(runStartTime()));
        QVERIFY(QRegularExpression(R"(^Logs/\d{8}T\d{6}$)").match(logsSubPath(runStartTime())).hasMatch());
        QVERIFY(logsDir().exists());

        QCOMPARE(debugLogPath(), logsDir().filePath("sv-debug.log"));
        QCOMPARE(model.noticeLogger()->fileName(), logsDir().filePath("sv-notice.log"));
        QVERIFY(QFile::exists(logsDir().filePath("sv-notice.log")));
        // The log is read while the model is still alive, so its first line must already have been
        // written out to the file.
        const QStringList debug = lines(debugLogPath());
        QVERIFY(!debug.isEmpty());
        QVERIFY2(debug.first().endsWith("SITROVA started, version \"" + model.version() + "\""),
                 qPrintable(debug.first()));

        // Settings made with the default constructor are INI files of Norvane/Sitrova.
        QSettings settings;
        // On Unix, Qt keeps INI settings under XDG_CONFIG_HOME, so the test needs that variable
        // set to an absolute path.
        QCOMPARE(settings.fileName(),
                 QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Norvane/Sitrova.ini"));
    }

    void runsOfTheSameSecondShareTheLogFolder()
    {
        // The times compared below end in 9.900 and 9.400 seconds and give the same folder, so
        // milliseconds are cut off, not rounded. The last case shows the 24-hour clock: 17:00
        // becomes 170000.
        const QDateTime time(QDate(2010, 12, 16), QTime(5, 7, 9, 300));
        QCOMPARE(logsSubPath(time), QStringLiteral("Logs/20101216T050709"));
        QCOMPARE(logsSubPath(time.addMSecs(600)), logsSubPath(time.addMSecs(100)));
        QCOMPARE(logsSubPath(QDateTime(QDate(2010, 12, 16), QTime(17, 0))),
                 QStringLiteral("Logs/20101216T170000"));
    }

    void noticeOfTheWorkerThreadReachesTheGuiOnceAndIsLoggedOnce()
    {
        SvModel model;
        QSignalSpy spy(model.notifications(), &Notifications::notify);
        QThread *receivedIn = nullptr;
        connect(model.notifications(), &Notifications::notify, this,
                [&] { receivedIn = QThread::currentThread(); });
        // Queued to the worker, so the notice is raised in the worker thread and has to cross over
        // to reach the GUI.
        QMetaObject::invokeMethod(model.worker(), [] { Warning() << "from the worker " << 7; },
                                  Qt::QueuedConnection);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(receivedIn, QThread::currentThread());
        QCOMPARE(spy.at(0).at(0).value<Notice>().message(), QStringLiteral("from the worker 7"));
        QCOMPARE(int(spy.at(0).at(0).value<Notice>().types()), int(Notice::Warning));
        // The wait above ends at the first notice; this pause gives a second copy time to arrive
        // before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 1);
        const QStringList logged = lines(model.noticeLogger()->fileName());
        QCOMPARE(logged.size(), 1);
        // The tab before the text shows that the message is the whole last field of the line, not
        // just the end of a longer one.
        QVERIFY(logged.at(0).endsWith("\tfrom the worker 7"));
    }

    void bannerNotice()
    {
        SvModel model;
        QSignalSpy spy(model.notifications(), &Notifications::notify);
        model.bannerNotification();
        // No waiting is needed: the banner is raised in the GUI thread and delivered before the
        // call returns.
        QCOMPARE(spy.count(), 1);
        const Notice notice = spy.at(0).at(0).value<Notice>();
        QCOMPARE(int(notice.types()), int(Notice::Info));
        QCOMPARE(notice.message(), "Sitrova " + model.version() + "; " + model.copyright());
    }

    void surveyIsJoinedToTheSurveyorByQueuedConnections()
    {
        SvModel model;
        QSignalSpy failed(model.survey(), &Survey::startFailed);
        QSignalSpy notices(model.notifications(), &Notifications::notify);
        // The request goes to the surveyor in the worker thread and the failure comes back the
        // same way, so it can be seen only once the event loop runs. The notice must have arrived
        // by then.
        emit model.survey()->z_start(SurveyStart());
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<Notice>().message(),
                 QStringLiteral("Failed to start assessment -- no Mobile Agents are connected."));
        QSignalSpy measured(model.survey(), &Survey::measured);
        // A second round trip: measured comes back even though the start before it failed.
        emit model.survey()->z_measure(1);
        QTRY_COMPARE(measured.count(), 1);
    }

    // The running assessment's record lives in the project: no other project replaces it.
    void noNewProjectWhileAnAssessmentStarts()
    {
        SvModel model;
        model.createProject();
        Project *current = model.project();
        QSignalSpy notices(model.notifications(), &Notifications::notify);
        model.survey()->start();
        // No events have been processed since start(), so the worker's refusal cannot have arrived
        // and the survey is still busy when the next project is asked for.
        QVERIFY(model.survey()->isBusy());
        model.createProject();
        QCOMPARE(model.project(), current);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<Notice>().message(),
                 QStringLiteral("An assessment is running. Finish the assessment before you create, open or "
                                "close a project."));
        // With no agents connected the start fails, which ends the busy state and allows a new
        // project again.
        QTRY_VERIFY(!model.survey()->isBusy());
        model.createProject();
        QVERIFY(model.project() != current);
    }

    void aNewProjectSelectsTheSurveysAreaAndConfiguration()
    {
        SvModel model;
        QSignalSpy changed(&model, &ProjectHolder::projectChanged);
        model.createProject();
        QCOMPARE(changed.count(), 1);
        Project *project = model.project();
        QVERIFY(project);
        QCOMPARE(model.survey()->activeArea(), project->sites().first()->areas().first());
        QCOMPARE(model.survey()->activeConfig(), project->firstConfig());
        QVERIFY(model.survey()->activeConfig());

        // A project without sites or configurations leaves the survey with neither,
        // rather than with those of the deleted project.
        QPointer<Project> old = project;
        model.setProject(new Project(&model));
        QVERIFY(old.isNull());
        QCOMPARE(changed.count(), 2);
        // QCOMPARE needs both sides to be of the same type, hence the typed null pointers.
        QCOMPARE(model.survey()->activeArea(), static_cast<Area *>(nullptr));
        QCOMPARE(model.survey()->activeConfig(), static_cast<Config *>(nullptr));
    }

    // The worker's refresh tick reaches the project's reserved bridges in the GUI
    // thread, and their requests go back towards their devices.
    void theWorkersRefreshWalksTheProjectsBridges()
    {
        SvModel model;
        model.createProject();
        auto *reservedBridge = qobject_cast<DeviceBridge *>(model.project()->createDevice());
        auto *idleBridge = qobject_cast<DeviceBridge *>(model.project()->createDevice());
        QVERIFY(reservedBridge && idleBridge);
        // Calls the bridge's slot by name to put it in the reserved state without a real device
        // behind it. The spies are made afterwards, so they count only requests from the refresh.
        QMetaObject::invokeMethod(reservedBridge, "z_stateChanged", Q_ARG(DeviceStates::State, Device::Reserved),
                                  Q_ARG(bool, false));
        QSignalSpy reservedRefresh(reservedBridge, &DeviceBridge::z_refresh);
        QSignalSpy idleRefresh(idleBridge, &DeviceBridge::z_refresh);
        // Queued because the manager lives in the worker thread; the slot must run there, as it
        // does for a real tick.
        QMetaObject::invokeMethod(model.worker()->manager(), "refresh", Qt::QueuedConnection);
        QTRY_COMPARE(reservedRefresh.count(), 1);
        QCOMPARE(idleRefresh.count(), 0);
    }

    // The project's devices, each on a real agent, are reserved and released by one
    // call each; without a project there are none and the calls do nothing.
    void allDevicesAreReservedAndReleased()
    {
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // Declared before the agents so that the folder is removed only after both of them are
        // gone.
        QTemporaryDir dir;
        AgentProcess mobile(dir.path(), QStringLiteral("mobile"));
        AgentProcess server(dir.path(), QStringLiteral("server"));
        // The second port is asked for only once the first agent has started, so a port already
        // taken is not picked again.
        QVERIFY(mobile.start(AgentProcess::unusedUdpPort()));
        QVERIFY(server.start(AgentProcess::unusedUdpPort()));

        SvModel model;
        QVERIFY(model.devices().isEmpty());
        model.reserveAllDevices();
        model.releaseAllDevices();
        QVERIFY(model.property("devices").value<DeviceBridgeList>().isEmpty());

        model.createProject();
        const DeviceBridgeList devices = model.devices();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(model.property("devices").value<DeviceBridgeList>(), devices);
        // The first device only gets a port and keeps the address it was created with; the second
        // is given both.
        devices.at(0)->setService(QString::number(mobile.port()));
        devices.at(1)->setAddress(QStringLiteral("127.0.0.1"));
        devices.at(1)->setService(QString::number(server.port()));

        model.reserveAllDevices();
        // All requests are sent before the first wait, so the devices are reserved side by side.
        // The limit of 15 seconds applies to each device.
        for (DeviceBridge *device : devices)
            QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Reserved, 15000);
        QCOMPARE(devices.at(0)->name(), QStringLiteral("mobile"));
        QCOMPARE(devices.at(1)->name(), QStringLiteral("server"));
        model.releaseAllDevices();
        for (DeviceBridge *device : devices)
            QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Attached, 15000);
    }

    void quittingTheApplicationFinalizesTheWorker()
    {
        SvModel model;
        // Invoking the signal by name runs what is connected to it without ending the application,
        // so later tests can still run.
        QMetaObject::invokeMethod(qApp, "aboutToQuit");
        // The count must be exactly one, so a second shutdown line in the log would fail the test.
        // The file is read again on each try.
        QTRY_VERIFY(lines(debugLogPath()).filter("ECOSYSTEM \"ecosystem\" shutdown").size() == 1);
    }

    void destructionWritesFinishedLastAndDeletesTheWorkerInItsThread()
    {
        auto *model = new SvModel;
        // Path and thread are fetched now because debugLogPath() is empty and the worker is gone
        // once the model is deleted. The thread pointer is later only compared, not used.
        const QString logPath = debugLogPath();
        QThread *thread = model->worker()->thread();
        QList<QPointer<QObject>> workerObjects{model->worker()};
        // findChildren() goes down through all levels, so objects nested below the four direct
        // children are watched too.
        for (QObject *child : model->worker()->findChildren<QObject *>())
            workerObjects << child;
        QMutex lock;
        QList<QThread *> deletedIn;
        for (QObject *object : workerObjects)
            connect(object, &QObject::destroyed, [&] {
                QMutexLocker locker(&lock);
                deletedIn << QThread::currentThread();
            });

        delete model;
        QCOMPARE(Model::instance(), static_cast<Model *>(nullptr));
        QCOMPARE(workerThread(), static_cast<QThread *>(nullptr));
        for (const QPointer<QObject> &object : workerObjects)
            QVERIFY(object.isNull());
        // With every QPointer null, equal sizes mean that each object reported its end once.
        QCOMPARE(deletedIn.size(), workerObjects.size());
        for (QThread *where : deletedIn)
            QCOMPARE(where, thread);

        const QStringList debug = lines(logPath);
        QVERIFY(!debug.isEmpty());
        QVERIFY2(debug.last().endsWith("SITROVA finished"), qPrintable(debug.last()));
        QVERIFY(debugLogPath().isEmpty());
    }

    void stopWorkerThreadWithoutAThreadDoesNothing()
    {
        // Relies on the earlier tests having destroyed their models; a worker thread still running
        // would fail here, before the stop is tried.
        QCOMPARE(workerThread(), static_cast<QThread *>(nullptr));
        stopWorkerThread();
        QCOMPARE(workerThread(), static_cast<QThread *>(nullptr));
    }

    void metricDisplayNames_data()
    {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<QString>("shown");
        // The rows cover a name with a remark added, a name replaced and a name shown unchanged.
        // "SNR" is not in the table and comes back as it is, and so does the empty string.
        QTest::newRow("jitter") << "Video Jitter" << "Video Jitter (information only)";
        QTest::newRow("not in the table") << "SNR" << "SNR";
        QTest::newRow("goodput") << "Downstream Data Goodput" << "Web HTTP Download Goodput";
        QTest::newRow("speed test") << "Upstream UDP Speed Test Forwarding Rate"
                                    << "Upstream Speed Test - UDP Forwarding Rate";
        QTest::newRow("voice loss") << "Upstream Voice Packet Loss"
                                    << "Voice Packet Loss (information only)";
        QTest::newRow("same name") << "Downstream Voice MOS" << "Downstream Voice MOS";
        QTest::newRow("empty") << "" << "";
    }
    void metricDisplayNames()
    {
        QFETCH(QString, metric);
        QFETCH(QString, shown);
        QCOMPARE(metricDisplayName(metric), shown);
    }
};

// Provides main() with the application object that the tests need. The generated moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestModelRoot)
#include "tst_modelroot.moc"
