/*
 * Checks the command tree: leaves that run, the two composites that start them, and the way a
 * protocol request ends a command. execute() moves a Ready command to Active; the command then
 * ends as Complete, Timeout, Error or Abort, emits finished, and needs reset() before it can run
 * again. Composites react to their children's ends, so a whole tree can finish inside one
 * execute() call or while a protocol is being deleted. Probe gives the tests control over a leaf's
 * end, and StatusQuery ties a leaf to a real request over UDP.
 */
#include "ambprotocol.h"
#include "ambstatusrequest.h"
#include "hasprotocol.h"
#include "parallelcommand.h"
#include "sequentialcommand.h"
#include "sleepcommand.h"
#include "support/scriptedpeer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// A leaf whose end the test decides: at once inside execute(), or later.
class Probe : public Command
{
    Q_OBJECT

public:
    // Hold leaves the command Active until the test calls end() with another value.
    enum Outcome { Hold, Completes, TimesOut, Fails };

    // The log is borrowed, not owned: it may be null, and otherwise has to outlive the probe's
    // executions.
    Probe(const QString &name, QStringList *log, Outcome outcome = Completes)
        : m_log(log), m_outcome(outcome)
    {
        setObjectName(name);
    }

    // The counters show whether a hook ran, which a refused execute() or reset() must not cause.
    int executions = 0;
    int aborts = 0;
    int resets = 0;

    // Used from inside onExecute() and later from a test. Calling it on a probe that is not Active
    // is allowed and serves to provoke the refusal warnings.
    void end(Outcome outcome)
    {
        switch (outcome) {
        case Completes: setComplete(); break;
        case TimesOut: setTimeout(); break;
        case Fails: setStatusAndError(objectName() + " failed"); break;
        case Hold: break;
        }
    }
    void say(const QString &text) { setStatus(text); }

protected:
    void onExecute() override
    {
        ++executions;
        // The log entry has to come before end(): ending a child makes a sequence start the next
        // one inside the same call, so logging afterwards would record the names in reverse.
        if (m_log)
            *m_log << objectName();
        end(m_outcome);
    }
    void onAbort() override { ++aborts; }
    void onReset() override { ++resets; }

private:
    QStringList *m_log;
    Outcome m_outcome;
};

// An agent query as the protocol commands are built: one request, bound to the command.
class StatusQuery : public Command, public HasProtocol
{
    Q_OBJECT

public:
    // The body runs after m_request is constructed, so its future can be bound here. From then on
    // the future's end decides the command's: an answer gives Complete, a lost one Timeout, an
    // error Error.
    explicit StatusQuery(int timeout = 2000) : m_timeout(timeout) { bindFuture(&m_request); }

protected:
    void onExecute() override
    {
        // Without a protocol the command ends at once with an error; a bare return would leave it
        // Active and stall its parent.
        if (!protocol()) {
            setStatusAndError(QStringLiteral("protocol is not set"));
            return;
        }
        protocol()->sendRequest(&m_request, m_timeout, 100);
    }

private:
    AmbStatusRequest m_request;
    int m_timeout;
};

// Leaves onExecute() alone so that a test can reach the base class's own version.
class Bare : public Command
{
    Q_OBJECT
};

// Both parts are escaped because they are literal text; .* covers whatever precedes the operation,
// and $ ties the reason to the end of the message. The two-argument arg() fills both places in one
// pass.
static QRegularExpression warning(const QString &operation, const QString &reason)
{
    return QRegularExpression(QStringLiteral("COMMAND WARNING: .*%1 %2$")
                                  .arg(QRegularExpression::escape(operation), QRegularExpression::escape(reason)));
}

class TestCommandFramework : public QObject
{
    Q_OBJECT

private slots:
    void emptyCompositesCompleteAtOnce()
    {
        ParallelCommand parallel;
        SequentialCommand sequence;
        // An initializer list needs one element type, hence the casts. The spy is created before
        // execute() because finished is emitted inside it.
        for (Command *composite : {static_cast<Command *>(&parallel), static_cast<Command *>(&sequence)}) {
            QSignalSpy finished(composite, &Command::finished);
            composite->execute();
            QCOMPARE(composite->state(), Command::Complete);
            QCOMPARE(finished.count(), 1);
            QVERIFY(composite->isFinished());
        }
    }

