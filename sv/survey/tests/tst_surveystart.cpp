/*
 * Runs the Surveyor against agents on loopback and checks which starts it accepts, what it tells
 * the user and how a cycle survives the loss of a device. Notices reach the tests through a router
 * installed once, which fills m_posted; the tests clear that list just before the step they
 * examine. Each test gets a new project and result from init(), while its rig and surveyor are
 * locals, gone before cleanup() deletes those two. The steps for the plan come from SV_CONFIG,
 * which is reset around every test.
 */
#include "assessmentrig.h"
#include "surveyplan.h"

#include "surveyradios.h"
#include "agentproto/parallelcommand.h"
#include "agentproto/sequentialcommand.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/project.h"
#include "document/result.h"
#include "document/trafficsla.h"
#include "engine/client.h"
#include "engine/device.h"
#include "engine/manager.h"
#include "engine/surveylists.h"
#include "engine/surveyor.h"
#include "httptraffic.h"
#include "phyrate.h"
#include "scanner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The Surveyor's start: its checks and notices on real agents, the steps SV_CONFIG
// chooses, and a device lost in the middle of a cycle.
class TestSurveyStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startNotices_data();
    void startNotices();
    void networkTest_data();
    void networkTest();
    void dataStepsPlanTrafficOnly();
    void measureAndCancelWithoutPlan();
    void deviceDestroyedAbortsTheCycle();

private:
    // The parts of a notice that the tests compare, copied when it arrives.
    struct Posted
    {
        Notice::Types types;
        QString category;
        QString message;
    };
    // Builds a start request on the current result and a copy of the project's first
    // configuration.
    SurveyStart startRequest(bool defaultSlas);
    // The strong notices so far, each as "category|message"; one without a category starts with
    // the bar.
    QStringList messages() const;

    QTemporaryDir m_dir;
    Notifications *m_notifications = nullptr;
    NoticeRouter *m_router = nullptr;
    // Filled by the connection made in initTestCase(), in order of arrival, which the abort test
    // relies on.
    QList<Posted> m_posted;
    Project *m_project = nullptr;
    Result *m_result = nullptr;
};

// A WiFi adapter that is not associated, beside the wire that reaches the agent.
static QByteArray disconnectedRadio(const QByteArray &address)
{
    // Only the wire has the IPv4 address, so the rig can reach the agent and find an interface
    // there although the radio is disconnected.
    return "[adapter wlsurvey0]\ndescription = Survey Radio\nmac = 02:00:00:00:50:12\n"
           "link-speed = 144000\nphy = g,n\nstate = disconnected\n"
           "[adapter ethsurvey0]\ndescription = Survey Wire\nwireless = no\nmac = 02:00:00:00:50:13\nipv4 = "
           + address + "\nlink-speed = 1000000\n";
}

void TestSurveyStart::initTestCase()
{
    // Without the agent program nothing here can be tested, so its absence fails the run instead
    // of skipping it.
    QVERIFY(AgentProcess::isBuilt());
    QVERIFY(m_dir.isValid());
    m_notifications = new Notifications(this);
    m_router = new NoticeRouter(m_notifications);
    m_router->install();
    connect(m_notifications, &Notifications::notify, this,
            [this](const Notice &notice) { m_posted.append({notice.types(), notice.category(), notice.message()}); });
}

void TestSurveyStart::init()
{
    // Values inherited from the environment would replace the plan or change its steps.
    qunsetenv("SV_MOCK");
    qunsetenv("SV_CONFIG");
    m_posted.clear();
    m_project = new Project;
    QVERIFY(m_project->create());
    m_result = new Result;
}

void TestSurveyStart::cleanup()
{
    delete m_result;
    delete m_project;
    qunsetenv("SV_CONFIG");
}

SurveyStart TestSurveyStart::startRequest(bool defaultSlas)
{
    SurveyStart start;
    start.result = m_result;
    start.defaultTrafficSlas = defaultSlas;
    // The request owns a copy, so the project's own configuration is not shared with the
    // assessment.
    auto *copy = new Config;
    copy->copy(m_project->firstConfig());
    start.planConfig = QSharedPointer<QObject>(copy);
    return start;
}

