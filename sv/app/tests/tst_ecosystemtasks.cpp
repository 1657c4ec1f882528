// The assessment's ecosystem tasks, driven cycle by cycle as the survey plan drives
// them, with a device pair running against the console emulator: each cycle adds
// the client counts and the traffic rates, with their device and groups, to the
// assessment's Result.

#include "ecopairfixture.h"

#include "crossthreadtypes.h"

#include "document/location.h"
#include "document/result.h"
#include "ecosystemstatus.h"
#include "ecosystemtrafficinfo.h"

// A test that needs the emulated pair declares its fixture first, then the Result and the tasks.
// Locals are destroyed in reverse order, so the tasks go while the ecosystem and the record they
// point to still exist.
class TestEcosystemTasks : public QObject
{
    Q_OBJECT

private:
    // Both tasks are kept across cycles rather than rebuilt, so a test also sees what one cycle
    // leaves behind for the next.
    struct Tasks
    {
        EcosystemStatus status;
        EcosystemTrafficInfo traffic;

        // As the plan connects them: queued, to the assessment's record.
        void connectTo(Result *result)
        {
            // A queued signal is delivered by the event loop even within one thread, so nothing
            // reaches the Result until events are processed, and the argument types have to be
            // registered first.
            connect(&status, &EcosystemStatus::addMeasurement, result, &Result::addMeasurement, Qt::QueuedConnection);
            connect(&status, &EcosystemStatus::addEcosystemGroup, result, &Result::addEcosystemGroup,
                    Qt::QueuedConnection);
            connect(&status, &EcosystemStatus::addEcosystemDevice, result, &Result::addEcosystemDevice,
                    Qt::QueuedConnection);
            connect(&traffic, &EcosystemTrafficInfo::addMeasurement, result, &Result::addMeasurement,
                    Qt::QueuedConnection);
            connect(&traffic, &EcosystemTrafficInfo::addEcosystemDevice, result, &Result::addEcosystemDevice,
                    Qt::QueuedConnection);
        }

        void setEcosystem(Ecosystem *ecosystem)
        {
            // Both tasks query the same ecosystem. Without one, execute() ends in the Error state,
            // as noEcosystemIsAnError() checks.
            status.setEcosystem(ecosystem);
            traffic.setEcosystem(ecosystem);
        }

        // One measurement cycle: a location is marked, then both tasks run in turn.
        bool runCycle(Result *result, int cycle)
        {
            // The position follows the cycle number, for example (4, 4) for cycle 4, so the cycles
            // of a test mark different points.
            result->addLocation(new Location(QPointF(cycle, cycle), nullptr));
            // The casts give the braced list a single element type; the range-for could not deduce
            // one from two different pointer types.
            for (Command *task : {static_cast<Command *>(&status), static_cast<Command *>(&traffic)}) {
                // The task may still be finished from the cycle before, so it is reset before it
                // runs again. The index is the cycle number by which ofCycle() later picks out the
                // measurements.
                task->reset();
                task->setIndex(cycle);
                task->execute();
                // The wait runs the event loop, which lets the answers arrive, and the second task
                // starts only after the first has ended. Finished does not mean successful, so
                // callers check isComplete() themselves. On a timeout the remaining task is not
                // run.
                if (!QTest::qWaitFor([task] { return task->isFinished(); }, 20000))
                    return false;
            }
            // A task can be finished while its last signals are still in the event queue; without
            // this pass the caller could read the Result too early.
            QCoreApplication::processEvents(); // the queued deliveries
            return true;
        }
    };

    // Keeps the order of the record. The pointers are borrowed from the Result, so the list must
    // not outlive it.
    static QList<Measurement *> ofCycle(const Result &result, int cycle)
    {
        QList<Measurement *> found;
        for (Measurement *m : result.measurements()) {
            if (m->cycle() == cycle)
                found << m;
        }
        return found;
    }

    // Gives the first match, or null if there is none. An empty grouping matches any measurement
    // of the metric, which lets a test show that no client count exists for any host type.
    static Measurement *find(const QList<Measurement *> &list, const QString &metric,
                             const QString &grouping = QString())
    {
        for (Measurement *m : list) {
            if (m->metric() == metric && (grouping.isEmpty() || m->tag(QStringLiteral("grouping")) == grouping))
                return m;
        }
        return nullptr;
    }

private slots:
    // Runs once before the tests. Qt drops a queued signal whose argument types it does not know,
    // and the record would stay empty.
    void initTestCase() { registerCrossThreadTypes(); }

