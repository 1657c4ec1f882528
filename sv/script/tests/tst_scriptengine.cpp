// The script engine: its global object, conversions of the program's types both
// ways, constructors, extensions, errors with their backtrace, running files, and
// calls into objects of another thread.
#include "script.h"
#include "extensionfolder.h"
#include "scripttypes.h"
#include "threadproxy.h"

#include "agentproto/ambclient.h"
#include "agentproto/ambclientstate.h"
#include "agentproto/ambmessage.h"
#include "agentproto/ambstatus.h"
#include "agentproto/flow.h"
#include "app/clientbridge.h"
#include "app/devicebridge.h"
#include "app/model.h"
#include "app/repobridge.h"
#include "base/notice.h"
#include "document/accesspoint.h"
#include "document/area.h"
#include "document/defaults.h"
#include "document/element.h"
#include "document/location.h"
#include "document/measurement.h"
#include "document/metricconfig.h"
#include "document/project.h"
#include "document/quantity.h"
#include "document/result.h"
#include "document/site.h"
#include "engine/client.h"
#include "engine/device.h"
#include "heatmap/heatvorn.h"
#include "survey/mockdata.h"

#include <QScriptEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

// An object that lives in a thread of its own, recording where it is called.
class Probe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int level READ level WRITE setLevel)
public:
    int level() const
    {
        m_readIn = QThread::currentThread();
        return m_level;
    }
    void setLevel(int level)
    {
        m_writtenIn = QThread::currentThread();
        m_level = level;
    }
    mutable QThread *m_readIn = nullptr;
    QThread *m_writtenIn = nullptr;
    QThread *m_calledIn = nullptr;
    int m_level = 0;

signals:
    void pinged(int value);

public slots:
    int twice(int value)
    {
        m_calledIn = QThread::currentThread();
        return 2 * value;
    }
    QString twice(const QString &text)
    {
        m_calledIn = QThread::currentThread();
        return text + text;
    }
    void ping(int value) { emit pinged(value); }
};

class TestScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void globalObjectNamesAndFlags_data();
    void globalObjectNamesAndFlags();
    void svAppMembers_data();
    void svAppMembers();
    void describeWalksThePrototypeChain();
    void modelRootReachesTheProject();

    void valueRecordsConvertBothWays_data();
    void valueRecordsConvertBothWays();
    void mockDataConvertsBothWays();
    void objectsConvertAsPointers();
    void listsConvertBothWays();

    void constructors_data();
    void constructors();
    void constructorParentAndOwnership();

    void libraryPathsAreReplacedByAnArray();
    void importErrors_data();
    void importErrors();
    void importsAScriptExtension();

    void resultsAndErrorsWithBacktrace();
    void globalStateSurvivesEvaluations();

    void processFileReportsToErrorOutput_data();
    void processFileReportsToErrorOutput();
    void processFileReadsStandardInput();

    void otherThreadCallsRunInThatThread();
    void otherThreadSignalsReachScriptFunctions();
    void workerObjectsAreProxies();
    void modelServicesByName();
    void workerChildrenByName_data();
    void workerChildrenByName();
    void modelRootDevicesAndTheirSlots();

    void developmentFolderOfTheProgram_data();
    void developmentFolderOfTheProgram();

private:
    QScriptValue eval(const QString &program);

    SvModel *m_model = nullptr;
    Script *m_script = nullptr;
    QTemporaryDir m_dir;
    QStringList m_libraryPaths;
};

void TestScriptEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_libraryPaths = QCoreApplication::libraryPaths();
    m_model = new SvModel;
    m_model->createProject();
    QVERIFY(m_model->project());
}

void TestScriptEngine::cleanupTestCase()
{
    delete m_script;
    delete m_model;
}

void TestScriptEngine::init()
{
    delete m_script;
    QCoreApplication::setLibraryPaths(m_libraryPaths);
    m_script = new Script;
}

QScriptValue TestScriptEngine::eval(const QString &program)
{
    QScriptEngine *engine = m_script->engine();
    const QScriptValue value = engine->evaluate(program);
    if (engine->hasUncaughtException()) {
        qWarning() << "uncaught:" << value.toString() << engine->uncaughtExceptionBacktrace();
        engine->clearExceptions();
    }
    return value;
}

void TestScriptEngine::globalObjectNamesAndFlags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFunction");
    QTest::addColumn<int>("flags");
    QTest::newRow("describe") << "describe" << true << 0;
    QTest::newRow("qobjectDumpInfo") << "qobjectDumpInfo" << true << 0;
    QTest::newRow("qobjectDumpTree") << "qobjectDumpTree" << true << 0;
    QTest::newRow("svApp") << "svApp" << false << int(QScriptValue::ReadOnly);
    QTest::newRow("sv") << "sv" << false << int(QScriptValue::ReadOnly);
}