    void sequenceGoesOnPastFailures()
    {
        QStringList log;
        SequentialCommand sequence;
        auto *first = new Probe("first", &log, Probe::Completes);
        auto *second = new Probe("second", &log, Probe::TimesOut);
        auto *third = new Probe("third", &log, Probe::Fails);
        auto *fourth = new Probe("fourth", &log, Probe::Hold);
        sequence.append(CommandList{second, third, fourth});
        // prepend() puts first ahead of the three already there, and the null append is ignored,
        // which leaves 4 children. The sequence becomes their parent and so deletes them.
        sequence.prepend(first);
        sequence.append(nullptr);
        QCOMPARE(sequence.children().size(), 4);
        QCOMPARE(first->parent(), &sequence);
        QSignalSpy finished(&sequence, &Command::finished);
        QSignalSpy updates(&sequence, &Command::update);

        sequence.execute();
        QCOMPARE(log, (QStringList{"first", "second", "third", "fourth"}));
        QCOMPARE(sequence.state(), Command::Active);
        QCOMPARE(second->state(), Command::Timeout);
        QCOMPARE(third->state(), Command::Error);
        // The one update is the failed child's text passed on; the sequence's own status stays
        // empty.
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates[0][0].toString(), QStringLiteral("third failed"));
        QCOMPARE(sequence.status(), QString());

        fourth->end(Probe::Completes);
        QCOMPARE(sequence.state(), Command::Complete);
        QCOMPARE(finished.count(), 1);