QStringList TestSurveyStart::messages() const
{
    QStringList texts;
    // Other notices are left out, so progress messages do not disturb the comparison.
    for (const Posted &posted : m_posted)
        if (posted.types.testFlag(Notice::Strong))
            texts << posted.category + QLatin1Char('|') + posted.message;
    return texts;
}

void TestSurveyStart::startNotices_data()
{
    QTest::addColumn<bool>("survey");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("stationary");
    QTest::addColumn<bool>("defaultSlas");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("expected");

    const QString noFixed = "Surveyor/NoFixedAgentWarning|Assessment will only run Active WiFi scan. If you wish to "
                            "run application traffic, please connect the Stationary Server in the Agents & Devices "
                            "screen.";
    const QString defaults = "Surveyor/DefaultSlaWarning|Default application SLAs are set for 802.11n 20 MHz "
                             "networks. If you wish to change them, please click on the \"Advanced\" button and "
                             "proceed to the \"Application SLAs\" to change the settings.";
    // The rows show an order of precedence in which at most one strong notice is posted: no survey
    // agent, then no wireless connection, then no stationary agent, then default SLAs. Here the
    // default SLAs are on, yet only the refusal is expected.
    QTest::newRow("no survey agent")
        << false << false << true << true << false
        << QStringList{"|Failed to start assessment -- no Mobile Agents are connected."};
    QTest::newRow("not connected")
        << true << false << false << true << true
        << QStringList{"Surveyor/LocalhostNotConnectedWarning|survey-a has not detected a wireless connection, "
                       "therefore the assessment will only run a Passive WiFi scan. To run an Active WiFi scan, "
                       "connect to a wireless network, then disconnect and reconnect survey-a in the Agents & "
                       "Devices screen. If you wish to run application traffic, please connect the Stationary "
                       "Server in the Agents & Devices screen."};
    // With a stationary agent present the advice changes: it no longer asks to connect one, only
    // to reconnect the survey agent.
    QTest::newRow("not connected, stationary present")
        << true << false << true << false << true
        << QStringList{"Surveyor/LocalhostNotConnectedWarning|survey-a has not detected a wireless connection, "
                       "therefore the assessment will only run a Passive WiFi scan. To run application traffic, "
                       "disconnect and reconnect survey-a in the Agents & Devices screen."};
    // The default SLAs are on here too, but their notice gives way to the one about the missing
    // stationary agent.
    QTest::newRow("no stationary agent") << true << true << false << true << true << QStringList{noFixed};
    QTest::newRow("default SLAs") << true << true << true << true << true << QStringList{defaults};
    QTest::newRow("own SLAs") << true << true << true << false << true << QStringList{};
}

void TestSurveyStart::startNotices()
{
    QFETCH(bool, survey);
    QFETCH(bool, connected);
    QFETCH(bool, stationary);
    QFETCH(bool, defaultSlas);
    QFETCH(bool, success);
    QFETCH(QStringList, expected);

    AssessmentRig rig(m_dir.path());
    Device *surveyDevice = nullptr;
    Device *stationaryDevice = nullptr;
    // The stationary agent comes first, so that the survey device can be associated with it below.
    if (stationary) {
        const QString address = AssessmentRig::nextAddress();
        stationaryDevice = rig.addAgent("stationary-a", address, SurveyRadios::stationary(address.toLatin1()), true);
        QVERIFY(stationaryDevice);
    }
    if (survey) {
        const QString address = AssessmentRig::nextAddress();
        const QByteArray radio = connected ? SurveyRadios::survey(address.toLatin1()) : disconnectedRadio(address.toLatin1());
        surveyDevice = rig.addAgent("survey-a", address, radio, false);
        QVERIFY(surveyDevice);
        if (stationaryDevice)
            surveyDevice->setAssociatedDevice(stationaryDevice);
        // The manager's lists may fill later than the reservation, so they are waited for before
        // the interface is read.
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager()->surveyLists().firstSurvey(), 5000);
        Client *wireless = rig.manager()->surveyLists().surveyPerDevice().value(0);
        QVERIFY(wireless);
        // Makes sure that the agent really reports the state the row is about, before the notices
        // are judged by it.
        QCOMPARE(wireless->l3Status() == AmbClient::Connected, connected);
    }

    Surveyor surveyor;
    surveyor.setManager(rig.manager());
    surveyor.setPlanBuilder(&SurveyPlan::buildAssessment);
    QSignalSpy started(&surveyor, &Surveyor::started);
    // Notices posted while the agents came up do not count.
    m_posted.clear();
    surveyor.start(startRequest(defaultSlas));
    // Read straight after the call: start() must answer exactly once before it returns, also when
    // it refuses.
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toBool(), success);
    // The rows name the agent by its alias, but the notices use the display name of its interface,
    // so the one is replaced by the other. The row without a survey agent does not mention the
    // alias, so the empty replacement changes nothing there.
    for (QString &text : expected)
        text.replace(QLatin1String("survey-a"), surveyDevice ? rig.manager()->surveyLists().surveyPerDevice().value(0)->displayName() : QString());
    QCOMPARE(messages(), expected);
    // A refused start keeps no plan; an accepted one keeps it until the finish.
    QCOMPARE(surveyor.root() != nullptr, success);
    // Also called after a refused start, where it has no plan to drop.
    surveyor.finish();
    QVERIFY(!surveyor.root());
}