    void eachCycleAddsCountsAndRates()
    {
        // One Result collects all six cycles, three before the load and three with it, so the
        // later checks look at one cycle at a time.
        EcoPairFixture f;
        Result result;
        Tasks tasks;
        tasks.connectTo(&result);
        tasks.setEcosystem(&f.ecosystem);

        // Before any load runs: complete at once, nothing recorded, nothing left
        // connected.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            QVERIFY(tasks.runCycle(&result, cycle));
            QVERIFY(tasks.status.isComplete());
            QVERIFY(tasks.traffic.isComplete());
        }
        QVERIFY(result.measurements().isEmpty());

        QVERIFY(f.startDevices());
        f.startPair();
        QVERIFY(f.waitRunning());
        for (int cycle = 4; cycle <= 6; ++cycle) {
            QVERIFY(tasks.runCycle(&result, cycle));
            QVERIFY(tasks.status.isComplete());
            QVERIFY(tasks.traffic.isComplete());
            const QList<Measurement *> measured = ofCycle(result, cycle);
            // The exact size also catches repeats: a connection left over from an earlier cycle
            // could record the same count twice.
            QCOMPARE(measured.size(), 4); // two host types, then tx and rx, once each
            Measurement *laptops =
                find(measured, QStringLiteral("Ecosystem Connected Client Count"), QStringLiteral("Laptop"));
            QVERIFY(laptops);
            QCOMPARE(laptops->value(), 2.0);
            QCOMPARE(laptops->units(), Quantity::None);
            QCOMPARE(laptops->tag(QStringLiteral("ecosystem device")), QStringLiteral("Ward-3 WiFi"));
            Measurement *monitors =
                find(measured, QStringLiteral("Ecosystem Connected Client Count"), QStringLiteral("Patient Monitor"));
            QVERIFY(monitors);
            QCOMPARE(monitors->value(), 1.0);
            Measurement *tx = find(measured, QStringLiteral("Ecosystem Upstream Tx Rate"));
            Measurement *rx = find(measured, QStringLiteral("Ecosystem Upstream Rx Rate"));
            QVERIFY(tx && rx);
            QCOMPARE(tx->units(), Quantity::BitsPerSecond);
            QCOMPARE(tx->tag(QStringLiteral("metric")), QStringLiteral("Ecosystem Upstream Tx Rate"));
            QVERIFY(tx->value() > 0);
            // The expected rate is half of the sent bytes in whole numbers, turned back into bits.
            // For tx = 1000 that is 125 bytes, halved to 62, so rx = 496 and not 500.
            QCOMPARE(rx->value(), double(quint64(tx->value() / 8) / 2 * 8));
        }
        // Three cycles reported the same device and groups, yet each name is expected once. The
        // groups are sorted because their order of arrival is not under test.
        QCOMPARE(result.ecosystemDevices(), QStringList{QStringLiteral("Ward-3 WiFi")});
        QStringList groups = result.ecosystemGroups();
        groups.sort();
        QCOMPARE(groups, (QStringList{QStringLiteral("Laptop"), QStringLiteral("Patient Monitor")}));
        f.ecosystem.shutdown();
        QVERIFY(f.waitEnded());
    }

    // A failed "list clients" is no answer: the cycle records no client counts at
    // all rather than counts of 0, and the rates still come.
    void failedClientListIsNoAnswer()
    {
        EcoPairFixture f;
        Result result;
        Tasks tasks;
        tasks.connectTo(&result);
        tasks.setEcosystem(&f.ecosystem);
        QVERIFY(f.startDevices({QStringLiteral("--fault"), QStringLiteral("wifi:refuse:list clients@2")}));
        f.startPair();
        QVERIFY(f.waitRunning());
        QVERIFY(tasks.runCycle(&result, 1));
        // The refused list still ends the task as complete, not in the Error state; the missing
        // counts are the only trace in the record.
        QVERIFY(tasks.status.isComplete());
        const QList<Measurement *> measured = ofCycle(result, 1);
        QVERIFY(!find(measured, QStringLiteral("Ecosystem Connected Client Count")));
        QVERIFY(find(measured, QStringLiteral("Ecosystem Upstream Tx Rate")));
        f.ecosystem.shutdown();
        QVERIFY(f.waitEnded());
    }

    // An answer to an earlier query is never counted as the answer of this cycle.
    void lateAnswerOfAnEarlierQueryIsIgnored()
    {
        EcoPairFixture f;
        Result result;
        Tasks tasks;
        tasks.connectTo(&result);
        tasks.setEcosystem(&f.ecosystem);
        QVERIFY(f.startDevices());
        f.startPair();
        QVERIFY(f.waitRunning());

        // The steps of runCycle() are done by hand here, because the test has to step in between
        // the query and its answer.
        result.addLocation(new Location(QPointF(1, 1), nullptr));
        tasks.status.setIndex(1);
        // Read before execute(), which uses up this serial. One less then belongs to an earlier
        // query; even for 0 the unsigned wrap gives a different number.
        const quint32 serial = f.ecosystem.upcomingQuerySerial();
        tasks.status.execute();
        QVERIFY(tasks.status.isActive());
        // The made-up answer differs from the real one in device and count, so taking it would
        // show up as "stale" or as 0 laptops instead of 2.
        emit f.ecosystem.connectedClientCountAnswered(
            serial - 1,
            QVariantHash{{QStringLiteral("device"), QStringLiteral("stale")}, {QStringLiteral("Laptop"), 0}});
        QVERIFY(tasks.status.isActive());
        QTRY_VERIFY(tasks.status.isComplete());
        QCoreApplication::processEvents();
        QVERIFY(!result.ecosystemDevices().contains(QStringLiteral("stale")));
        Measurement *laptops =
            find(ofCycle(result, 1), QStringLiteral("Ecosystem Connected Client Count"), QStringLiteral("Laptop"));
        QVERIFY(laptops);
        QCOMPARE(laptops->value(), 2.0);
        f.ecosystem.shutdown();
        QVERIFY(f.waitEnded());
    }

    void noEcosystemIsAnError_data()
    {
        QTest::addColumn<bool>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("client counts") << true << QStringLiteral("Failed to query connected ecosystem client count.");
        QTest::newRow("traffic load") << false << QStringLiteral("Failed to query ecosystem traffic load.");
    }

    void noEcosystemIsAnError()
    {
        // The flag picks the task, so both run through the same checks, each with its own notice
        // text.
        QFETCH(bool, status);
        QFETCH(QString, notice);
        Notifications gui;
        NoticeRouter router(&gui);
        router.install();
        QSignalSpy notices(&gui, &Notifications::notify);
        EcosystemStatus statusTask;
        EcosystemTrafficInfo trafficTask;
        Command *task = status ? static_cast<Command *>(&statusTask) : static_cast<Command *>(&trafficTask);
        // No events are processed before the checks: the error state and the notice must be there
        // when execute() returns.
        task->execute();
        QCOMPARE(task->state(), Command::Error);
        QCOMPARE(task->status(), QStringLiteral("no ecosystem"));
        QCOMPARE(notices.size(), 1);
        const Notice posted = notices.first().first().value<Notice>();
        QCOMPARE(posted.message(), notice);
        QVERIFY(posted.types().testFlag(Notice::Error));
    }

    // A device that never answers: the task times out with its notice.
    void unansweredQueryTimesOut()
    {
        EcoPairFixture f;
        QVERIFY(f.startDevices({QStringLiteral("--fault"), QStringLiteral("wifi:slow:getPortInfo:5000")}));
        f.startPair();
        QVERIFY(f.waitRunning());
        EcosystemTrafficInfo task;
        task.setEcosystem(&f.ecosystem);
        // Set before execute(), and short enough for the timeout to fall within the five seconds
        // that QTRY_COMPARE waits by default.
        task.setQueryTimeout(500);
        task.execute();
        QTRY_COMPARE(task.state(), Command::Timeout);
        // Waited for separately, since the notice may arrive after the state has changed.
        QTRY_VERIFY(f.notices.contains(QStringLiteral("Failed to query ecosystem traffic load.")));
        f.ecosystem.shutdown();
        QVERIFY(f.waitEnded());
    }
};

QTEST_MAIN(TestEcosystemTasks)
#include "tst_ecosystemtasks.moc"
