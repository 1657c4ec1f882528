// A whole assessment, headless, against real agents on loopback while an ecosystem
// device pair runs its background load on the console emulator: every cycle records
// what the WiFi box reports (its connected emulated clients per host type and its
// port's rates) with the device and group names; without a running pair the
// assessment records exactly what it did before. The worker installs these queries
// into every plan it builds for as long as it lives.

#include "ecopairfixture.h"

#include "assessmentrig.h"
#include "surveyradios.h"
#include "crossthreadtypes.h"
#include "ecosystemstatus.h"
#include "ecosystemtasks.h"
#include "ecosystemtrafficinfo.h"
#include "internal.h"
#include "survey.h"
#include "worker.h"

#include "agentproto/flowrequestcommand.h"
#include "agentproto/parallelcommand.h"
#include "agentproto/resynccommand.h"
#include "agentproto/sequentialcommand.h"
#include "document/area.h"
#include "document/location.h"
#include "document/project.h"
#include "document/result.h"
#include "document/site.h"
#include "ecosystem/tlxprotocol.h"
#include "engine/device.h"
#include "engine/manager.h"
#include "engine/surveyor.h"
#include "survey/scanner.h"
#include "survey/surveyplan.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// What the WiFi box itself answers, asked over a console session of the test's own.
struct BoxReport
{
    // Rates in octets, as the box states them; the measurements are in bits, so the test
    // multiplies by 8 before comparing.
    quint64 txOctets = 0;
    quint64 rxOctets = 0;
    // Connected emulated clients by the host-type word that starts their group name.
    QHash<QString, int> connected;
};

// Returns false if the login or the answers take more than ten seconds each, or if either answer
// is an error. The report is written after these checks and so stays untouched on failure.
bool askBox(quint16 port, BoxReport *report)
{
    TlxProtocol console;
    // The spy is created before the login, so the signal cannot slip by before anyone waits for
    // it.
    QSignalSpy ready(&console, &TlxProtocol::ready);
    console.login(QHostAddress::LocalHost, port, QStringLiteral("observer"));
    if (!ready.wait(10000))
        return false;
    // Both requests go out before the wait, so they share one timeout. The responses are owned
    // here and, being declared after the console, are destroyed before it.
    std::unique_ptr<TlxResponse> ports(console.send(TlxRequest(QStringLiteral("getPortInfo"), {QStringLiteral("p1")})));
    std::unique_ptr<TlxResponse> clients(console.send(TlxRequest(QStringLiteral("list"), {QStringLiteral("clients")})));
    // A response object exists from the moment of sending; empty data means that its answer has
    // not come in yet.
    if (!QTest::qWaitFor([&] { return !ports->data().isEmpty() && !clients->data().isEmpty(); }, 10000))
        return false;
    console.logout();
    if (!ports->isOk() || !clients->isOk())
        return false;
    const QByteArray stats = ports->value("portStats");
    report->txOctets = TlxResponse::tagValue(stats, "TXIPOctetsOKRate").toULongLong();
    report->rxOctets = TlxResponse::tagValue(stats, "RXIPOctetsOKRate").toULongLong();
    // Finds each name directly followed by its quoted connected value. Names containing angle
    // brackets or a slash cannot match, which keeps closing tags out.
    static const QRegularExpression client(QStringLiteral("<([^<>/]+)><connected>'([a-z]+)'</connected>"));
    auto it = client.globalMatch(QString::fromUtf8(clients->data()));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The part before the first underscore is the host type, so a client named Laptop_1 counts
        // under Laptop.
        const QString hostWord = match.captured(1).section(QLatin1Char('_'), 0, 0);
        // A client that is not connected adds 0, so its host type still gets an entry.
        report->connected[hostWord] += match.captured(2) == QLatin1String("true") ? 1 : 0;
    }
    return true;
}

// Gives results a form that can be compared as one string. Two results count as equal if they save
// the same text, so anything save() leaves out is not compared.
QString resultXml(const Result &result)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    result.save(writer);
    return xml;
}