void TestScriptEngine::globalObjectNamesAndFlags()
{
    QFETCH(QString, name);
    QFETCH(bool, isFunction);
    QFETCH(int, flags);
    QScriptValue global = m_script->engine()->globalObject();
    const QScriptValue value = global.property(name);
    QVERIFY(value.isValid());
    QCOMPARE(value.isFunction(), isFunction);
    QCOMPARE(int(global.propertyFlags(name)), flags);
    if (flags & QScriptValue::ReadOnly) {
        eval(name + QStringLiteral(" = 5"));
        QVERIFY(global.property(name).strictlyEquals(value));
    }
    QCOMPARE(m_script->engine()->objectName(), QStringLiteral("sv-script"));
}

void TestScriptEngine::svAppMembers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("flags");
    QTest::newRow("libraryPaths") << "libraryPaths"
                                  << int(QScriptValue::PropertyGetter | QScriptValue::PropertySetter);
    QTest::newRow("exit") << "exit" << int(QScriptValue::ReadOnly);
    QTest::newRow("import") << "import" << int(QScriptValue::ReadOnly);
    // Read-only, yet with a setter that refuses: the engine corrupts a property that
    // has a getter alone when it is assigned.
    QTest::newRow("importedExtensions") << "importedExtensions"
                                        << int(QScriptValue::PropertyGetter | QScriptValue::PropertySetter);
    QTest::newRow("availableExtensions") << "availableExtensions"
                                         << int(QScriptValue::PropertyGetter | QScriptValue::PropertySetter);
}

void TestScriptEngine::svAppMembers()
{
    QFETCH(QString, name);
    QFETCH(int, flags);
    const QScriptValue app = m_script->engine()->globalObject().property(QStringLiteral("svApp"));
    QCOMPARE(int(app.propertyFlags(name)), flags);
    if (flags == QScriptValue::ReadOnly)
        QVERIFY(app.property(name).isFunction());
    else
        QVERIFY(app.property(name).isArray());
}

void TestScriptEngine::describeWalksThePrototypeChain()
{
    const QStringList ofModel = eval(QStringLiteral("describe(sv)")).toVariant().toStringList();
    for (const char *name : {"version", "worker", "project", "survey", "projectChanged()", "createProject()",
                             "openProject(QString)", "saveProject(QString)", "objectName"})
        QVERIFY2(ofModel.contains(QLatin1String(name)), name);
    // Inherited through the prototype chain, after the model's own names.
    QVERIFY(ofModel.contains(QStringLiteral("hasOwnProperty")));
    QVERIFY(ofModel.indexOf(QStringLiteral("version")) < ofModel.indexOf(QStringLiteral("hasOwnProperty")));

    const QStringList ofObject = eval(QStringLiteral("describe({a: 1, b: 2})")).toVariant().toStringList();
    QCOMPARE(ofObject.mid(0, 2), (QStringList{"a", "b"}));
    QVERIFY(ofObject.contains(QStringLiteral("toString")));
    QCOMPARE(eval(QStringLiteral("describe(42).length")).toInt32(), 0);
    QCOMPARE(eval(QStringLiteral("describe().length")).toInt32(), 0);
}

void TestScriptEngine::modelRootReachesTheProject()
{
    QVERIFY(objectOf(eval(QStringLiteral("sv"))) == m_model);
    QCOMPARE(eval(QStringLiteral("sv.version")).toString(), m_model->version());
    QVERIFY(objectOf(eval(QStringLiteral("sv.project"))) == m_model->project());
    QCOMPARE(eval(QStringLiteral("sv.project.sites.length")).toInt32(), m_model->project()->sites().size());
    QVERIFY(objectOf(eval(QStringLiteral("sv.project.sites[0].areas[0]")))
            == m_model->project()->sites().first()->areas().first());
    QVERIFY(objectOf(eval(QStringLiteral("sv.survey.activeArea"))) == m_model->survey()->activeArea());
}

// One value record: a property that tells copies apart, its value and that value
// written in a script.
struct ValueCase
{
    const char *property;
    QVariant value;
    const char *literal;
    std::function<void(TestScriptEngine *, QScriptEngine *, const ValueCase &)> check;
};