void TestSurveyStart::networkTest_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("network");
    // What counts is an IPv4 address other than 127.0.0.1. The rest of the loopback range does
    // count, as the next row shows, and IPv6 alone does not.
    QTest::newRow("only 127.0.0.1") << QStringList{"127.0.0.1", "::1"} << false;
    QTest::newRow("127.0.0.2 counts") << QStringList{"127.0.0.1", "127.0.0.2"} << true;
    QTest::newRow("a LAN address") << QStringList{"192.168.1.20"} << true;
    QTest::newRow("IPv6 only") << QStringList{"fe80::1"} << false;
}

void TestSurveyStart::networkTest()
{
    QFETCH(QStringList, addresses);
    QFETCH(bool, network);
    QList<QHostAddress> up;
    for (const QString &address : addresses)
        up << QHostAddress(address);
    // The addresses are passed in, so the outcome does not depend on the network of the machine
    // running the test.
    QCOMPARE(Surveyor::testSvConnection(up), network);
    const QStringList expected = network ? QStringList()
                                         : QStringList{"|Sitrova application has not detected a connection to any "
                                                       "network.  Please connect to a network before continuing "
                                                       "with this assessment."};
    QCOMPARE(messages(), expected);
}

// With SV_CONFIG "data" nothing is scanned: the plan holds only the traffic between the
// survey agent and its stationary partner.
void TestSurveyStart::dataStepsPlanTrafficOnly()
{
    // Set before the plan is built; cleanup() removes it even when a check below fails.
    qputenv("SV_CONFIG", "data");
    QCOMPARE(SurveyPlan::configuredSteps(), QStringList{"data"});
    AssessmentRig rig(m_dir.path());
    const QString stationAddress = AssessmentRig::nextAddress();
    Device *stationary = rig.addAgent("stationary-b", stationAddress, SurveyRadios::stationary(stationAddress.toLatin1()), true);
    const QString surveyAddress = AssessmentRig::nextAddress();
    Device *survey = rig.addAgent("survey-b", surveyAddress, SurveyRadios::survey(surveyAddress.toLatin1()), false);
    QVERIFY(stationary && survey);
    // The traffic needs this link: it tells the plan which stationary agent is the partner.
    survey->setAssociatedDevice(stationary);

    Surveyor surveyor;
    surveyor.setManager(rig.manager());
    // Built directly and not through start(), so the surveyor does not hold the root and the test
    // deletes it itself, while the rig's devices still exist.
    Command *root = SurveyPlan::buildSurveyPlan(startRequest(true), &surveyor);
    QVERIFY(root);
    QVERIFY(root->findChildren<Scanner *>().isEmpty());
    QVERIFY(root->findChildren<PhyRate *>().isEmpty());
    QVERIFY(!root->findChildren<HttpTraffic *>().isEmpty());
    delete root;
}

