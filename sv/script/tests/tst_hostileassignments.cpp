// Assignments of values a property does not take (null, numbers, texts, objects of
// the wrong class, enumeration values out of range) and to read-only properties:
// each ends in a script exception, the property keeps its value, and the program
// goes on. Objects of the engine's thread, records made by scripts and objects of
// another thread alike.
#include "script.h"
#include "scriptrun.h"

#include "app/model.h"
#include "document/project.h"
#include "engine/device.h"

#include <QScriptEngine>
#include <QThread>
#include <QtTest>

class TestHostileAssignments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusedWithAnException_data();
    void refusedWithAnException();
    void valuesOfTheTypeAreWritten();

private:
    // Runs the program; the exception's text, or an empty text when it ran through.
    QString run(const QString &program);

    SvModel *m_model = nullptr;
    Script *m_script = nullptr;
    QThread m_thread;
    Device *m_remote = nullptr;
};

void TestHostileAssignments::initTestCase()
{
    m_model = new SvModel;
    m_thread.start();
}

void TestHostileAssignments::cleanupTestCase()
{
    m_thread.quit();
    m_thread.wait();
    delete m_model;
}

void TestHostileAssignments::init()
{
    m_model->createProject();
    m_script = new Script;
    // A device of another thread, which scripts reach through a proxy.
    m_remote = new Device;
    m_remote->moveToThread(&m_thread);
    QScriptEngine *engine = m_script->engine();
    engine->globalObject().setProperty(QStringLiteral("remote"),
                                       engine->toScriptValue(static_cast<QObject *>(m_remote)));
    QCOMPARE(run(QStringLiteral("var project = sv.project, area = project.sites[0].areas[0];"
                                "var agent = project.devices[0], server = project.devices[1];")),
             QString());
}

void TestHostileAssignments::cleanup()
{
    delete m_script;
    m_script = nullptr;
    m_remote->deleteLater();
}

QString TestHostileAssignments::run(const QString &program)
{
    return exceptionOf(m_script->engine(), program);
}

void TestHostileAssignments::refusedWithAnException_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("error"); // the start of the exception
    QTest::addColumn<QString>("kept");  // an expression that reads the same before and after

    const QString role = QStringLiteral(" is no Role (Survey = 0, Stationary = 1, Ecosystem = 2)");
    // A getter alone would be corrupted by the first assignment and crash the second.
    QTest::newRow("a child of the model root, twice")
        << QString() << "try { sv.defaults = null; } catch (e) {} sv.defaults = -1;"
        << "TypeError: sv.defaults is read-only" << "String(sv.defaults)";
    QTest::newRow("the extensions imported, twice")
        << QString() << "try { svApp.importedExtensions = null; } catch (e) {} svApp.importedExtensions = -1;"
        << "TypeError: svApp.importedExtensions is read-only" << "svApp.importedExtensions.length";
    QTest::newRow("a read-only property") << QString() << "sv.project = null"
                                          << "TypeError: SvModel.project is read-only" << "String(sv.project)";
    QTest::newRow("a role below the enumeration") << QString() << "agent.role = -1"
                                                  << "RangeError: DeviceBridge.role: -1" + role << "agent.role";
    QTest::newRow("a role above the enumeration") << QString() << "agent.role = 3"
                                                  << "RangeError: DeviceBridge.role: 3" + role << "agent.role";
    QTest::newRow("a role that is no whole number") << QString() << "agent.role = 0.5"
                                                    << "RangeError: DeviceBridge.role: 0.5" + role << "agent.role";
    QTest::newRow("a role that is no key") << QString() << "agent.role = 'Mobile'"
                                           << "TypeError: DeviceBridge.role: \"Mobile\"" + role << "agent.role";
    QTest::newRow("a role of null") << QString() << "agent.role = null"
                                    << "TypeError: DeviceBridge.role: null" + role << "agent.role";
    QTest::newRow("a role of an object") << QString() << "agent.role = {}"
                                         << "TypeError: DeviceBridge.role: an object" + role << "agent.role";
    QTest::newRow("units of a record beyond the enumeration")
        << "var quantity = new Quantity();" << "quantity.units = 99"
        << "RangeError: Quantity.units: 99 is no Units" << "quantity.units";
    QTest::newRow("flags beyond their values")
        << "var notice = new Notice();" << "notice.types = 1 << 20"
        << "RangeError: Notice.types: 1048576 is no Types" << "notice.types";
    QTest::newRow("a number for an object") << "agent.associatedDevice = server;" << "agent.associatedDevice = 5"
                                            << "TypeError: DeviceBridge.associatedDevice: 5 is neither null nor an "
                                               "object of the class DeviceRecord"
                                            << "agent.associatedDevice.alias";
    QTest::newRow("an object of another class")
        << "agent.associatedDevice = server;" << "agent.associatedDevice = project"
        << "TypeError: DeviceBridge.associatedDevice: an object of the class Project is neither null nor"
        << "agent.associatedDevice.alias";
    QTest::newRow("a text for an object") << "sv.survey.activeArea = area;" << "sv.survey.activeArea = 'area1'"
                                          << "TypeError: Survey.activeArea: \"area1\" is neither null nor"
                                          << "String(sv.survey.activeArea)";
    QTest::newRow("a plain object for an area") << "sv.survey.activeArea = area;" << "sv.survey.activeArea = {}"
                                                << "TypeError: Survey.activeArea: an object is neither null nor"
                                                << "String(sv.survey.activeArea)";
    QTest::newRow("a configuration of another kind for a result's")
        << "var result = area.createResult();" << "result.config = area"
        << "TypeError: Result.config: an object of the class Area is neither null nor" << "result.config.alias";
    QTest::newRow("a number for a record") << "var m = new Measurement();" << "m.location = 5"
                                           << "TypeError: Measurement.location: 5 is no record of the class Location"
                                           << "m.location.x";
    QTest::newRow("a record of another class")
        << "var m = new Measurement();" << "m.quantity = new Location()"
        << "TypeError: Measurement.quantity: an object of the class Location is no record of the class Quantity"
        << "m.quantity.value";
    QTest::newRow("a whole number beyond its type") << "var m = new Measurement();" << "m.cycle = 1e10"
                                                    << "RangeError: Measurement.cycle: 10000000000 is not a whole "
                                                       "number from -2147483648 to 2147483647"
                                                    << "m.cycle";
    QTest::newRow("a text for a number") << "var l = new Location();" << "l.x = 'left'"
                                         << "TypeError: Location.x: \"left\" is not a number" << "l.x";
    QTest::newRow("null for a text") << QString() << "agent.alias = null"
                                     << "TypeError: DeviceBridge.alias: null is not a text" << "agent.alias";
    QTest::newRow("an object for a text") << QString() << "agent.address = {}"
                                          << "TypeError: DeviceBridge.address: an object is not a text"
                                          << "agent.address";
    QTest::newRow("a number for an image") << QString() << "area.drawing = 5"
                                           << "TypeError: Area.drawing: 5 is no QImage" << "area.drawingName";
    QTest::newRow("a role below the enumeration, in another thread")
        << QString() << "remote.role = -1"
        << "RangeError: Device.role: -1 is no Role (Survey = 0, Stationary = 1, Ecosystem = 2)" << "remote.role";
    QTest::newRow("an object for a pointer, in another thread")
        << QString() << "remote.packetWriter = project"
        << "TypeError: Device.packetWriter: an object of the class Project is neither null nor"
        << "String(remote.packetWriter)";
    QTest::newRow("a read-only property, in another thread")
        << QString() << "sv.worker.findChild('manager').devices = []" << "TypeError: Manager.devices is read-only"
        << "sv.worker.findChild('manager').devices.length";
}