template <class T>
static void checkValueRecord(QScriptEngine *engine, const ValueCase &c)
{
    const QString className = QString::fromLatin1(T::staticMetaObject.className());
    // To a script: a new copy, wrapped.
    T record;
    QVERIFY(record.setProperty(c.property, c.value));
    const QScriptValue copy = engine->toScriptValue(record);
    QVERIFY(objectOf(copy));
    QVERIFY(objectOf(copy) != &record);
    QVERIFY(qobject_cast<T *>(objectOf(copy)));
    QCOMPARE(copy.property(QLatin1String(c.property)).toVariant().toString(), c.value.toString());

    // From a script: the contents of a wrapped record of the class.
    const QScriptValue made = engine->evaluate(
        QStringLiteral("var x = new %1(); x.%2 = %3; x").arg(className, QLatin1String(c.property), QLatin1String(c.literal)));
    QVERIFY2(!engine->hasUncaughtException(), qPrintable(made.toString()));
    const T converted = qscriptvalue_cast<T>(made);
    QCOMPARE(converted.property(c.property).toString(), c.value.toString());
    // Anything else leaves the target as a new record is.
    const T untouched = qscriptvalue_cast<T>(engine->evaluate(
        className == QLatin1String("Notice") ? QStringLiteral("new Quantity()") : QStringLiteral("new Notice()")));
    QCOMPARE(untouched.property(c.property), T().property(c.property));
    QCOMPARE(qscriptvalue_cast<T>(QScriptValue(7)).property(c.property), T().property(c.property));

    // As a pointer: the object itself, and none for an object of another class.
    T *pointer = &record;
    const QScriptValue wrapped = engine->toScriptValue(pointer);
    QVERIFY(objectOf(wrapped) == &record);
    QCOMPARE(qscriptvalue_cast<T *>(wrapped), &record);
    QCOMPARE(qscriptvalue_cast<T *>(engine->evaluate(QStringLiteral("sv"))), static_cast<T *>(nullptr));
}

template <class T>
struct Tag
{
    using type = T;
};

static QList<std::pair<const char *, ValueCase>> valueCases()
{
    auto make = [](auto tag, const char *property, QVariant value, const char *literal) {
        using T = typename decltype(tag)::type;
        return ValueCase{property, value, literal,
                         [](TestScriptEngine *, QScriptEngine *engine, const ValueCase &c) {
                             checkValueRecord<T>(engine, c);
                         }};
    };
    return {
        {"AccessPoint", make(Tag<AccessPoint>(), "ssid", QStringLiteral("lab"), "'lab'")},
        {"Location", make(Tag<Location>(), "x", 12.5, "12.5")},
        {"Measurement", make(Tag<Measurement>(), "metric", QStringLiteral("Signal Strength"), "'Signal Strength'")},
        {"Notice", make(Tag<Notice>(), "message", QStringLiteral("hello"), "'hello'")},
        {"Quantity", make(Tag<Quantity>(), "value", 3.5, "3.5")},
        {"AmbStatus", make(Tag<AmbStatus>(), "name", QStringLiteral("agent-7"), "'agent-7'")},
        {"AmbClient", make(Tag<AmbClient>(), "ssid", QStringLiteral("lab"), "'lab'")},
        {"AmbClientState", make(Tag<AmbClientState>(), "index", 3u, "3")},
        {"AmbMessage", make(Tag<AmbMessage>(), "controlWord", 0x24u, "0x24")},
    };
}

void TestScriptEngine::valueRecordsConvertBothWays_data()
{
    QTest::addColumn<int>("index");
    const auto cases = valueCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).first) << i;
}

void TestScriptEngine::valueRecordsConvertBothWays()
{
    QFETCH(int, index);
    const ValueCase c = valueCases().at(index).second;
    c.check(this, m_script->engine(), c);
}

void TestScriptEngine::mockDataConvertsBothWays()
{
    QScriptEngine *engine = m_script->engine();
    MockData record;
    record.load(QStringLiteral("data"));
    QVERIFY(!record.entries().isEmpty());
    const QScriptValue copy = engine->toScriptValue(record);
    auto *copied = qobject_cast<MockData *>(objectOf(copy));
    QVERIFY(copied && copied != &record);
    QCOMPARE(copied->entries().size(), record.entries().size());

    const MockData converted = qscriptvalue_cast<MockData>(eval(QStringLiteral("var m = new MockData(); m.load('data'); m")));
    QCOMPARE(converted.entries().size(), record.entries().size());
    QVERIFY(qscriptvalue_cast<MockData>(eval(QStringLiteral("new Quantity()"))).entries().isEmpty());
    MockData *pointer = &record;
    QCOMPARE(qscriptvalue_cast<MockData *>(engine->toScriptValue(pointer)), &record);
}