        // A second run resets every child first.
        log.clear();
        sequence.reset();
        QCOMPARE(first->state(), Command::Ready);
        sequence.execute();
        QCOMPARE(log, (QStringList{"first", "second", "third", "fourth"}));
        QCOMPARE(first->executions, 2);
    }

    void parallelWaitsForEveryChild()
    {
        QStringList log;
        ParallelCommand parallel;
        auto *a = new Probe("a", &log, Probe::Hold);
        auto *b = new Probe("b", &log, Probe::Fails);
        auto *c = new Probe("c", &log, Probe::Hold);
        parallel.append(CommandList{a, b, c});
        QSignalSpy finished(&parallel, &Command::finished);
        // b fails at once while c has not been started, yet c must still run. Later c ends before
        // a, so the parent cannot depend on the order of the ends.
        parallel.execute();
        QCOMPARE(log, (QStringList{"a", "b", "c"}));
        QCOMPARE(parallel.state(), Command::Active);
        c->end(Probe::TimesOut);
        QCOMPARE(parallel.state(), Command::Active);
        a->end(Probe::Completes);
        QCOMPARE(parallel.state(), Command::Complete);
        QCOMPARE(finished.count(), 1);
    }

    void parallelWhoseChildrenFinishAtOnceCompletesInsideExecute()
    {
        ParallelCommand parallel;
        parallel.append(new Probe("a", nullptr));
        parallel.append(new StatusQuery); // no protocol: fails at once
        // Both children end while execute() is still starting them, so the parent has to reach
        // Complete with no later event to trigger it.
        parallel.execute();
        QCOMPARE(parallel.state(), Command::Complete);
        QCOMPARE(parallel.children()[1]->status(), QStringLiteral("protocol is not set"));
    }

    void abortWithAndWithoutReason_data()
    {
        QTest::addColumn<bool>("parallel");
        QTest::addColumn<QString>("reason");
        QTest::newRow("parallel, reason") << true << "stop";
        QTest::newRow("parallel, no reason") << true << QString();
        QTest::newRow("sequence, reason") << false << "stop";
        QTest::newRow("sequence, no reason") << false << QString();
    }

    void abortWithAndWithoutReason()
    {
        QFETCH(bool, parallel);
        QFETCH(QString, reason);

        std::unique_ptr<CompositeCommand> composite;
        if (parallel)
            composite = std::make_unique<ParallelCommand>();
        else
            composite = std::make_unique<SequentialCommand>();
        auto *done = new Probe("done", nullptr, Probe::Completes);
        auto *running = new Probe("running", nullptr, Probe::Hold);
        auto *later = new Probe("later", nullptr, Probe::Hold);
        composite->append(CommandList{done, running, later});
        // After this, done has ended and running is Active. later is Active too in the parallel
        // case but still Ready in the sequence, which waits for running.
        composite->execute();
        QSignalSpy finished(composite.get(), &Command::finished);
        QSignalSpy updates(composite.get(), &Command::update);
        QSignalSpy runningFinished(running, &Command::finished);

        // The finished child refuses; so does the not yet started one of a sequence.
        QTest::ignoreMessage(QtWarningMsg, warning("Command::abort", "not in active state"));
        // One ignoreMessage() covers one warning: the parallel case gives one, for done, and the
        // sequence two, for done and later.
        if (!parallel)
            QTest::ignoreMessage(QtWarningMsg, warning("Command::abort", "not in active state"));
        composite->abort(reason);
        QCOMPARE(composite->state(), Command::Abort);
        QCOMPARE(running->state(), Command::Abort);
        QCOMPARE(runningFinished.count(), 1);
        QCOMPARE(done->state(), Command::Complete);
        QCOMPARE(later->state(), parallel ? Command::Abort : Command::Ready);
        QCOMPARE(finished.count(), 1);
        // An empty reason sets no status text and so emits no update.
        QCOMPARE(updates.count(), reason.isEmpty() ? 0 : 1);
        QCOMPARE(composite->status(), reason);
        if (!reason.isEmpty())
            QCOMPARE(updates[0][0].toString(), reason);
    }

    void refusedTransitionsWarnAndChangeNothing()
    {
        Probe probe("probe", nullptr, Probe::Hold);
        QSignalSpy finished(&probe, &Command::finished);
        // From here the probe goes through Ready, Active and Error, and calls that the current
        // state does not permit are tried on the way. An expected warning has to be registered
        // before the call that prints it.
        QTest::ignoreMessage(QtWarningMsg, warning("Command::setComplete", "not active"));
        probe.end(Probe::Completes);
        QCOMPARE(probe.state(), Command::Ready);
        QTest::ignoreMessage(QtWarningMsg, warning("Command::setStatus", "not active"));
        probe.say("x");
        QCOMPARE(probe.status(), QString());
        QTest::ignoreMessage(QtWarningMsg, warning("Command::abort", "not in active state"));
        probe.abort("x");
        probe.reset(); // quiet on a Ready command
        QCOMPARE(probe.resets, 0);

        probe.execute();
        QTest::ignoreMessage(QtWarningMsg, warning("Command::reset", "in active state"));
        probe.reset();
        QCOMPARE(probe.state(), Command::Active);
        QTest::ignoreMessage(QtWarningMsg, warning("Command::execute", "not in ready state"));
        probe.execute();
        QCOMPARE(probe.executions, 1);

        probe.end(Probe::Fails);
        QTest::ignoreMessage(QtWarningMsg, warning("Command::execute", "not in ready state"));
        probe.execute();
        QTest::ignoreMessage(QtWarningMsg, warning("Command::setTimeout", "not active"));
        probe.end(Probe::TimesOut);
        QCOMPARE(probe.state(), Command::Error);
        QCOMPARE(finished.count(), 1);

        probe.reset();
        QCOMPARE(probe.state(), Command::Ready);
        QCOMPARE(probe.status(), QString());
        QCOMPARE(probe.resets, 1);
    }

    void commandWithoutExecuteFails()
    {
        Bare bare;
        bare.setObjectName("bare");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("COMMAND ERROR: \"bare\" Command::onExecute no override$"));
        bare.execute();
        QCOMPARE(bare.state(), Command::Error);
        QCOMPARE(bare.status(), QStringLiteral("Command has no execute implementation."));
    }

    void indexReachesEveryLeaf()
    {
        ParallelCommand root;
        auto *sequence = new SequentialCommand;
        auto *leaf1 = new Probe("leaf1", nullptr);
        auto *leaf2 = new Probe("leaf2", nullptr);
        auto *leaf3 = new Sleep(10);
        sequence->append(CommandList{leaf1, leaf2});
        root.append(CommandList{sequence, leaf3});
        // setIndex() passes the value down through the nested sequence to the tree as it is now;
        // late, appended afterwards, keeps its 0.
        root.setIndex(7);
        for (Command *c : {static_cast<Command *>(&root), static_cast<Command *>(sequence),
                           static_cast<Command *>(leaf1), static_cast<Command *>(leaf2), static_cast<Command *>(leaf3)})
            QCOMPARE(c->index(), 7);
        auto *late = new Probe("late", nullptr);
        root.append(late);
        QCOMPARE(late->index(), 0);
    }

    void clearDeletesTheChildren()
    {
        SequentialCommand sequence;
        // QPointer turns null when its object is destroyed, so isNull() right after clear() shows
        // deletion on the spot, not a deferred one.
        QPointer<Command> child = new Probe("child", nullptr);
        sequence.append(child.data());
        sequence.clear();
        QVERIFY(child.isNull());
        QVERIFY(sequence.children().isEmpty());
        sequence.execute();
        QCOMPARE(sequence.state(), Command::Complete);
    }

    void sleepRunsItsTime()
    {
        Sleep sleep(300);
        QSignalSpy finished(&sleep, &Command::finished);
        QElapsedTimer clock;
        clock.start();
        sleep.execute();
        // Never early; how late depends on the machine's load.
        QVERIFY(finished.wait(10000));
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 300, qPrintable(QString::number(took)));
        QCOMPARE(sleep.state(), Command::Complete);
    }

    void abortedSleepRunsAFullIntervalAfterItsRestart()
    {
        Sleep sleep(400);
        QSignalSpy finished(&sleep, &Command::finished);
        sleep.execute();
        // Half of the 400 ms pass before the abort. If the first timer went on counting, the
        // second run would end after about 200 ms; the 395 limit allows 5 ms of timer tolerance.
        QTest::qWait(200);
        sleep.abort();
        QCOMPARE(finished.count(), 1);
        sleep.reset();
        QElapsedTimer clock;
        clock.start();
        sleep.execute();
        QVERIFY(finished.wait(2000));
        QVERIFY2(clock.elapsed() >= 395, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(sleep.state(), Command::Complete);

        // An abort leaves the timer running; its late expiry is refused.
        sleep.reset();
        sleep.execute();
        sleep.abort();
        QTest::ignoreMessage(QtWarningMsg, warning("Command::setComplete", "not active"));
        QTest::qWait(600);
        QCOMPARE(sleep.state(), Command::Abort);
        // Three ends: the first abort, the completed second run and the second abort. The refused
        // expiry, which falls inside the 600 ms wait, adds none.
        QCOMPARE(finished.count(), 3);
    }

    void protocolIsHeldByAGuard()
    {
        StatusQuery query;
        auto protocol = std::make_unique<AmbProtocol>();
        query.setProtocol(protocol.get());
        query.setProtocol(protocol.get());
        QCOMPARE(query.protocol(), protocol.get());
        protocol.reset();
        QVERIFY(query.protocol() == nullptr);
    }

    void protocolCommandsEndWithTheirFuture()
    {
        ScriptedPeer peer;
        peer.answerAll([](const AmbMessage &request) { return Answer::status(request, Answer::Status()); });
        ScriptedPeer silent;
        AmbProtocol answering;
        answering.connectToHost(peer.address(), peer.port());
        AmbProtocol quiet;
        quiet.connectToHost(silent.address(), silent.port());

        // ok gets an answer, lost runs into its 200 ms timeout because its peer sends nothing, and
        // orphan fails for want of a protocol. The sequence goes through all three and still ends
        // Complete.
        SequentialCommand sequence;
        auto *ok = new StatusQuery;
        ok->setProtocol(&answering);
        auto *lost = new StatusQuery(200);
        lost->setProtocol(&quiet);
        auto *orphan = new StatusQuery;
        sequence.append(CommandList{ok, lost, orphan});
        QSignalSpy finished(&sequence, &Command::finished);
        sequence.execute();
        QVERIFY(finished.wait(3000));
        QCOMPARE(ok->state(), Command::Complete);
        QCOMPARE(lost->state(), Command::Timeout);
        QCOMPARE(orphan->state(), Command::Error);
        QCOMPARE(orphan->status(), QStringLiteral("protocol is not set"));
        QCOMPARE(sequence.state(), Command::Complete);
    }

    // Deleting a protocol under a running tree ends its commands instead of
    // leaving them Active for ever.
    void deletedProtocolEndsItsCommands()
    {
        ScriptedPeer silent;
        auto protocol = std::make_unique<AmbProtocol>();
        protocol->connectToHost(silent.address(), silent.port());
        SequentialCommand sequence;
        auto *first = new StatusQuery;
        auto *second = new StatusQuery;
        first->setProtocol(protocol.get());
        second->setProtocol(protocol.get());
        sequence.append(CommandList{first, second});
        QSignalSpy finished(&sequence, &Command::finished);
        sequence.execute();
        // Waits until the request has reached the peer, so there is a pending transaction when the
        // protocol goes.
        QVERIFY(silent.waitForDatagrams(1));
        // Deletion ends first with an error, which makes the sequence start second while the
        // protocol is still going away; second has to end as well. finished is checked with no
        // event loop run in between.
        protocol.reset();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(first->state(), Command::Error);
        QCOMPARE(first->status(), QStringLiteral("PROTOCOL ERROR: disconnect with pending transactions"));
        QCOMPARE(second->state(), Command::Error);
        QCOMPARE(sequence.state(), Command::Complete);
    }
};

QTEST_GUILESS_MAIN(TestCommandFramework)
#include "tst_commandframework.moc"