// With no plan, a cancel or a lost device has no cycle to end and must not report one. A
// measurement still has to answer, at once and without a notice, so that a caller waiting for it
// is not left hanging.
void TestSurveyStart::measureAndCancelWithoutPlan()
{
    Surveyor surveyor;
    QSignalSpy measured(&surveyor, &Surveyor::measured);
    surveyor.cancelMeasurement();
    surveyor.onDeviceDestroyed();
    QCOMPARE(measured.count(), 0);
    surveyor.measure(1);
    QCOMPARE(measured.count(), 1);
    QVERIFY(m_posted.isEmpty());
}

// The stationary agent's device goes in the middle of a cycle: the cycle ends at once
// with the Error notice, the assessment stays started and the next cycle runs.
void TestSurveyStart::deviceDestroyedAbortsTheCycle()
{
    AssessmentRig rig(m_dir.path());
    const QString stationAddress = AssessmentRig::nextAddress();
    Device *stationary = rig.addAgent("stationary-c", stationAddress, SurveyRadios::stationary(stationAddress.toLatin1()), true);
    const QString surveyAddress = AssessmentRig::nextAddress();
    Device *survey = rig.addAgent("survey-c", surveyAddress, SurveyRadios::survey(surveyAddress.toLatin1()), false);
    QVERIFY(stationary && survey);
    survey->setAssociatedDevice(stationary);

    Surveyor surveyor;
    surveyor.setManager(rig.manager());
    // This time the surveyor builds and keeps the plan, which has to outlast the aborted cycle.
    surveyor.setPlanBuilder(&SurveyPlan::buildAssessment);
    QSignalSpy started(&surveyor, &Surveyor::started);
    QSignalSpy measured(&surveyor, &Surveyor::measured);
    surveyor.start(startRequest(false));
    QVERIFY(started.first().first().toBool());

    surveyor.measure(1);
    // Wait until the traffic runs, then pull the plug.
    QTRY_VERIFY_WITH_TIMEOUT(!surveyor.root()->findChildren<HttpTraffic *>().isEmpty()
                                 && surveyor.root()->findChildren<HttpTraffic *>().first()->isActive(),
                             20000);
    // The cycle must still be running here, otherwise its normal end could pass for the abort.
    QVERIFY(measured.isEmpty());
    m_posted.clear();
    // The rig asks the manager for its remaining devices at teardown, so deleting one early does
    // not lead to a second delete.
    delete stationary;
    // The short limit shows that the loss ends the cycle, without waiting for the traffic to run
    // out.
    QTRY_COMPARE_WITH_TIMEOUT(measured.count(), 1, 5000);
    const QString lost = QStringLiteral("Sitrova has detected that one of the device used in\n"
                                        "the assessment is disconnected. Aborting current assessment.");
    // Stays at -1 when the notice never came. Both positions are needed, because the order of the
    // two notices is checked as well.
    int lostAt = -1;
    int completedAt = -1;
    for (int i = 0; i < m_posted.size(); ++i) {
        // The types must be Error and nothing else; a notice that carries a further flag does not
        // match.
        if (m_posted.at(i).message == lost && m_posted.at(i).types == Notice::Types(Notice::Error))
            lostAt = i;
        if (m_posted.at(i).message == QLatin1String("Completed assessment measurement cycle."))
            completedAt = i;
    }
    QVERIFY(lostAt >= 0);
    // An aborted cycle still posts the completion message, but only after the error.
    QVERIFY(completedAt > lostAt);
    // The plan outlives the abort; without it the next cycle would have nothing to run.
    QVERIFY(surveyor.root());

    surveyor.measure(2);
    // The count goes from 1 to 2, so the second cycle reports its own end. It may run in full,
    // hence the longer limit.
    QTRY_COMPARE_WITH_TIMEOUT(measured.count(), 2, 60000);
    QCOMPARE(m_result->measurements().isEmpty(), false);
    surveyor.finish();
}

QTEST_GUILESS_MAIN(TestSurveyStart)
#include "tst_surveystart.moc"