void TestScriptEngine::objectsConvertAsPointers()
{
    QScriptEngine *engine = m_script->engine();
    Project *project = m_model->project();
    Site *site = project->sites().first();
    Area *area = site->areas().first();
    Result result;
    Element element;
    const QList<QObject *> objects{project, site, area, &result, &element, project->firstConfig(), m_model->survey(),
                                   m_model->notifications(), m_model->internal()};
    for (QObject *object : objects) {
        const QScriptValue wrapped = engine->toScriptValue(object);
        QVERIFY2(objectOf(wrapped) == object, object->metaObject()->className());
        // The engine does not own it.
        QCOMPARE(qscriptvalue_cast<QObject *>(wrapped), object);
    }
    QCOMPARE(qscriptvalue_cast<Project *>(engine->toScriptValue(project)), project);
    QCOMPARE(qscriptvalue_cast<Area *>(engine->toScriptValue(area)), area);
    QCOMPARE(qscriptvalue_cast<Result *>(engine->toScriptValue(&result)), &result);
    // An object of another class converts to none.
    QCOMPARE(qscriptvalue_cast<Area *>(engine->toScriptValue(site)), static_cast<Area *>(nullptr));
    QCOMPARE(qscriptvalue_cast<Project *>(QScriptValue(3)), static_cast<Project *>(nullptr));
    // Properties of these types reach scripts as the objects.
    QVERIFY(objectOf(eval(QStringLiteral("sv.project.sites[0]"))) == site);
    QVERIFY(objectOf(eval(QStringLiteral("sv.project.configs[0]"))) == project->firstConfig());
}

template <class... L>
static bool everyListIsAnArray(QScriptEngine *engine)
{
    return (engine->toScriptValue(L()).isArray() && ...);
}

void TestScriptEngine::listsConvertBothWays()
{
    QScriptEngine *engine = m_script->engine();
    QVERIFY((everyListIsAnArray<IntList, AccessPointList, AccessPointValues, AreaList, ClientList, ClientBridgeList,
                                ConfigList, DeviceList, DeviceBridgeList, FlowList, ElementList, HeatVornList,
                                LocationList, MetricConfigList, MetricLevelList, MeasurementList, MeasurementValues,
                                ResultList, SiteList>(engine)));

    const QScriptValue numbers = engine->toScriptValue(IntList{4, 5, 6});
    QCOMPARE(numbers.property(QStringLiteral("length")).toInt32(), 3);
    QCOMPARE(numbers.property(1).toInt32(), 5);
    QCOMPARE(qscriptvalue_cast<IntList>(eval(QStringLiteral("[7, 8]"))), (IntList{7, 8}));

    Result first, second;
    const QScriptValue results = engine->toScriptValue(ResultList{&first, &second});
    QCOMPARE(results.property(QStringLiteral("length")).toInt32(), 2);
    QVERIFY(objectOf(results.property(1)) == &second);
    QCOMPARE(qscriptvalue_cast<ResultList>(results), (ResultList{&first, &second}));

    Measurement a;
    a.setMetric(QStringLiteral("Noise"));
    const QScriptValue values = engine->toScriptValue(MeasurementValues{a});
    QCOMPARE(values.property(0).property(QStringLiteral("metric")).toString(), QStringLiteral("Noise"));
    QVERIFY(objectOf(values.property(0)) != &a);
    const MeasurementValues back = qscriptvalue_cast<MeasurementValues>(
        eval(QStringLiteral("var p = new Measurement(); p.metric = 'PHY Rate'; var q = new Measurement(); "
                            "q.metric = 'SNR'; [p, q]")));
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).metric(), QStringLiteral("PHY Rate"));
    QCOMPARE(back.at(1).metric(), QStringLiteral("SNR"));
    const LocationList locations = qscriptvalue_cast<LocationList>(eval(QStringLiteral("var l = new Location(); [l]")));
    QCOMPARE(locations.size(), 1);
    QVERIFY(locations.first() == objectOf(eval(QStringLiteral("l"))));
}

void TestScriptEngine::constructors_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"AccessPoint", "Client", "Device", "EndptArxEntry", "Flow", "FlowManager", "Location",
                             "Measurement", "MockData", "Notice", "Quantity", "Result", "PacketWriter", "AmbClient",
                             "AmbClientRequest", "AmbClientState", "AmbClientStateRequest", "AmbMessage",
                             "AmbProtocol", "AmbReleaseRequest", "AmbReserveRequest", "AmbSocket", "AmbStatus",
                             "AmbStatusRequest"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestScriptEngine::constructors()
{
    QFETCH(QString, name);
    QScriptValue global = m_script->engine()->globalObject();
    const QScriptValue constructor = global.property(name);
    QVERIFY(constructor.isQMetaObject());
    QCOMPARE(QString::fromLatin1(constructor.toQMetaObject()->className()), name);
    QCOMPARE(int(global.propertyFlags(name)), 0);

    const QScriptValue made = eval(QStringLiteral("new %1()").arg(name));
    QVERIFY(objectOf(made));
    QCOMPARE(QString::fromLatin1(objectOf(made)->metaObject()->className()), name);
    QVERIFY(!objectOf(made)->parent());
    // A plain call gives the wrapper the constructor's prototype (scripts see the
    // wrapper through its write guard, which has the wrapper as prototype).
    QVERIFY(eval(QStringLiteral("%1.prototype.isPrototypeOf(%1())").arg(name)).toBool());
    QVERIFY(eval(QStringLiteral("(new %1()) instanceof %1").arg(name)).toBool());
}