// The metric's name decides the side: with the flag true those starting with Ecosystem are
// returned, with false the rest, so the two calls together split a cycle without overlap.
QList<Measurement *> ofCycle(const Result &result, int cycle, bool ecosystem)
{
    QList<Measurement *> found;
    for (Measurement *m : result.measurements()) {
        if (m->cycle() == cycle && m->metric().startsWith(QLatin1String("Ecosystem")) == ecosystem)
            found << m;
    }
    return found;
}

// Returns the first match, or null if there is none, which callers check before use. An empty
// grouping accepts any, as needed for the port rates, which are looked up by metric alone.
Measurement *find(const QList<Measurement *> &list, const QString &metric, const QString &grouping = QString())
{
    for (Measurement *m : list) {
        if (m->metric() == metric && (grouping.isEmpty() || m->tag(QStringLiteral("grouping")) == grouping))
            return m;
    }
    return nullptr;
}

// The class of every command of a group, in its order.
QStringList classesIn(QObject *group)
{
    QStringList names;
    // Null or a command without children gives an empty list, so a wrong plan shows up as a failed
    // comparison instead of a crash.
    auto *composite = qobject_cast<CompositeCommand *>(group);
    for (Command *command : composite ? composite->children() : CommandList())
        names << QString::fromLatin1(command->metaObject()->className());
    return names;
}

// Removes the queries again whatever the test's outcome.
struct InstalledTasks
{
    // A failing check returns from the test function early; the destructor still runs then, so
    // later plans do not inherit the queries.
    explicit InstalledTasks(Ecosystem *ecosystem) : ecosystem(ecosystem) { EcosystemTasks::install(ecosystem); }
    ~InstalledTasks() { EcosystemTasks::uninstall(ecosystem); }
    Ecosystem *ecosystem;
};

} // namespace

// One case runs a full assessment twice, with and without a running pair, and checks plan,
// measurements and saved file. The other looks just at how long a worker keeps its queries
// installed, comparing plans without running them.
class TestEcosystemAssessment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachCycleRecordsTheRunningPair_data();
    void eachCycleRecordsTheRunningPair();
    void workerInstallsTheQueriesForItsLife();

private:
    // Shared by both data rows, which save their project under the same file name, so the second
    // row replaces the file of the first.
    QTemporaryDir m_dir;
};

void TestEcosystemAssessment::initTestCase()
{
    QVERIFY(AgentProcess::isBuilt());
    QVERIFY(m_dir.isValid());
    // Settings inherited from the calling shell are dropped, so the run does not depend on where
    // it is started.
    qunsetenv("SV_MOCK");
    qunsetenv("SV_CONFIG");
    // Values can cross from one thread to another in queued signals only if their types are
    // registered, so this comes before any worker is created.
    registerCrossThreadTypes();
}

void TestEcosystemAssessment::eachCycleRecordsTheRunningPair_data()
{
    QTest::addColumn<bool>("pairRuns");
    // The queries are installed in both rows; the second one shows that without a pair they
    // complete and record nothing.
    QTest::newRow("pair running") << true;
    QTest::newRow("no pair") << false;
}

