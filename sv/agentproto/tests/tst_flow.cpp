/*
 * Runs Flow, SetupFlowCommand and StartFlowCommand through a real AmbProtocol connected to an
 * in-process peer that stands in for the agent. For every test, init() builds a new Agent and
 * protocol, and cleanup() takes them down. A test picks the agent's behaviour by writing to
 * Agent::codes, calls the flow, lets the event loop run until FlowWatch has seen the expected
 * number of signals, and then compares signals, states and the messages the agent received.
 * Requests are answered asynchronously, so a check made before such a wait sees the state before
 * the answer.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "flow.h"
#include "flowrequestcommand.h"
#include "readstatcommand.h"
#include "setupflowcommand.h"
#include "startflowcommand.h"
#include "support/scriptedpeer.h"
#include "support/statanswer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>
#include <climits>
#include <memory>

// A flow and its commands against a scripted agent: what each call sends, and
// the state and signal each outcome gives.
class TestFlow : public QObject
{
    Q_OBJECT

private:
    // Must differ from every code a test lets the agent return; those are 0 and small negative
    // numbers such as -814.
    static constexpr int Silent = INT_MIN;
    // An unanswered request has to give up well inside the 3000 ms waits used below. The interval
    // is the gap between resends and must fit into the timeout at least twice, because one test
    // answers nothing before the third datagram.
    static constexpr int RequestTimeout = 400;
    static constexpr int RequestInterval = 100;

    // The agent: per control word the code of its command response, or
    // silence; statistics requests get a statistics answer when their code is 0.
    struct Agent
    {
        ScriptedPeer peer;
        // A control word without an entry counts as 0, so an untouched agent accepts everything.
        QHash<quint32, int> codes;
        quint64 txDataPkts = 5000;

        Agent()
        {
            // The script captures this, so an Agent must stay at one address; the fixture holds it
            // by unique_ptr. Codes and txDataPkts are looked up when a request arrives, so a test
            // can change them between two calls without installing a new script.
            peer.setScript([this](const AmbMessage &request, int) -> QList<QByteArray> {
                const int code = codes.value(request.controlWord(), 0);
                if (code == Silent)
                    return {};
                // A refused statistics request falls through and gets the plain command response
                // with its code.
                if (code == 0 && request.controlWord() == AmbControl::CTL_STAT_RD) {
                    QByteArray payload = StatAnswer::payload();
                    // Position 88 is where the value returned by stats().txDataPkts() is read
                    // from.
                    StatAnswer::putValue(payload, 88, txDataPkts);
                    return {StatAnswer::to(request, payload)};
                }
                return {Answer::commandResponse(request, code)};
            });
        }

        // Filters the received messages in order of arrival. Resends are included, so a size of 1
        // also shows that the request was answered before the first resend.
        QList<AmbMessage> sent(quint32 controlWord) const
        {
            QList<AmbMessage> messages;
            for (const ScriptedPeer::Received &r : peer.received()) {
                if (r.message.controlWord() == controlWord)
                    messages << r.message;
            }
            return messages;
        }
    };

    // Every signal of a flow, in the order emitted, with the flow's state at that moment.
    struct FlowWatch
    {
        // The three lists grow together: index i in each belongs to the same signal.
        QStringList signalsSeen;
        QList<int> arguments;
        QList<Flow::State> statesDuring;

        explicit FlowWatch(Flow &flow)
        {
            // Captures this and the flow by address, and the connections last as long as the flow.
            // The watch must therefore stay where it was built and no signal may come after it is
            // gone. Signals without a value are stored with argument -1.
            const auto record = [this, &flow](const char *name, int argument = -1) {
                signalsSeen << QLatin1String(name);
                arguments << argument;
                statesDuring << flow.state();
            };
            connect(&flow, &Flow::started, [=] { record("started"); });
            connect(&flow, &Flow::stopped, [=] { record("stopped"); });
            connect(&flow, &Flow::disconnected, [=] { record("disconnected"); });
            // This is the flow's own signal for a completed destroy request, not the end of the
            // QObject; the flow can still be used afterwards.
            connect(&flow, &Flow::destroyed, [=] { record("destroyed"); });
            connect(&flow, &Flow::statsReceived, [=] { record("statsReceived"); });
            connect(&flow, &Flow::socketError, [=] { record("socketError"); });
            connect(&flow, &Flow::error, [=](int last) { record("error", last); });
            connect(&flow, &Flow::timeout, [=](int last) { record("timeout", last); });
        }
        // The count is the total since construction or the last clear(), not the number of new
        // signals. A second wait in one test therefore asks for 2, a third for 3. It returns false
        // if the count is not reached within 3 seconds.
        bool waitForSignals(int count) const
        {
            return QTest::qWaitFor([&] { return signalsSeen.size() >= count; }, 3000);
        }
        void clear()
        {
            signalsSeen.clear();
            arguments.clear();
            statesDuring.clear();
        }
    };

    std::unique_ptr<Agent> m_agent;
    std::unique_ptr<AmbProtocol> m_protocol;

    // The flow does not own the protocol, which belongs to the fixture. The caller's flow is a
    // local variable, so it is gone before cleanup() deletes the protocol.
    std::unique_ptr<Flow> newFlow(quint32 number = 21)
    {
        auto flow = std::make_unique<Flow>();
        flow->setRequestTimeouts(RequestTimeout, RequestInterval);
        flow->setProtocol(m_protocol.get());
        flow->setFlowNumber(number);
        return flow;
    }

    // Lets any request that was sent arrive and be answered.
    static void settle() { QTest::qWait(3 * RequestInterval); }

    // The offset counts bytes, not words, and the payload must hold at least four bytes from
    // there, as nothing is checked.
    static quint32 wordAt(const QByteArray &bytes, int offset)
    {
        return qFromBigEndian<quint32>(bytes.constData() + offset);
    }

    // Calls start(), stop() and the like by name, so that a data row can choose the action. Flow
    // and test share a thread, so the call is direct. A name the flow cannot invoke sends nothing,
    // and the wait for a signal then fails.
    static void act(Flow &flow, const QString &action)
    {
        QMetaObject::invokeMethod(&flow, action.toLatin1().constData());
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so codes set by
    // one row do not reach the next.
    void init()
    {
        m_agent = std::make_unique<Agent>();
        m_protocol = std::make_unique<AmbProtocol>();
        m_protocol->connectToHost(m_agent->peer.address(), m_agent->peer.port());
    }

    void cleanup()
    {
        // The protocol goes first, while the agent it is connected to still exists.
        m_protocol.reset();
        m_agent.reset();
    }

    void newFlowIsDestroyedAndDestroySendsNothing()
    {
        auto flow = newFlow();
        QCOMPARE(flow->state(), Flow::Destroyed);
        QCOMPARE(flow->property("state").value<Flow::State>(), Flow::Destroyed);
        QVERIFY(flow->stats().tstmpArray().isEmpty());
        FlowWatch watch(*flow);
        flow->destroy();
        // Proving that nothing was sent needs this wait; without it the check would pass before a
        // datagram could arrive.
        settle();
        QVERIFY(m_agent->peer.received().isEmpty());
        QVERIFY(watch.signalsSeen.isEmpty());
    }

    void startSendsTheSetupOnce()
    {
        auto flow = newFlow(21);
        // Nearly every setting gets a value of its own, so that two fields swapped in the message
        // would show up in the payload comparison.
        flow->setRxFlowNumber(12);
        flow->setIndex(1);
        flow->setTrafficMode(AmbFlowSetupRequest::Source);
        flow->setEndPoint(AmbFlowSetupRequest::Client);
        flow->setBindLevel(AmbFlowSetupRequest::Tcp);
        flow->setSourceService(42222);
        flow->setDestinationAddress(QHostAddress("127.0.0.1"));
        flow->setDestinationService(40001);
        flow->setDscp(46);
        flow->setSchedulerMode(AmbFlowSetupRequest::ConstantBitRate);
        flow->setChained(true);
        flow->setPayload(7);
        flow->setPayloadSize(1200);
        flow->setRate(1000);
        flow->setNumFrames(5000);
        QCOMPARE(flow->sourceService(), quint16(42222));
        QCOMPARE(flow->destinationService(), quint16(40001));
        QCOMPARE(flow->dscp(), quint8(46));
        QVERIFY(flow->chained());

        FlowWatch watch(*flow);
        flow->start();
        QVERIFY(watch.waitForSignals(1));
        QCOMPARE(watch.signalsSeen, QStringList{"started"});
        QCOMPARE(watch.statesDuring.at(0), Flow::Started);
        QCOMPARE(flow->state(), Flow::Started);

        const QList<AmbMessage> setups = m_agent->sent(AmbControl::CTL_FLOW_SETUP);
        QCOMPARE(setups.size(), 1);
        QCOMPARE(setups.at(0).flowNum(), 21u);
        // The payload is a row of big-endian 32-bit words followed by 64 zero bytes, 132 bytes in
        // all. For instance, 0000A4EE at byte 8 is source service 42222, 00009C41 at byte 16 is
        // destination service 40001, and 000003E8 at byte 60 is the rate 1000. Both sides are
        // turned into spaced hex, which makes a mismatch readable in the test output.
        QCOMPARE(setups.at(0).payload().toHex(' '),
                 (QByteArray::fromHex("0000000C 00000009 0000A4EE 00000004 00009C41 00000004"
                                      "7F000001 00000000 00000000 00000000"
                                      "0000002E 00000007 00000001 00000007 000004B0 000003E8 00001388")
                  + QByteArray(64, '\0'))
                     .toHex(' '));

        // Starting a flow that is already Started is a no-op: no second request and no second
        // signal.
        flow->start();
        settle();
        QCOMPARE(m_agent->peer.received().size(), 1);
        QCOMPARE(watch.signalsSeen.size(), 1);
    }

    void stopOnNewFlowSendsStop()
    {
        auto flow = newFlow(33);
        FlowWatch watch(*flow);
        // Unlike destroy(), stop() does send its request from the initial Destroyed state. A
        // repeated stop() in the Stopped state, tried below, sends nothing.
        flow->stop();
        QVERIFY(watch.waitForSignals(1));
        QCOMPARE(watch.signalsSeen, QStringList{"stopped"});
        QCOMPARE(flow->state(), Flow::Stopped);
        const QList<AmbMessage> stops = m_agent->sent(AmbControl::CTL_TX_STOP);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.at(0).flowNum(), 33u);
        QVERIFY(stops.at(0).payload().isEmpty());

        flow->stop();
        settle();
        QCOMPARE(m_agent->peer.received().size(), 1);
    }

    void outcomes_data()
    {
        // Each row names the action, the control word it must send, the agent's code for that
        // word, and the resulting state, signal and signal argument. An argument of -1 means that
        // the signal carries none. On failure, the argument follows the state the flow was in
        // before: 3 for a new, Destroyed flow, 1 for a Started one.
        QTest::addColumn<bool>("startFirst");
        QTest::addColumn<QString>("action");
        QTest::addColumn<quint32>("controlWord");
        QTest::addColumn<int>("code");
        QTest::addColumn<Flow::State>("state");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("argument");

        // The control words are plain numbers here, so each row also fixes the value on the wire:
        // if start() sent another word than 0x85, the list of sent messages would be empty.
        QTest::newRow("set-up, agent socket error")
            << false << "start" << 0x85u << -814 << Flow::Error << "socketError" << -1;
        QTest::newRow("set-up refused") << false << "start" << 0x85u << -811 << Flow::Error << "error" << 3;
        QTest::newRow("set-up unanswered")
            << false << "start" << 0x85u << Silent << Flow::Timeout << "timeout" << 3;
        QTest::newRow("stop") << true << "stop" << 0x12u << 0 << Flow::Stopped << "stopped" << -1;
        QTest::newRow("stop refused") << true << "stop" << 0x12u << -812 << Flow::Error << "error" << 1;
        // The same code -814 that gives socketError during set-up is an ordinary error for a stop.
        QTest::newRow("stop, agent socket error") << true << "stop" << 0x12u << -814 << Flow::Error << "error" << 1;
        QTest::newRow("disconnect") << true << "disconnect" << 0x88u << 0 << Flow::Disconnected << "disconnected"
                                    << -1;
        QTest::newRow("disconnect unanswered")
            << true << "disconnect" << 0x88u << Silent << Flow::Timeout << "timeout" << 1;
        QTest::newRow("destroy") << true << "destroy" << 0x86u << 0 << Flow::Destroyed << "destroyed" << -1;
        QTest::newRow("destroy refused") << true << "destroy" << 0x86u << -812 << Flow::Error << "error" << 1;
        // Reading statistics successfully leaves the state alone, whether the flow is Started or,
        // as in the next row, Destroyed.
        QTest::newRow("statistics") << true << "readStats" << 0x21u << 0 << Flow::Started << "statsReceived" << -1;
        QTest::newRow("statistics of a new flow")
            << false << "readStats" << 0x21u << 0 << Flow::Destroyed << "statsReceived" << -1;
        QTest::newRow("statistics unanswered")
            << true << "readStats" << 0x21u << Silent << Flow::Timeout << "timeout" << 1;
        QTest::newRow("statistics refused") << true << "readStats" << 0x21u << -812 << Flow::Error << "error" << 1;
    }

    void outcomes()
    {
        QFETCH(bool, startFirst);
        QFETCH(QString, action);
        QFETCH(quint32, controlWord);
        QFETCH(int, code);
        QFETCH(Flow::State, state);
        QFETCH(QString, signal);
        QFETCH(int, argument);

        auto flow = newFlow(21);
        FlowWatch watch(*flow);
        if (startFirst) {
            flow->start();
            QVERIFY(watch.waitForSignals(1));
            QCOMPARE(flow->state(), Flow::Started);
            // Drops the started signal, so that the wait below counts from the action under test.
            watch.clear();
        }
        const Flow::State before = flow->state();
        m_agent->codes[controlWord] = code;
        // An expected message that never comes fails the test, so it may be announced only for the
        // row that logs it: the set-up refused with -811. Success, the socket error and silence
        // are left out.
        if (action == "start" && code != 0 && code != AMB::SocketFailure && code != Silent)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Flow::onSetupUpdate.*DEVICE ERROR:"));

        act(*flow, action);
        QVERIFY(watch.waitForSignals(1));
        // Gives a surplus signal time to arrive, so that the comparison with a one-element list
        // means exactly one.
        settle();
        QCOMPARE(watch.signalsSeen, QStringList{signal});
        QCOMPARE(watch.arguments.at(0), argument);
        const bool failed = state == Flow::Error || state == Flow::Timeout;
        // A success signal is emitted after the state has changed, a failure signal before. When a
        // stop is refused, the handler of error still sees Started, and the flow is in Error once
        // the signal has been handled.
        QCOMPARE(watch.statesDuring.at(0), failed ? before : state);
        QCOMPARE(flow->state(), state);

        const QList<AmbMessage> sent = m_agent->sent(controlWord);
        // A silent agent causes resends, so there may be several messages, and each must carry the
        // flow's number.
        QVERIFY(!sent.isEmpty());
        for (const AmbMessage &message : sent)
            QCOMPARE(message.flowNum(), 21u);
    }

    void statisticsKeepTheLastRecord()
    {
        auto flow = newFlow(21);
        FlowWatch watch(*flow);
        // The value needs more than 32 bits; cut to 32 bits it would read as 5.
        m_agent->txDataPkts = 0x100000005ull;
        flow->readStats();
        QVERIFY(watch.waitForSignals(1));
        QCOMPARE(flow->stats().txDataPkts(), 0x100000005ull);
        QCOMPARE(flow->property("stats").value<AmbStat>().txDataPkts(), 0x100000005ull);

        m_agent->codes[AmbControl::CTL_STAT_RD] = Silent;
        flow->readStats();
        QVERIFY(watch.waitForSignals(2));
        QCOMPARE(watch.signalsSeen, (QStringList{"statsReceived", "timeout"}));
        // The timeout leaves the record of the last successful read in place.
        QCOMPARE(flow->stats().txDataPkts(), 0x100000005ull);

        m_agent->codes[AmbControl::CTL_STAT_RD] = 0;
        m_agent->txDataPkts = 6;
        flow->readStats();
        QVERIFY(watch.waitForSignals(3));
        QCOMPARE(flow->stats().txDataPkts(), 6u);
        // A later successful read refreshes the record but does not lift the flow out of Timeout.
        QCOMPARE(flow->state(), Flow::Timeout);
    }

    void withoutProtocolEveryCommandFails()
    {
        Flow flow;
        FlowWatch watch(flow);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("protocol is not set"));
        flow.start();
        // Ended inside start(): nothing is left to wait for.
        QCOMPARE(watch.signalsSeen, QStringList{"error"});
        QCOMPARE(watch.arguments, QList<int>{3});
        QCOMPARE(flow.state(), Flow::Error);
        // The commands are QObject children of the flow, which is how a test can reach them
        // without an accessor.
        const auto setups = flow.findChildren<SetupFlowCommand *>();
        QCOMPARE(setups.size(), 1);
        QCOMPARE(setups.at(0)->status(), QStringLiteral("protocol is not set"));

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("protocol is not set"));
        flow.readStats();
        QCOMPARE(watch.signalsSeen, (QStringList{"error", "error"}));
        // The first failure moved the flow to Error, and this second one reports 5 where the first
        // reported 3, in step with the state the flow was leaving.
        QCOMPARE(watch.arguments.at(1), 5);
    }

    void protocolDestroyedLeavesFlowWithout()
    {
        auto flow = newFlow();
        QCOMPARE(flow->protocol(), m_protocol.get());
        // The flow notices the deletion and returns a null protocol instead of a dangling pointer.
        // The reset in cleanup() then finds an empty pointer and does nothing.
        m_protocol.reset();
        QCOMPARE(flow->protocol(), nullptr);
        FlowWatch watch(*flow);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("protocol is not set"));
        flow->stop();
        QCOMPARE(watch.signalsSeen, QStringList{"error"});
    }

    void initGivesNewCommands()
    {
        auto flow = newFlow(4);
        flow->setRate(1000);
        flow->setSourceService(1111);
        flow->start();
        QVERIFY(QTest::qWaitFor([&] { return flow->state() == Flow::Started; }, 3000));

        // Settings and state go back to their defaults, but the flow number 4 survives.
        flow->init();
        QCOMPARE(flow->state(), Flow::Destroyed);
        QCOMPARE(flow->flowNumber(), 4u);
        QCOMPARE(flow->rate(), 0u);
        QCOMPARE(flow->sourceService(), quint16(0));
        // Objects released with deleteLater() remain children until their deferred delete event is
        // handled. Handling those events here lets the counts below show one command of each type,
        // with no leftovers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(flow->findChildren<SetupFlowCommand *>().size(), 1);
        QCOMPARE(flow->findChildren<ReadStatCommand *>().size(), 1);
        QCOMPARE(flow->findChildren<StopFlowCommand *>().size(), 1);
        QCOMPARE(flow->findChildren<DisconnectFlowCommand *>().size(), 1);
        QCOMPARE(flow->findChildren<DestroyFlowCommand *>().size(), 1);

        flow->setSourceService(42222);
        flow->setProtocol(m_protocol.get());
        flow->setFlowNumber(5);
        FlowWatch watch(*flow);
        flow->start();
        QVERIFY(watch.waitForSignals(1));
        QCOMPARE(watch.signalsSeen, QStringList{"started"});
        const QList<AmbMessage> setups = m_agent->sent(AmbControl::CTL_FLOW_SETUP);
        // The first set-up is the one sent before init(); index 1 is the one under test.
        QCOMPARE(setups.size(), 2);
        QCOMPARE(setups.at(1).flowNum(), 5u);
        QCOMPARE(wordAt(setups.at(1).payload(), 8), 42222u);
        QCOMPARE(wordAt(setups.at(1).payload(), 60), 0u); // the rate written before init() is gone
    }

    void resetLeavesFlowDestroyed()
    {
        auto flow = newFlow();
        flow->start();
        QVERIFY(QTest::qWaitFor([&] { return flow->state() == Flow::Started; }, 3000));
        flow->reset();
        QCOMPARE(flow->state(), Flow::Destroyed);
        // Had reset() left the flow Started, this call would send nothing and the agent would have
        // seen one set-up, not two.
        flow->start();
        QVERIFY(QTest::qWaitFor([&] { return flow->state() == Flow::Started; }, 3000));
        QCOMPARE(m_agent->sent(AmbControl::CTL_FLOW_SETUP).size(), 2);
    }

    void flowNumberWrittenWhileStopRuns()
    {
        auto flow = newFlow(4);
        m_agent->codes[AmbControl::CTL_TX_STOP] = Silent;
        FlowWatch watch(*flow);
        flow->stop();
        // The stop command is active and keeps number 4, although flowNumber() gives 9 at once.
        // The second stop() still sends 4, because the write was not taken by that command, while
        // the destroy command was idle at the time and sends 9.
        flow->setFlowNumber(9);
        QCOMPARE(flow->flowNumber(), 9u);
        QVERIFY(watch.waitForSignals(1));
        QCOMPARE(watch.signalsSeen, QStringList{"timeout"});

        m_agent->codes[AmbControl::CTL_TX_STOP] = 0;
        flow->stop();
        QVERIFY(watch.waitForSignals(2));
        flow->destroy();
        QVERIFY(watch.waitForSignals(3));
        QCOMPARE(watch.signalsSeen, (QStringList{"timeout", "stopped", "destroyed"}));

        for (const AmbMessage &stop : m_agent->sent(AmbControl::CTL_TX_STOP))
            QCOMPARE(stop.flowNum(), 4u);
        QCOMPARE(m_agent->sent(AmbControl::CTL_FLOW_DES).at(0).flowNum(), 9u);
    }

    void callsWhileSetupRunsAreRefused()
    {
        auto flow = newFlow();
        flow->setRate(1000);
        // The agent answers only the third datagram, a resend.
        m_agent->peer.setScript([](const AmbMessage &request, int n) {
            // Here n counts requests from 0, so the first two get no answer and n == 2 is the
            // third. This script replaces the one set by Agent, so codes has no effect in this
            // test.
            return n < 2 ? QList<QByteArray>() : QList<QByteArray>{Answer::commandResponse(request, 0)};
        });
        FlowWatch watch(*flow);
        flow->start();
        // The second start() tries to reset and then to execute the active set-up command; each
        // refusal logs one warning, and both have to appear for the test to pass.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Command::reset in active state$"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Command::execute not in ready state$"));
        flow->start();
        // Writes to an active set-up are dropped without a signal, so the getters keep showing
        // what was sent.
        flow->setRate(50);
        flow->setChained(true);
        QCOMPARE(flow->rate(), 1000u);
        QVERIFY(!flow->chained());

        QVERIFY(watch.waitForSignals(1));
        settle();
        QCOMPARE(watch.signalsSeen, QStringList{"started"});
        // One original and two resends, all with transaction number 1: a resend repeats the number
        // and does not take a new one, and the refused start() added no request.
        QCOMPARE(m_agent->peer.received().size(), 3);
        for (const ScriptedPeer::Received &r : m_agent->peer.received())
            QCOMPARE(r.message.transactionNum(), 1u);

        // The finished set-up takes no writes either; a reset makes it Ready again.
        flow->setRate(50);
        QCOMPARE(flow->rate(), 1000u);
        flow->reset();
        flow->setRate(50);
        QCOMPARE(flow->rate(), 50u);
    }

    void startFlowCommandStartsEverySourceOrOne()
    {
        StartFlowCommand command;
        command.setRequestTimeouts(RequestTimeout, RequestInterval);
        command.setProtocol(m_protocol.get());
        QCOMPARE(command.flowNum(), 0u);
        command.execute();
        QVERIFY(QTest::qWaitFor([&] { return command.isFinished(); }, 3000));
        QCOMPARE(command.state(), Command::Complete);

        m_agent->codes[AmbControl::CTL_TX_STRT] = -812;
        // A finished command has to be reset before it accepts a new flow number or runs again.
        command.reset();
        command.setFlowNum(3);
        command.execute();
        command.setFlowNum(8); // ignored while Active
        QVERIFY(QTest::qWaitFor([&] { return command.isFinished(); }, 3000));
        QCOMPARE(command.state(), Command::Error);
        QCOMPARE(command.status(), QStringLiteral("DEVICE ERROR: invalid flow identifer in the Daskel [error=-812]"));
        QCOMPARE(command.flowNum(), 3u);

        const QList<AmbMessage> starts = m_agent->sent(AmbControl::CTL_TX_STRT);
        // The refused run adds exactly one message, since a refusal is an answer and causes no
        // resend. The two differ in the flow number, 0 by default and then 3, while the payload
        // stays the same: four big-endian words and 64 zero bytes.
        QCOMPARE(starts.size(), 2);
        QCOMPARE(starts.at(0).flowNum(), 0u);
        QCOMPARE(starts.at(1).flowNum(), 3u);
        for (const AmbMessage &start : starts)
            QCOMPARE(start.payload().toHex(' '),
                     (QByteArray::fromHex("00000000 00000040 00000064 0000012C") + QByteArray(64, '\0')).toHex(' '));

        StartFlowCommand alone;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("protocol is not set"));
        // Without a protocol the command ends inside execute(), so the state can be checked
        // without a wait.
        alone.execute();
        QCOMPARE(alone.state(), Command::Error);
        QCOMPARE(alone.status(), QStringLiteral("protocol is not set"));
    }

    void setupSocketErrorFlagFollowsEachRun()
    {
        SetupFlowCommand command;
        command.setRequestTimeouts(RequestTimeout, RequestInterval);
        command.setProtocol(m_protocol.get());
        // Code -814 sets the socket error flag, and reset() clears it. The second run ends with
        // -815, also an error, and must leave the flag off, so the flag depends on the code and
        // not on the Error state.
        m_agent->codes[AmbControl::CTL_FLOW_SETUP] = -814;
        command.execute();
        QVERIFY(QTest::qWaitFor([&] { return command.isFinished(); }, 3000));
        QVERIFY(command.hasSocketError());
        QVERIFY(command.status().startsWith(QStringLiteral("DEVICE SOCKET ERROR: ")));

        command.reset();
        QVERIFY(!command.hasSocketError());
        m_agent->codes[AmbControl::CTL_FLOW_SETUP] = -815;
        command.execute();
        QVERIFY(QTest::qWaitFor([&] { return command.isFinished(); }, 3000));
        QCOMPARE(command.state(), Command::Error);
        QVERIFY(!command.hasSocketError());
    }
};

QTEST_GUILESS_MAIN(TestFlow)
#include "tst_flow.moc"