void TestScriptEngine::constructorParentAndOwnership()
{
    // The class's enum values are visible on the constructor.
    QCOMPARE(eval(QStringLiteral("Quantity.Percent")).toInt32(), int(Quantity::Percent));
    QCOMPARE(eval(QStringLiteral("AmbClient.Connected")).toInt32(), int(AmbClient::Connected));
    // Also those a class takes from the device states it shares.
    QCOMPARE(eval(QStringLiteral("[Device.Detached, Device.Active, Device.Reserved, Device.Stationary]"))
                 .toVariant()
                 .toList(),
             (QVariantList{int(Device::Detached), int(Device::Active), int(Device::Reserved), int(Device::Stationary)}));
    QCOMPARE(eval(QStringLiteral("Device.Reserved = 9; Device.Reserved")).toInt32(), int(Device::Reserved));

    Result parent;
    m_script->engine()->globalObject().setProperty(QStringLiteral("owner"), m_script->engine()->newQObject(&parent));
    for (const char *name : {"Quantity", "Location", "Measurement", "AccessPoint"}) {
        QObject *made = objectOf(eval(QStringLiteral("new %1(owner)").arg(QLatin1String(name))));
        QVERIFY2(made && made->parent() == &parent, name);
        QObject *called = objectOf(eval(QStringLiteral("%1(sv.project)").arg(QLatin1String(name))));
        QVERIFY2(called && called->parent() == m_model->project(), name);
    }
    QPointer<QObject> child = objectOf(eval(QStringLiteral("var c = new Location(owner); c")));
    QVERIFY(child);
    QCOMPARE(child->parent(), &parent);
    // Not an object: no parent.
    QVERIFY(!objectOf(eval(QStringLiteral("new Location(5)")))->parent());

    // Without a parent the engine owns the object and collects it once unreachable.
    QPointer<QObject> orphan = objectOf(eval(QStringLiteral("var o = new Location(); o")));
    eval(QStringLiteral("o = null; c = null"));
    m_script->engine()->collectGarbage();
    QTRY_VERIFY(!orphan);
    QVERIFY(child); // its parent keeps it
}

void TestScriptEngine::libraryPathsAreReplacedByAnArray()
{
    const QString folder = m_dir.path();
    const QScriptValue returned = eval(QStringLiteral("svApp.libraryPaths = ['%1']").arg(folder));
    QCOMPARE(returned.toVariant().toStringList(), QStringList{folder});
    QCOMPARE(QCoreApplication::libraryPaths(), QStringList{folder});
    QCOMPARE(eval(QStringLiteral("svApp.libraryPaths")).toVariant().toStringList(), QStringList{folder});
}

void TestScriptEngine::importErrors_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("none") << "svApp['import']()";
    QTest::newRow("two") << "svApp['import']('qt.core', 'z')";
}

void TestScriptEngine::importErrors()
{
    QFETCH(QString, call);
    QCOMPARE(eval(QStringLiteral("try { %1; 'no error' } catch (e) { e.message }").arg(call)).toString(),
             QStringLiteral("svApp.import() requires exactly one argument"));
}

