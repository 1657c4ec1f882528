// Scripts that try to delete what the program holds: each ends with a script error
// or a clean result, and the program goes on: a survey starts, the worker answers,
// the project saves and reads back whole.
#include "script.h"
#include "scriptrun.h"
#include "threadproxy.h"

#include "app/devicebridge.h"
#include "app/model.h"
#include "app/survey.h"
#include "document/area.h"
#include "document/location.h"
#include "document/project.h"
#include "document/result.h"
#include "document/site.h"
#include "engine/device.h"

#include "testsupport/agentprocess.h"

#include <QPointer>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestHostileScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void deletionsEndCleanly_data();
    void deletionsEndCleanly();
    void ownRecordsMayBeDeleted();

private:
    // Runs the program; the exception's text, or an empty text when it ran through.
    QString run(const QString &program);
    // Starts a survey on the first area and waits for its answer.
    void surveyStarts();

    QTemporaryDir m_dir;
    AgentProcess m_agent{m_dir.path(), QStringLiteral("hostile scripts agent")};
    SvModel *m_model = nullptr;
    Script *m_script = nullptr;
};

void TestHostileScripts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!AgentProcess::isBuilt())
        QSKIP("daskel is not built");
    qputenv("SV_AGENTS", m_dir.filePath(QStringLiteral("agents.cap")).toLocal8Bit());
    QVERIFY(m_agent.start(AgentProcess::unusedUdpPort()));
    m_model = new SvModel;
}

void TestHostileScripts::cleanupTestCase()
{
    delete m_script;
    delete m_model;
    m_agent.stop();
}

void TestHostileScripts::init()
{
    m_model->createProject();
    QVERIFY(m_model->project());
    m_script = new Script;
    m_script->engine()->globalObject().setProperty(QStringLiteral("agentPort"), int(m_agent.port()));
    m_script->engine()->globalObject().setProperty(QStringLiteral("savedFile"),
                                                   m_dir.filePath(QStringLiteral("saved.svProject")));
}

void TestHostileScripts::cleanup()
{
    delete m_script;
    m_script = nullptr;
    // Releases the reservations of the row before the next project.
    for (DeviceRecord *record : m_model->project()->devices())
        QMetaObject::invokeMethod(record, "release");
    QTest::qWait(100);
}

QString TestHostileScripts::run(const QString &program)
{
    return exceptionOf(m_script->engine(), program);
}

void TestHostileScripts::surveyStarts()
{
    Survey *survey = m_model->survey();
    QSignalSpy started(survey, &Survey::started);
    QSignalSpy failed(survey, &Survey::startFailed);
    QCOMPARE(run(QStringLiteral("sv.survey.activeArea = sv.project.sites[0].areas[0];"
                                "sv.survey.activeConfig = sv.project.configs[0];"
                                "sv.survey.start();")),
             QString());
    QTRY_VERIFY_WITH_TIMEOUT(started.count() + failed.count() == 1, 20000);
    if (started.count()) {
        QSignalSpy finished(survey, &Survey::finished);
        survey->finish();
        QVERIFY(finished.wait(20000));
    }
}