void TestEcosystemAssessment::eachCycleRecordsTheRunningPair()
{
    QFETCH(bool, pairRuns);
    EcoPairFixture f;
    if (pairRuns) {
        QVERIFY(f.startDevices());
        // The pair must be up before the survey starts, otherwise the first cycle could be
        // measured before its clients are connected.
        f.startPair();
        QVERIFY(f.waitRunning());
    }
    // Has to precede control.start(), because the queries enter a plan while it is being built.
    // Declared after the fixture, it is also undone before the fixture's Ecosystem is destroyed.
    InstalledTasks installed(&f.ecosystem);

    AssessmentRig rig(m_dir.path());
    const QString stationAddress = AssessmentRig::nextAddress();
    Device *stationary =
        rig.addAgent("stationary", stationAddress, SurveyRadios::stationary(stationAddress.toLatin1()), true);
    const QString surveyAddress = AssessmentRig::nextAddress();
    const QByteArray heard = "bss ssid=lab bssid=00:11:22:33:55:01 rssi=-52 freq=2437000 cap=0x0011\n";
    Device *survey = rig.addAgent("survey", surveyAddress,
                                  SurveyRadios::survey(surveyAddress.toLatin1(), "Survey Radio", heard), false);
    QVERIFY(stationary && survey);
    survey->setAssociatedDevice(stationary);

    Surveyor surveyor;
    surveyor.setManager(rig.manager());
    surveyor.setPlanBuilder(&SurveyPlan::buildAssessment);
    auto project = std::make_unique<Project>();
    QVERIFY(project->create());
    Area *area = project->sites().first()->areas().first();
    Survey control;
    control.connectSurveyor(&surveyor);
    QVERIFY(control.setActiveArea(area));
    QVERIFY(control.setActiveConfig(project->firstConfig()));

    // The spies are set up before start(), as each count is later taken as the total since the
    // beginning.
    QSignalSpy started(&control, &Survey::started);
    QSignalSpy measured(&control, &Survey::measured);
    QSignalSpy finished(&control, &Survey::finished);
    control.start();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QVERIFY(control.isActive());
    Result *result = control.result();
    QVERIFY(result);

    // The plan's order: resyncs, flow destroyers, the ecosystem queries (status, then
    // traffic), then the scans and everything after them.
    auto *root = qobject_cast<CompositeCommand *>(surveyor.root());
    // The root holds a single sequence. Its steps 0 to 3 are checked by position below, and the
    // minimum of five leaves room for at least one step after the scans.
    QVERIFY(root && root->children().size() == 1);
    auto *main = qobject_cast<SequentialCommand *>(root->children().first());
    QVERIFY(main && main->children().size() >= 5);
    // Two of each, one for either agent of the rig.
    QCOMPARE(classesIn(main->children().at(0)), (QStringList{QStringLiteral("ResyncCommand"), QStringLiteral("ResyncCommand")}));
    QCOMPARE(classesIn(main->children().at(1)), (QStringList{QStringLiteral("DestroyFlowCommand"), QStringLiteral("DestroyFlowCommand")}));
    Command *ecosystemQueries = main->children().at(2);
    QCOMPARE(classesIn(ecosystemQueries),
             (QStringList{QStringLiteral("EcosystemStatus"), QStringLiteral("EcosystemTrafficInfo")}));
    // The class names show which queries there are and in what order they are listed; that they
    // also run one after the other follows from the type of their group.
    QVERIFY(qobject_cast<SequentialCommand *>(ecosystemQueries));
    QCOMPARE(classesIn(main->children().at(3)), QStringList{QStringLiteral("Scanner")});
    // The cast relies on the class names checked above. Both queries must ask this fixture's
    // Ecosystem and no other.
    for (Command *query : qobject_cast<CompositeCommand *>(ecosystemQueries)->children())
        QCOMPARE(static_cast<EcosystemQueryTask *>(query)->ecosystem(), &f.ecosystem);

    // While the queries are answered the flows are destroyed and the scan waits.
    QStringList orderFaults;
    // These steps are run again for each cycle, so pointers taken once serve the whole assessment.
    Command *destroyers = main->children().at(1);
    Command *scanners = main->children().at(3);
    // Faults are collected and checked after the survey, since a QVERIFY in here would leave just
    // the lambda and not stop the test. At the moment of the answer the destroyers must be
    // complete and the scanners still ready, that is, not yet started.
    connect(&f.ecosystem, &Ecosystem::connectedClientCountAnswered, &f.owner, [&] {
        if (!destroyers->isComplete() || !scanners->isReady())
            orderFaults << QStringLiteral("destroyers %1, scanners %2").arg(destroyers->state()).arg(scanners->state());
    });

    const QList<QPointF> points{{10, 20}, {30, 45}};
    for (int cycle = 1; cycle <= points.size(); ++cycle) {
        control.measure(new Location(points.at(cycle - 1), nullptr));
        // The spy counts from the start, so after the second measure() it must reach 2. The limit
        // is generous because a cycle includes the scan and the traffic tests.
        QTRY_COMPARE_WITH_TIMEOUT(measured.count(), cycle, 120000);
        // Holds in both rows: with no pair to ask, the queries still have to complete, or the
        // cycle could not go on to its scan.
        QVERIFY2(ecosystemQueries->isComplete(), qPrintable(ecosystemQueries->status()));
    }
    control.finish();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY2(orderFaults.isEmpty(), qPrintable(orderFaults.join(QStringLiteral("; "))));
    QCOMPARE(result->cycleCount(), points.size());

    BoxReport box;
    if (pairRuns) {
        // Asked after the last cycle while the pair is still running. The recorded values are
        // compared exactly with this one report, which works as long as the console reports a
        // steady load.
        QVERIFY(askBox(f.console.wifiPort(), &box));
        // Without this, a box reporting no traffic would match measurements of zero and the rate
        // checks would prove nothing.
        QVERIFY(box.txOctets > 0);
        QCOMPARE(box.connected.value(QStringLiteral("Laptop")), 2);
        QCOMPARE(box.connected.value(QStringLiteral("PatientMonitor")), 1);
    }
    const QString device = QString::fromLatin1(EcoPairFixture::WiFiAlias);
    for (int cycle = 1; cycle <= points.size(); ++cycle) {
        // The agents' own measurements, as without any ecosystem.
        QSet<QString> metrics;
        // These four have to be there in both rows, so the ecosystem queries must not push out the
        // agents' values.
        for (Measurement *m : ofCycle(*result, cycle, false))
            metrics << m->metric();
        for (const char *metric : {"Signal Strength", "PHY Rate", "Downstream Data Goodput", "Upstream Data Goodput"})
            QVERIFY2(metrics.contains(QLatin1String(metric)), metric);

        const QList<Measurement *> ecosystem = ofCycle(*result, cycle, true);
        // No pair means no ecosystem measurements whatsoever, not measurements that are zero or
        // marked as missing.
        if (!pairRuns) {
            QVERIFY(ecosystem.isEmpty());
            continue;
        }
        // Two host types, then the port's rates, each once.
        QCOMPARE(ecosystem.size(), 4);
        for (Measurement *m : ecosystem) {
            QCOMPARE(m->tag(QStringLiteral("ecosystem device")), device);
            QCOMPARE(m->location().point(), points.at(cycle - 1));
        }
        // The first name is the group as recorded in the result, the second the word the box uses.
        // They differ for the patient monitor, where the console name has no space.
        const QList<std::pair<QString, QString>> groups{{QStringLiteral("Laptop"), QStringLiteral("Laptop")},
                                                        {QStringLiteral("Patient Monitor"), QStringLiteral("PatientMonitor")}};
        for (const auto &group : groups) {
            Measurement *count = find(ecosystem, QStringLiteral("Ecosystem Connected Client Count"), group.first);
            QVERIFY2(count, qPrintable(group.first));
            QCOMPARE(count->units(), Quantity::None);
            // The expected number comes from the box's own list, for example 2 for Laptop,
            // converted because measurements hold doubles.
            QCOMPARE(count->value(), double(box.connected.value(group.second)));
        }
        Measurement *tx = find(ecosystem, QStringLiteral("Ecosystem Upstream Tx Rate"));
        Measurement *rx = find(ecosystem, QStringLiteral("Ecosystem Upstream Rx Rate"));
        QVERIFY(tx && rx);
        QCOMPARE(tx->units(), Quantity::BitsPerSecond);
        // A reported rate of 1000 octets, for example, has to be recorded as 8000 bits per second.
        QCOMPARE(tx->value(), double(box.txOctets * 8));
        QCOMPARE(rx->value(), double(box.rxOctets * 8));
        QCOMPARE(tx->tag(QStringLiteral("metric")), QStringLiteral("Ecosystem Upstream Tx Rate"));
        QCOMPARE(rx->tag(QStringLiteral("metric")), QStringLiteral("Ecosystem Upstream Rx Rate"));
    }
    // Sorted, so that the comparison does not depend on the order in which the groups were
    // recorded.
    QStringList groups = result->ecosystemGroups();
    groups.sort();
    if (pairRuns) {
        QCOMPARE(result->ecosystemDevices(), QStringList{device});
        QCOMPARE(groups, (QStringList{QStringLiteral("Laptop"), QStringLiteral("Patient Monitor")}));
    } else {
        QVERIFY(groups.isEmpty());
        QVERIFY(result->ecosystemDevices().isEmpty());
    }
    // Applies to both rows: even without a pair the queries must not report a failure. On a
    // mismatch the notices gathered so far are printed.
    QVERIFY2(!f.notices.contains(QStringLiteral("Failed to query connected ecosystem client count.")),
             qPrintable(f.notices.join(QLatin1Char('\n'))));
    QVERIFY(!f.notices.contains(QStringLiteral("Failed to query ecosystem traffic load.")));

    // The names and measurements reach the project file and read back equal.
    const QString before = resultXml(*result);
    const QString path = m_dir.filePath(QStringLiteral("ecosystem.svProject"));
    QVERIFY2(project->save(path), qPrintable(project->errorString()));
    // A second project reads the file, so the comparison sees what was written and not what the
    // first one still has in memory.
    Project reread;
    QVERIFY2(reread.open(path), qPrintable(reread.errorString()));
    const ResultList results = reread.sites().first()->areas().first()->results();
    QCOMPARE(results.size(), 1);
    QCOMPARE(resultXml(*results.first()), before);

    // The pair is taken down in order before the fixture is destroyed. The console is polled,
    // because its entries may disappear a little after the end has been reported.
    if (pairRuns) {
        f.ecosystem.shutdown();
        QVERIFY(f.waitEnded());
        QTRY_VERIFY(f.console.isEmpty());
    }
}