void TestScriptEngine::importsAScriptExtension()
{
    const QString root = m_dir.filePath(QStringLiteral("extensions"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/script/sitrovatest")));
    QFile init(root + QStringLiteral("/script/sitrovatest/__init__.js"));
    QVERIFY(init.open(QIODevice::WriteOnly));
    init.write("__setupPackage__(__extension__);\nsitrovatest.answer = 42;\n");
    init.close();
    eval(QStringLiteral("svApp.libraryPaths = ['%1']").arg(root));
    QVERIFY(eval(QStringLiteral("svApp.availableExtensions")).toVariant().toStringList().contains("sitrovatest"));
    QVERIFY(eval(QStringLiteral("svApp['import']('sitrovatest')")).isUndefined());
    QCOMPARE(eval(QStringLiteral("sitrovatest.answer")).toInt32(), 42);
    QCOMPARE(eval(QStringLiteral("svApp.importedExtensions")).toVariant().toStringList(),
             QStringList{"sitrovatest"});

    // A missing extension gives the engine's error value and nothing else happens.
    QScriptEngine *engine = m_script->engine();
    const QScriptValue missing = engine->evaluate(QStringLiteral("var r = svApp['import']('no.such.extension'); 1"));
    engine->clearExceptions();
    Q_UNUSED(missing);
    QVERIFY(eval(QStringLiteral("r")).isError() || eval(QStringLiteral("r")).toString().contains("no.such.extension"));
    QCOMPARE(eval(QStringLiteral("svApp.importedExtensions")).toVariant().toStringList(),
             QStringList{"sitrovatest"});
}

void TestScriptEngine::resultsAndErrorsWithBacktrace()
{
    QSignalSpy results(m_script, &Script::l_result);
    QSignalSpy errors(m_script, &Script::l_error);
    m_script->evaluate(QStringLiteral("6 * 7"), QStringLiteral("calc.js"));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.first().first().value<QScriptValue>().toInt32(), 42);

    m_script->evaluate(QStringLiteral("\n\nfunction inner() { throw new Error('boom'); }\nfunction outer() { inner(); }\nouter();"),
                       QStringLiteral("trace.js"), 10);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).value<QScriptValue>().toString(), QStringLiteral("Error: boom"));
    const QStringList backtrace = errors.first().at(1).toStringList();
    QVERIFY2(backtrace.size() >= 3, qPrintable(backtrace.join('|')));
    QVERIFY2(backtrace.at(0).startsWith(QLatin1String("inner()")) && backtrace.at(0).contains("trace.js:12"),
             qPrintable(backtrace.join('|')));
    QVERIFY2(backtrace.at(1).startsWith(QLatin1String("outer()")) && backtrace.at(1).contains("trace.js:13"),
             qPrintable(backtrace.join('|')));
    QCOMPARE(results.count(), 1);
    // The engine goes on after an error.
    m_script->evaluate(QStringLiteral("'still here'"), QStringLiteral("after.js"));
    QCOMPARE(results.last().first().value<QScriptValue>().toString(), QStringLiteral("still here"));

    m_script->evaluate(QStringLiteral("var = ;"), QStringLiteral("bad.js"));
    QCOMPARE(errors.count(), 2);
    QVERIFY(errors.last().at(0).value<QScriptValue>().toString().startsWith(QLatin1String("SyntaxError")));
}

void TestScriptEngine::globalStateSurvivesEvaluations()
{
    QSignalSpy results(m_script, &Script::l_result);
    m_script->evaluate(QStringLiteral("var kept = 'first'"), QStringLiteral("a.js"));
    QVERIFY(results.last().first().value<QScriptValue>().isUndefined());
    m_script->evaluate(QStringLiteral("kept + ' and second'"), QStringLiteral("b.js"));
    QCOMPARE(results.last().first().value<QScriptValue>().toString(), QStringLiteral("first and second"));
}

// What a piece of work writes to the error output (the real file descriptor 2).
static QByteArray errorOutputOf(const std::function<void()> &work)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "capture failed";
    fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    work();
    fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

void TestScriptEngine::processFileReportsToErrorOutput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("global");
    QTest::newRow("empty file: nothing") << QByteArray() << "" << "";
    QTest::newRow("runs the file") << QByteArray("var ran = 'yes';\n") << "" << "yes";
    // The "#!" line is not evaluated, and lines count from the file's first line.
    QTest::newRow("#! line skipped, lines counted")
        << QByteArray("#!/usr/bin/env sitrova --script\nvar ran = 'shebang';\nnull.fail();\n")
        << "TypeError: Result of expression 'null' [null] is not an object.\nBacktrace:\n   <global>() at %1:3\n"
        << "shebang";
}