void TestHostileScripts::deletionsEndCleanly_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<QString>("error"); // its start; empty: runs through

    const QString held = QStringLiteral("; a script may delete only objects nobody else holds");
    const QString program = QStringLiteral("; a script may delete only objects it created");
    const QString reserved = QStringLiteral("var device = sv.project.createDevice(); device.address = '127.0.0.1';"
                                            "device.service = String(agentPort); device.reserve();");
    QTest::newRow("the worker's manager, then a survey")
        << QString() << "sv.worker.findChild('manager').deleteLater()"
        << "Error: deleteLater(): Manager \"manager\" belongs to the program" + program;
    QTest::newRow("the worker") << QString() << "sv.worker.deleteLater()"
                                << "Error: deleteLater(): Worker \"worker\" belongs to the program" + program;
    QTest::newRow("the worker, by signature") << QString() << "sv.worker['deleteLater()']()"
                                              << "Error: deleteLater(): Worker \"worker\" belongs to the program";
    QTest::newRow("a location a result holds, then a save")
        << "var result = sv.project.sites[0].areas[0].createResult(); result.objectName = 'held';"
           "var location = new Location(); location.x = 6.5; location.y = 7; result.addLocation(location);"
        << "location.deleteLater()"
        << "Error: deleteLater(): Location \"\" is held by Result \"held\"" + held;
    QTest::newRow("a location the result lists")
        << "var result = sv.project.sites[0].areas[0].createResult(); result.objectName = 'held';"
           "var location = new Location(); location.x = 6.5; location.y = 7; result.addLocation(location);"
        << "result.location[0].deleteLater()" << "Error: deleteLater(): Location \"\" is held by Result \"held\"";
    QTest::newRow("an area") << QString() << "sv.project.sites[0].areas[0].deleteLater()"
                             << "Error: deleteLater(): Area \"area1\" belongs to the program" + program;
    QTest::newRow("an area, by signature") << QString() << "sv.project.sites[0].areas[0]['deleteLater()']()"
                                           << "Error: deleteLater(): Area \"area1\" belongs to the program";
    QTest::newRow("a configuration") << QString() << "sv.project.configs[0].deleteLater()"
                                     << "Error: deleteLater(): Config \"config1\" belongs to the program";
    QTest::newRow("the project") << QString() << "sv.project.deleteLater()"
                                 << "Error: deleteLater(): Project \"project\" belongs to the program";
    QTest::newRow("a child found by name") << QString() << "sv.project.findChild('deviceRoot').deleteLater()"
                                           << "Error: deleteLater(): QObject \"deviceRoot\" belongs to the program";
    QTest::newRow("child objects are no members") << QString() << "sv.project.deviceRoot.deleteLater()"
                                                  << "TypeError";
    QTest::newRow("an object of a type not named to scripts") << QString() << "sv.repoBridge.deleteLater()"
                                                              << "Error: deleteLater(): RepoBridge";
    QTest::newRow("a device while reserved") << reserved << "device.deleteLater()"
                                             << "Error: deleteLater(): DeviceBridge";
    QTest::newRow("the live device of a reserved device")
        << reserved << "device.liveDevice.deleteLater()" << "Error: deleteLater(): Device";
    QTest::newRow("a device destroyed while reserved")
        << reserved << "sv.project.destroyDevice(device)" << QString();
}

void TestHostileScripts::deletionsEndCleanly()
{
    QFETCH(QString, setup);
    QFETCH(QString, hostile);
    QFETCH(QString, error);

    QCOMPARE(run(setup), QString());
    if (setup.contains(QLatin1String("reserve()"))) {
        auto *device = qobject_cast<DeviceBridge *>(objectOf(m_script->engine()->evaluate(QStringLiteral("device"))));
        QVERIFY(device);
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Reserved, 20000);
    }
    Project *project = m_model->project();
    const int areas = project->sites().first()->areas().size();
    const int configs = project->configs().size();

    const QString thrown = run(hostile);
    if (error.isEmpty())
        QCOMPARE(thrown, QString());
    else
        QVERIFY2(thrown.startsWith(error), qPrintable(thrown));
    QTest::qWait(100); // deletions that were let through happen now

    // The program goes on: the worker answers, a survey starts, the project saves.
    QCOMPARE(m_model->project(), project);
    QCOMPARE(run(QStringLiteral("if (sv.worker.findChild('manager').objectName != 'manager') throw 'no manager'")),
             QString());
    surveyStarts();
    const QString file = m_dir.filePath(QStringLiteral("saved.svProject"));
    QVERIFY(project->save(file));
    Project saved;
    QVERIFY2(saved.open(file), qPrintable(saved.errorString()));
    QCOMPARE(saved.sites().first()->areas().size(), areas);
    QCOMPARE(saved.configs().size(), configs);
    QCOMPARE(saved.devices().size(), project->devices().size());
    for (Area *area : saved.sites().first()->areas()) {
        for (Result *result : area->results()) {
            for (Location *location : result->locations())
                QVERIFY(location->point() == QPointF(6.5, 7));
        }
    }
}

void TestHostileScripts::ownRecordsMayBeDeleted()
{
    QCOMPARE(run(QStringLiteral("var own = new Location(); var copy = sv.project.sites[0].areas[0].createResult();"
                                "own.deleteLater();")),
             QString());
    QPointer<QObject> own = objectOf(m_script->engine()->evaluate(QStringLiteral("own")));
    QVERIFY(own);
    QTRY_VERIFY(!own);
    // Once the program holds it, it is no longer the script's to delete.
    QVERIFY(run(QStringLiteral("var given = new Location(); copy.addLocation(given); given.deleteLater()"))
                .contains(QLatin1String("is held by Result")));
}

QTEST_MAIN(TestHostileScripts)
#include "tst_hostilescripts.moc"