void TestEcosystemAssessment::workerInstallsTheQueriesForItsLife()
{
    Notifications notifications;
    // Created with new because its deletion halfway through is part of the test; the worker
    // belongs to it and must not be used afterwards.
    auto *internal = new Internal(&notifications);
    Worker *worker = internal->worker();
    QVERIFY(worker);
    Result result;
    QStringList queries;
    QList<Ecosystem *> asked;
    // With no agent at all, a plan built by the worker holds the ecosystem queries alone.
    QMetaObject::invokeMethod(
        worker,
        [&] {
            // Runs in the worker's thread, where its surveyor lives. The calling thread is blocked
            // meanwhile, so the local variables can be used by reference and are filled when the
            // call returns.
            SurveyStart start;
            start.result = &result;
            // The plan is destroyed at the end of this function, still in the worker's thread;
            // just the class names and the Ecosystem pointers are carried out.
            std::unique_ptr<Command> root(SurveyPlan::buildSurveyPlan(start, worker->surveyor()));
            auto *composite = qobject_cast<CompositeCommand *>(root.get());
            // An unexpected shape simply returns and leaves the lists empty, so the comparisons
            // after the call fail in the test's own thread.
            if (!composite || composite->children().size() != 1)
                return;
            auto *main = qobject_cast<CompositeCommand *>(composite->children().first());
            // With no agents there are no resync, flow or scan steps, so the query group is the
            // sole child.
            if (!main || main->children().size() != 1)
                return;
            auto *sequence = qobject_cast<CompositeCommand *>(main->children().first());
            queries = classesIn(sequence);
            for (Command *query : sequence->children())
                asked << static_cast<EcosystemQueryTask *>(query)->ecosystem();
        },
        Qt::BlockingQueuedConnection);
    QCOMPARE(queries, (QStringList{QStringLiteral("EcosystemStatus"), QStringLiteral("EcosystemTrafficInfo")}));
    // Compared while the worker still exists. Both queries have to point at the worker's own
    // Ecosystem.
    QCOMPARE(asked, (QList<Ecosystem *>{worker->ecosystem(), worker->ecosystem()}));

    // Once the worker is gone, plans hold no ecosystem queries: with no agent there is
    // no plan at all.
    delete internal;
    // Set before the Manager is created, pointing to a file in the temporary directory.
    qputenv("SV_AGENTS", m_dir.filePath(QStringLiteral("plain.cap")).toLocal8Bit());
    Manager manager;
    Surveyor surveyor;
    surveyor.setManager(&manager);
    SurveyStart start;
    start.result = &result;
    // Installed queries apply to plans of any surveyor, so a plan built here through an unrelated
    // one would reveal queries that the deleted worker had left behind. Null means that nothing
    // remained to put into a plan.
    std::unique_ptr<Command> root(SurveyPlan::buildSurveyPlan(start, &surveyor));
    QVERIFY(!root);
}

QTEST_MAIN(TestEcosystemAssessment)
#include "tst_ecosystemassessment.moc"