void TestScriptEngine::processFileReportsToErrorOutput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(QString, global);
    const QString path = m_dir.filePath(QStringLiteral("run.js"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    QSignalSpy results(m_script, &Script::l_result);
    const QByteArray written = errorOutputOf([&] { m_script->processFile(path); });
    QCOMPARE(QString::fromUtf8(written), expected.contains("%1") ? expected.arg(path) : expected);
    QCOMPARE(results.count(), 0);
    if (!global.isEmpty())
        QCOMPARE(eval(QStringLiteral("ran")).toString(), global);

    const QString missing = m_dir.filePath(QStringLiteral("missing.js"));
    QCOMPARE(errorOutputOf([&] { m_script->processFile(missing); }),
             QByteArray("ERROR: unable to open file ") + missing.toLocal8Bit() + "\n");
}

void TestScriptEngine::processFileReadsStandardInput()
{
    const QString path = m_dir.filePath(QStringLiteral("stdin.js"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("var fromInput = 'first line';\nfromInput += ', last line';\n");
    file.close();
    const int saved = ::dup(0);
    const int input = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(input >= 0);
    ::dup2(input, 0);
    ::close(input);
    m_script->processFile(QStringLiteral("-"));
    ::dup2(saved, 0);
    ::close(saved);
    QCOMPARE(eval(QStringLiteral("fromInput")).toString(), QStringLiteral("first line, last line"));
}

void TestScriptEngine::otherThreadCallsRunInThatThread()
{
    QThread thread;
    thread.start();
    auto *probe = new Probe;
    probe->moveToThread(&thread);
    QScriptEngine *engine = m_script->engine();
    engine->globalObject().setProperty(QStringLiteral("probe"), engine->toScriptValue(static_cast<QObject *>(probe)));
    // Not the engine's own wrapper: a proxy that calls over.
    QVERIFY(ThreadProxyClass::target(eval(QStringLiteral("probe"))));

    QCOMPARE(eval(QStringLiteral("probe.twice(21)")).toInt32(), 42);
    QCOMPARE(probe->m_calledIn, &thread);
    QCOMPARE(eval(QStringLiteral("probe.twice('ab')")).toString(), QStringLiteral("abab"));
    QCOMPARE(eval(QStringLiteral("probe.level = 7; probe.level")).toInt32(), 7);
    QCOMPARE(probe->m_writtenIn, &thread);
    QCOMPARE(probe->m_readIn, &thread);
    QCOMPARE(eval(QStringLiteral("try { probe.twice(1, 2) } catch (e) { e.name }")).toString(),
             QStringLiteral("TypeError"));
    const QStringList names = eval(QStringLiteral("describe(probe)")).toVariant().toStringList();
    QVERIFY(names.contains(QStringLiteral("level")) && names.contains(QStringLiteral("twice")));
    QCOMPARE(eval(QStringLiteral("String(probe)")).toString(), QStringLiteral("Probe(name = \"\")"));

    QMetaObject::invokeMethod(probe, "deleteLater");
    thread.quit();
    thread.wait();
    // A proxy outliving its object or its thread refuses instead of hanging.
    QCOMPARE(eval(QStringLiteral("try { probe.twice(1) } catch (e) { 'refused' }")).toString(), QStringLiteral("refused"));
}

void TestScriptEngine::otherThreadSignalsReachScriptFunctions()
{
    QThread thread;
    thread.start();
    auto *probe = new Probe;
    probe->moveToThread(&thread);
    QScriptEngine *engine = m_script->engine();
    engine->globalObject().setProperty(QStringLiteral("probe"), engine->toScriptValue(static_cast<QObject *>(probe)));
    eval(QStringLiteral("var heard = []; var handler = function(v) { heard.push(v); };"
                        "probe.pinged.connect(handler);"));
    QMetaObject::invokeMethod(probe, "ping", Qt::QueuedConnection, Q_ARG(int, 5));
    QTRY_COMPARE(eval(QStringLiteral("heard.join(',')")).toString(), QStringLiteral("5"));
    // Emitting from the script runs in the probe's thread too.
    eval(QStringLiteral("probe.ping(6)"));
    QTRY_COMPARE(eval(QStringLiteral("heard.join(',')")).toString(), QStringLiteral("5,6"));
    eval(QStringLiteral("probe.pinged.disconnect(handler)"));
    QMetaObject::invokeMethod(probe, "ping", Qt::QueuedConnection, Q_ARG(int, 7));
    QTest::qWait(100);
    QCOMPARE(eval(QStringLiteral("heard.join(',')")).toString(), QStringLiteral("5,6"));
    QMetaObject::invokeMethod(probe, "deleteLater");
    thread.quit();
    thread.wait();
}

void TestScriptEngine::workerObjectsAreProxies()
{
    QCOMPARE(eval(QStringLiteral("sv.worker.objectName")).toString(), QStringLiteral("worker"));
    QVERIFY(ThreadProxyClass::target(eval(QStringLiteral("sv.worker"))));
    QCOMPARE(eval(QStringLiteral("sv.worker.findChild('manager').objectName")).toString(), QStringLiteral("manager"));
    QCOMPARE(eval(QStringLiteral("sv.worker.findChild('surveyor').objectName")).toString(), QStringLiteral("surveyor"));
    QVERIFY(eval(QStringLiteral("sv.worker.findChildren('manager').length")).toInt32() >= 1);
    QVERIFY(eval(QStringLiteral("sv.worker.findChild('no such child')")).isNull());
}

// The worker's children are members of their parent's proxy, by object name, and
// proxies themselves; anything else is no member.
void TestScriptEngine::modelServicesByName()
{
    QVERIFY(objectOf(eval(QStringLiteral("sv.defaults"))) == m_model->defaults());
    QVERIFY(objectOf(eval(QStringLiteral("sv.%1").arg(m_model->repoBridge()->objectName())))
            == m_model->repoBridge());
    QVERIFY(m_model->repoBridge()->objectName().startsWith(QLatin1String("repobridge")));
    QCOMPARE(eval(QStringLiteral("sv.defaults.objectName")).toString(), QStringLiteral("defaults"));
    // What already answers by its property keeps doing so.
    QVERIFY(objectOf(eval(QStringLiteral("sv.survey"))) == m_model->survey());
    QVERIFY(eval(QStringLiteral("sv.noSuchService")).isUndefined());
    // Reached by name, still not deletable by scripts.
    QVERIFY(eval(QStringLiteral("try { sv.defaults.deleteLater(); 'deleted' } catch (e) { e.message }"))
                .toString()
                .startsWith(QLatin1String("deleteLater(): ")));
}

void TestScriptEngine::workerChildrenByName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("className");
    QTest::newRow("surveyor") << "sv.worker.surveyor" << "Surveyor";
    QTest::newRow("manager") << "sv.worker.manager" << "Manager";
    QTest::newRow("ecosystem") << "sv.worker.ecosystem" << "Ecosystem";
    QTest::newRow("repository") << "sv.worker.repository" << "Repository";
    QTest::newRow("grandchild by its parent") << "sv.worker.manager.flowManager" << "FlowManager";
}

void TestScriptEngine::workerChildrenByName()
{
    QFETCH(QString, path);
    QFETCH(QString, className);
    const QScriptValue child = eval(path);
    QVERIFY(ThreadProxyClass::target(child));
    QVERIFY(eval(QStringLiteral("'%1' in sv.worker").arg(path.section('.', 2, 2))).toBool());
    QCOMPARE(eval(path + QStringLiteral(".objectName")).toString(), path.section('.', -1));
    QVERIFY(eval(path + QStringLiteral(".toString()")).toString().startsWith(className + '('));
    QVERIFY(eval(QStringLiteral("sv.worker.noSuchChild")).isUndefined());
    QVERIFY(eval(QStringLiteral("sv.worker.flowManager")).isUndefined());
}

void TestScriptEngine::modelRootDevicesAndTheirSlots()
{
    const DeviceRecordList records = m_model->project()->devices();
    QVERIFY(records.size() >= 2);
    QCOMPARE(eval(QStringLiteral("sv.devices.length")).toInt32(), records.size());
    QVERIFY(objectOf(eval(QStringLiteral("sv.devices[0]"))) == records.first());
    QCOMPARE(eval(QStringLiteral("sv.devices[1].alias")).toString(), records.at(1)->alias());
    // A read-only property refuses assignments.
    QCOMPARE(eval(QStringLiteral("try { sv.devices = []; } catch (e) { String(e) }")).toString(),
             QStringLiteral("TypeError: SvModel.devices is read-only"));
    QCOMPARE(eval(QStringLiteral("sv.devices.length")).toInt32(), records.size());

    // The agents are not running: reserving tries to reach them, releasing has nothing
    // to release; neither fails the script.
    auto *first = qobject_cast<DeviceBridge *>(records.first());
    QVERIFY(first);
    QVERIFY(!eval(QStringLiteral("sv.releaseAllDevices()")).isError());
    QVERIFY(first->isDetached());
    QVERIFY(!eval(QStringLiteral("sv.reserveAllDevices()")).isError());
    QVERIFY(!first->isDetached());
    QTRY_VERIFY_WITH_TIMEOUT(first->isDetached(), 20000);
}

void TestScriptEngine::developmentFolderOfTheProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("expected");
    QTest::newRow("debug") << "tree/build/debug" << "tree/test" << "tree/test";
    QTest::newRow("release") << "tree/build/release" << "tree/test" << "tree/test";
    QTest::newRow("bin-x86-linux") << "tree/bin-x86-linux" << "tree/test" << "tree/test";
    QTest::newRow("bin-x86-win32") << "tree/bin-x86-win32" << "tree/test" << "tree/test";
    QTest::newRow("this build tree") << "build/bin" << "build/test" << "build/test";
    QTest::newRow("no test folder") << "tree/build/debug" << "" << "";
    QTest::newRow("installed") << "usr/bin" << "usr/test" << "";
    QTest::newRow("other name") << "tree/build/Debug" << "tree/test" << "";
}

void TestScriptEngine::developmentFolderOfTheProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, made);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QDir base(root.path());
    QVERIFY(base.mkpath(program));
    if (!made.isEmpty())
        QVERIFY(base.mkpath(made));
    const QString result = developmentExtensionFolder(base.filePath(program), base.filePath(QStringLiteral("build/bin")));
    QCOMPARE(result, expected.isEmpty() ? QString() : QDir::cleanPath(base.filePath(expected)));
}

QTEST_MAIN(TestScriptEngine)
#include "tst_scriptengine.moc"