void TestHostileAssignments::refusedWithAnException()
{
    QFETCH(QString, setup);
    QFETCH(QString, assignment);
    QFETCH(QString, error);
    QFETCH(QString, kept);

    QCOMPARE(run(setup), QString());
    QScriptEngine *engine = m_script->engine();
    const QString before = engine->evaluate(kept).toString();
    const QString thrown = run(assignment);
    QVERIFY2(thrown.startsWith(error), qPrintable(thrown));
    QCOMPARE(engine->evaluate(kept).toString(), before);

    // The program goes on: the project saves and reads back.
    const QString file = QDir::temp().filePath(QStringLiteral("assignments.svProject"));
    QVERIFY(m_model->saveProject(file));
    Project saved;
    QVERIFY2(saved.open(file), qPrintable(saved.errorString()));
}

// What the checks let through arrives as the engine converts it.
void TestHostileAssignments::valuesOfTheTypeAreWritten()
{
    QCOMPARE(run(QStringLiteral("agent.role = 'Stationary'; agent.associatedDevice = server;"
                                "agent.alias = 42; agent.service = 19000;"
                                "sv.survey.activeArea = null;"
                                "var m = new Measurement(); var l = new Location(); l.x = 2.5; m.location = l;"
                                "m.cycle = 3; var q = new Quantity(); q.units = Quantity.Percent; m.quantity = q;"
                                "var notice = new Notice(); notice.types = 3;"
                                "remote.role = 1; remote.alias = 'far';")),
             QString());
    DeviceRecord *agent = m_model->project()->devices().first();
    QCOMPARE(agent->role(), DeviceRecord::Stationary);
    QCOMPARE(agent->associatedDevice(), m_model->project()->devices().at(1));
    QCOMPARE(agent->alias(), QStringLiteral("42"));
    QCOMPARE(agent->service(), QStringLiteral("19000"));
    QVERIFY(!m_model->survey()->activeArea());
    QCOMPARE(m_script->engine()->evaluate(QStringLiteral("[m.location.x, m.cycle, m.quantity.units, notice.types]"))
                 .toVariant()
                 .toList(),
             (QVariantList{2.5, 3, int(Quantity::Percent), 3}));
    QTRY_COMPARE(m_remote->role(), Device::Stationary);
    QCOMPARE(m_remote->alias(), QStringLiteral("far"));
}

QTEST_MAIN(TestHostileAssignments)
#include "tst_hostileassignments.moc"
