/*
 * Runs Qt tests that drive traffic tasks between two agent processes, which are started once and
 * shared by the tests. A test builds a task on references to the two clients, executes it and
 * checks its end state, the measurements it emits and the error notices. Executing a fresh task
 * sets the flows up; a further pass on the same task, through reset and execute or through
 * TrafficCycle, does the measuring. Notices arrive through the installed router in m_notices,
 * which is emptied before a test starts. Order matters at the end, because the last test kills the
 * stationary agent.
 */
#include "engine/client.h"
#include "engine/clientreference.h"
#include "engine/device.h"
#include "engine/flowmanager.h"
#include "httptraffic.h"
#include "udptraffic.h"

#include "agentproto/flow.h"
#include "base/notice.h"
#include "reservedagent.h"
#include "surveyradios.h"
#include "trafficcycle.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// How a traffic task between real agents (127.0.0.4 and 127.0.0.5) fails: no client,
// a refused direction, busy ports, an exhausted allocator, a lost interface object and
// a stationary agent that dies mid-run; and how it keeps its flow numbers.
class TestTrafficFailures : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QObject m_manager;
    // Declared before the router, which is built on a pointer to it. Members are destroyed in
    // reverse order, so the router goes first.
    Notifications m_notifications;
    std::unique_ptr<NoticeRouter> m_router;
    // Holds every kind of notice since the last init(); errors() picks out the error ones.
    QList<Notice> m_notices;
    std::unique_ptr<ReservedAgent> m_survey;
    std::unique_ptr<ReservedAgent> m_stationary;
    // Tasks take the address of a reference rather than a client, so a reference has to outlive
    // the tasks built on it.
    ClientReference m_surveyRef;
    ClientReference m_stationaryRef;
    FlowManager *m_flows = nullptr;

    QString surveyName() const { return m_survey->client()->displayName(); }
    QString stationaryName() const { return m_stationary->client()->displayName(); }

    // Builds the small downstream task that most tests start from, with the stationary agent as
    // sender. The low duration and settle time keep a pass short. Tests that need the pass to be
    // still running when something breaks raise the duration themselves.
    std::unique_ptr<UdpTraffic> dataTask(ClientReference *survey, ClientReference *stationary)
    {
        auto traffic = std::make_unique<UdpTraffic>();
        traffic->setDirection(Traffic::Downstream);
        traffic->setSurveyClient(survey);
        traffic->setStationaryClient(stationary);
        traffic->setDuration(1);
        traffic->setSettleTime(1);
        traffic->setRate(50);
        traffic->setNumFrames(100);
        return traffic;
    }

    // Keeps the order of arrival. Tests compare the whole list, so an additional error notice
    // fails them just as a missing one does.
    QStringList errors() const
    {
        QStringList texts;
        for (const Notice &notice : m_notices) {
            if (notice.types().testFlag(Notice::Error))
                texts << notice.message();
        }
        return texts;
    }

    // The size is compared first; otherwise an empty list would pass as all missing.
    static bool allMissing(const MeasurementValues &values, int count)
    {
        if (values.size() != count)
            return false;
        for (const Measurement &m : values) {
            if (!m.isMissing())
                return false;
        }
        return true;
    }

    // Waits by running the event loop, which the agents' answers need in order to be delivered. A
    // command that has already ended returns true at once, and false means it was still active
    // after ms milliseconds.
    static bool finish(Command &command, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return !command.isActive(); }, ms);
    }

    // A free UDP port p with p + 1 to p + 3 free too, at the stationary address.
    static quint16 freePortRun()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const quint16 port = AgentProcess::unusedUdpPort();
            // Callers add 1000 for the survey port and up to 3 for retries. From 60000 that
            // reaches 61003, well inside quint16, so the sums cannot wrap.
            if (port > 60000)
                continue;
            bool free = true;
            // The loop stops at the first port that cannot be bound. The probe is local to one
            // round, so its destructor releases the port again and the test can bind it itself.
            for (int i = 1; i < 4 && free; ++i) {
                QUdpSocket probe;
                free = probe.bind(QHostAddress::AnyIPv4, quint16(port + i));
            }
            if (free)
                return port;
        }
        // Zero means that no run was found in 50 attempts; callers check for it before using the
        // port.
        return 0;
    }

    // A second interface object of the agent's interface, as a resync creates one.
    static Client *twin(ReservedAgent &agent)
    {
        Client *real = agent.client();
        // The copy shares the device, index and protocol of the real client but is a separate
        // object. A test can therefore delete it while the agent's own client, used by the other
        // tests, stays in place.
        auto *copy = new Client(agent.device());
        copy->setIndex(real->index());
        copy->setProtocol(real->protocol());
        // The spy has to exist before ifInfo() asks, or an early answer would go unseen. updated
        // is overloaded, hence the explicit choice of signature.
        QSignalSpy updated(copy, qOverload<const AmbClient &>(&Client::updated));
        copy->ifInfo();
        return updated.wait(5000) ? copy : nullptr;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the test functions, so a build without the agent does
        // not report failures.
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // QSignalSpy stores signal arguments as QVariant, so the measurement type has to be known
        // to Qt's meta-type system.
        qRegisterMetaType<Measurement>();
        m_router = std::make_unique<NoticeRouter>(&m_notifications);
        m_router->install();
        connect(&m_notifications, &Notifications::notify, this, [this](const Notice &n) { m_notices << n; });
        m_flows = new FlowManager(&m_manager);
        m_survey = std::make_unique<ReservedAgent>(m_dir.path(), QStringLiteral("survey"), QStringLiteral("127.0.0.4"));
        m_stationary =
            std::make_unique<ReservedAgent>(m_dir.path(), QStringLiteral("stationary"), QStringLiteral("127.0.0.5"));
        QVERIFY(m_survey->start(SurveyRadios::survey("127.0.0.4"), &m_manager, QStringLiteral("Walker"),
                                QStringLiteral("Laptop")));
        QVERIFY(m_stationary->start(SurveyRadios::stationary("127.0.0.5"), &m_manager, QStringLiteral("Server"),
                                    QStringLiteral("Server")));
        // Reached only when both agents started, because a failed QVERIFY leaves the function.
        m_surveyRef.setClient(m_survey->client());
        m_stationaryRef.setClient(m_stationary->client());
    }

    // Also drops the notices raised while the agents were starting, so errors() covers a single
    // test or data row.
    void init()
    {
        m_notices.clear();
    }

    // Several tests give the survey client the address of a FlowManager on their own stack, which
    // is gone by now. QtTest calls this after a failed test as well, so the next test does not
    // inherit that pointer.
    void cleanup()
    {
        m_survey->client()->setFlowManager(nullptr);
    }

    // Ends the agents explicitly, while the manager object and the temporary directory they were
    // started with still exist.
    void cleanupTestCase()
    {
        m_survey.reset();
        m_stationary.reset();
    }

    // The first pass sets both flows up (the stationary one first) and measures
    // nothing; the second measures.
    void setupPassThenMeasuringPass()
    {
        auto traffic = dataTask(&m_surveyRef, &m_stationaryRef);
        QStringList order;
        connect(traffic->stationaryFlow(), &Flow::started, this, [&] { order << "stationary"; });
        connect(traffic->surveyFlow(), &Flow::started, this, [&] { order << "survey"; });
        // Covers both passes. It must still be empty after the first, while the second is checked
        // through the values TrafficCycle collects.
        QSignalSpy values(traffic.get(), &Traffic::addMeasurement);
        traffic->execute();
        QVERIFY(finish(*traffic));
        QCOMPARE(traffic->state(), Command::Complete);
        QCOMPARE(order, QStringList({"stationary", "survey"}));
        QVERIFY(values.isEmpty());
        QCOMPARE(traffic->surveyFlow()->flowNumber(), traffic->stationaryFlow()->flowNumber());
        // Zero is the number of a flow that has none allocated, as noClient() shows, so equal
        // numbers alone would not prove a set-up.
        QVERIFY(traffic->surveyFlow()->flowNumber() != 0);
        const TrafficCycle cycle = TrafficCycle::measure(*traffic);
        QCOMPARE(cycle.measuring, Command::Complete);
        QCOMPARE(cycle.values.size(), 3);
        QVERIFY(cycle.values.at(0).isValue());
    }

    void noClient_data()
    {
        QTest::addColumn<bool>("withSurvey");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no survey client") << false
                                          << "Failed to complete downstream data traffic, no response from Mobile Agent";
        QTest::newRow("no stationary client")
            << true << "Failed to complete downstream data traffic, no response from Stationary Server";
    }

    // Nothing is sent and nothing is measured.
    void noClient()
    {
        QFETCH(bool, withSurvey);
        QFETCH(QString, notice);
        // A reference with no client set. Each row leaves one side unbound, so the notice has to
        // name the side that is really absent.
        ClientReference unbound;
        auto traffic = dataTask(withSurvey ? &m_surveyRef : &unbound, withSurvey ? &unbound : &m_stationaryRef);
        QSignalSpy values(traffic.get(), &Traffic::addMeasurement);
        traffic->execute();
        // There is no wait before this check: the task must fail inside execute() itself.
        QCOMPARE(traffic->state(), Command::Error);
        QCOMPARE(traffic->status(), QStringLiteral("no client"));
        QCOMPARE(errors(), QStringList{notice});
        QVERIFY(values.isEmpty());
        QCOMPARE(traffic->stationaryFlow()->flowNumber(), 0u);
    }

    // The failed set-up pass reports once; its measuring pass fails silently.
    void tcpRefusesLoopback()
    {
        HttpTraffic traffic;
        traffic.setDirection(Traffic::LoopbackUpstream);
        traffic.setSurveyClient(&m_surveyRef);
        traffic.setStationaryClient(&m_stationaryRef);
        const TrafficCycle cycle = TrafficCycle::run(traffic, 2, 0);
        QCOMPARE(cycle.setup, Command::Error);
        QCOMPARE(cycle.measuring, Command::Error);
        // Two passes failed but a single notice is expected, which is how the silence of the
        // second one is checked.
        QCOMPARE(errors(), QStringList{"Failed to complete web HTTP traffic - " + surveyName()
                                       + ": error on Mobile Agent"});
        QVERIFY(allMissing(cycle.values, 1));
        QCOMPARE(cycle.values.at(0).metric(), QStringLiteral("Downstream Data Goodput"));
        // The refusal comes from the survey side, so the stationary flow must not be left behind
        // on its agent.
        QCOMPARE(traffic.stationaryFlow()->state(), Flow::Destroyed);
    }

    // A set-up the stationary agent refuses for a busy port is made again on the next
    // ports, with the same flow number.
    void busyPortIsRetried()
    {
        // A private manager makes inUseCount() count the numbers of this task alone. It is
        // declared before the task and so outlives it.
        FlowManager own;
        m_survey->client()->setFlowManager(&own);
        const quint16 port = freePortRun();
        QVERIFY(port);
        QUdpSocket busy;
        QVERIFY(busy.bind(QHostAddress(m_stationary->address()), port));
        auto traffic = dataTask(&m_surveyRef, &m_stationaryRef);
        traffic->setStationaryPort(port);
        // Keeps the survey side's ports away from the run of ports being tested on the stationary
        // side.
        traffic->setSurveyPort(quint16(port + 1000));
        QList<quint32> numbers;
        // Notes the flow number at the moment of the refusal, to be compared later with the number
        // the finished task uses.
        connect(traffic->stationaryFlow(), &Flow::socketError, this,
                [&] { numbers << traffic->stationaryFlow()->flowNumber(); });
        traffic->execute();
        QVERIFY(finish(*traffic));
        QCOMPARE(traffic->state(), Command::Complete);
        QCOMPARE(traffic->retryCount(), 1);
        // The first attempt used the busy port and the one retry moved by one, so the flow runs on
        // port + 1.
        QCOMPARE(traffic->portOffset(), quint16(1));
        QCOMPARE(numbers, QList<quint32>{traffic->surveyFlow()->flowNumber()});
        // One number in use shows that the retry did not allocate a second.
        QCOMPARE(own.inUseCount(), 1);
        const TrafficCycle cycle = TrafficCycle::measure(*traffic);
        QCOMPARE(cycle.measuring, Command::Complete);
        QCOMPARE(traffic->retryCount(), 0);
        QVERIFY(cycle.values.at(0).isValue());
        QVERIFY(errors().isEmpty());
    }

    // Four refusals in a row: the task gives up with the notice, one missing-measurement
    // notice and the values missing; the next cycle starts afresh.
    void busyPortsGiveUp()
    {
        FlowManager own;
        m_survey->client()->setFlowManager(&own);
        const quint16 port = freePortRun();
        QVERIFY(port);
        QList<QUdpSocket *> busy;
        // Blocks port to port + 3, which uses up the first attempt and three retries. The sockets
        // are children of the test object, so they are still deleted with it if a check leaves the
        // function early.
        for (int i = 0; i < 4; ++i) {
            busy << new QUdpSocket(this);
            QVERIFY(busy.last()->bind(QHostAddress(m_stationary->address()), quint16(port + i)));
        }
        auto traffic = dataTask(&m_surveyRef, &m_stationaryRef);
        traffic->setStationaryPort(port);
        traffic->setSurveyPort(quint16(port + 1000));
        QSignalSpy refusals(traffic->stationaryFlow(), &Flow::socketError);
        const TrafficCycle cycle = TrafficCycle::run(*traffic, 6, 0);
        QCOMPARE(refusals.count(), 4);
        QCOMPARE(cycle.setup, Command::Error);
        QCOMPARE(cycle.measuring, Command::Error);
        // The text includes the agent's system error; 98 is EADDRINUSE on Linux, so the expected
        // string is tied to that platform.
        QCOMPARE(errors(), QStringList({"Failed to complete downstream data traffic -- " + stationaryName(),
                                        "Failed to complete downstream data traffic - " + surveyName()
                                            + ": error on Stationary Server (DEVICE SOCKET ERROR: Address "
                                              "already in use [errno=98])"}));
        QVERIFY(allMissing(cycle.values, 3));
        QCOMPARE(traffic->retryCount(), 0);
        // Frees the ports before the next cycle, which starts again from the same base port and
        // has to succeed without a notice.
        qDeleteAll(busy);
        m_notices.clear();
        const TrafficCycle next = TrafficCycle::run(*traffic, 7);
        QCOMPARE(next.setup, Command::Complete);
        QCOMPARE(next.measuring, Command::Complete);
        QVERIFY(errors().isEmpty());
    }

    // Each cycle takes a new number and gives the last one back; the task's end frees it.
    void oneFlowNumberPerTask()
    {
        // Must be declared before the task, because the task gives its number back to this manager
        // when it is destroyed.
        FlowManager own;
        m_survey->client()->setFlowManager(&own);
        auto traffic = dataTask(&m_surveyRef, &m_stationaryRef);
        QList<quint32> numbers;
        for (int cycle = 1; cycle <= 3; ++cycle) {
            const TrafficCycle result = TrafficCycle::run(*traffic, cycle, 100);
            QCOMPARE(result.measuring, Command::Complete);
            numbers << result.flowNumber;
            // Still one after the second and third cycle, so the number of the cycle before was
            // returned.
            QCOMPARE(own.inUseCount(), 1);
            QVERIFY(own.isInUse(result.flowNumber));
        }
        // Three distinct numbers mean that one just given back is not handed out again in the next
        // cycle.
        QCOMPARE(QSet<quint32>(numbers.begin(), numbers.end()).size(), 3);
        traffic.reset();
        QCOMPARE(own.inUseCount(), 0);
    }

    void exhaustedAllocatorRefusesSetup()
    {
        FlowManager own;
        m_survey->client()->setFlowManager(&own);
        // Takes the whole range as one block. The result 1 is the first number of the block, so
        // nothing is left for the task.
        QCOMPARE(own.allocate(int(FlowManager::MaxFlowNumber)), 1);
        auto traffic = dataTask(&m_surveyRef, &m_stationaryRef);
        QSignalSpy values(traffic.get(), &Traffic::addMeasurement);
        traffic->execute();
        QCOMPARE(traffic->state(), Command::Error);
        QCOMPARE(errors(), QStringList{"Failed to complete downstream data traffic - " + surveyName()
                                       + ": no free flow number"});
        // Unlike a task with no client, this one does emit its three values.
        QCOMPARE(values.count(), 3);
        QCOMPARE(traffic->surveyFlow()->flowNumber(), 0u);
        QCOMPARE(traffic->stationaryFlow()->state(), Flow::Destroyed);
    }

    // The interface object goes away under the measuring pass: the task ends at once
    // with its values missing instead of waiting for answers that cannot come.
    void lostClientEndsPass()
    {
        QPointer<Client> copy = twin(*m_stationary);
        QVERIFY(copy);
        ClientReference reference;
        reference.setClient(copy);
        auto traffic = dataTask(&m_surveyRef, &reference);
        // Long enough for the pass to be still running when the client is deleted after 300 ms.
        traffic->setDuration(3);
        QSignalSpy values(traffic.get(), &Traffic::addMeasurement);
        traffic->execute();
        QVERIFY(finish(*traffic));
        QCOMPARE(traffic->state(), Command::Complete);
        traffic->reset();
        traffic->execute();
        QTest::qWait(300);
        delete copy;
        // Checked straight after the delete with no event loop in between, so the task must react
        // to the destruction itself and not to a timeout.
        QCOMPARE(traffic->state(), Command::Error);
        QCOMPARE(traffic->status(), QStringLiteral("no client"));
        // The spy has watched both passes, so the three values are those of the interrupted one;
        // the set-up pass added none.
        QCOMPARE(values.count(), 3);
        for (const QList<QVariant> &args : values)
            QVERIFY(args.at(0).value<Measurement>().isMissing());
        QCOMPARE(errors(), QStringList{"Failed to complete downstream data traffic - " + surveyName()
                                       + ": no response from Stationary Server"});
        // The next execution tells the missing client by the name it remembers.
        m_notices.clear();
        traffic->reset();
        traffic->execute();
        QCOMPARE(traffic->state(), Command::Error);
        QCOMPARE(errors(), QStringList{"Failed to complete downstream data traffic, no response from Stationary "
                                       "Server - " + reference.name()});
    }

    // Runs last: the stationary agent dies while the source sends.
    void stationaryKilledMidRun()
    {
        auto traffic = dataTask(&m_surveyRef, &m_stationaryRef);
        // Shortened so that unanswered requests give up well within the 30 seconds finish()
        // allows.
        traffic->setRequestTimeouts(1500, 250);
        traffic->setDuration(2);
        traffic->execute();
        QVERIFY(finish(*traffic));
        QCOMPARE(traffic->state(), Command::Complete);
        // Created after the set-up pass, so it records the interrupted pass alone.
        QSignalSpy values(traffic.get(), &Traffic::addMeasurement);
        traffic->reset();
        traffic->execute();
        QTest::qWait(500);
        m_stationary->kill();
        QVERIFY(finish(*traffic));
        // The client object is still there, unlike in lostClientEndsPass(), so the loss shows
        // through unanswered requests and the state is Timeout, not Error.
        QCOMPARE(traffic->state(), Command::Timeout);
        QCOMPARE(values.count(), 3);
        for (const QList<QVariant> &args : values)
            QVERIFY(args.at(0).value<Measurement>().isMissing());
        QCOMPARE(errors(), QStringList{"Failed to complete downstream data traffic - " + surveyName()
                                       + ": no response from Stationary Server"});
        // Nothing more follows from the dead flow.
        QTest::qWait(2500);
        // A second report would raise this count above three or add another notice to the one
        // already checked.
        QCOMPARE(values.count(), 3);
        QCOMPARE(errors().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTrafficFailures)
#include "tst_trafficfailures.moc"
