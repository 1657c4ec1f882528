#include "ambprotocol.h"
#include "ambreleaserequest.h"
#include "ambreserverequest.h"
#include "flow.h"
#include "startflowcommand.h"
#include "testsupport/daskelprocess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>
#include <functional>
#include <memory>

// Traffic between two real agents on loopback, driven by flows: sinks on B,
// sources on A that find their sink with the handshake and start at once,
// over UDP and TCP; a source whose peer never answers the handshake; then a
// loopback flow on B that returns what a source on A sends it.
class TestDaskelFlows : public QObject
{
    Q_OBJECT

private:
    static constexpr quint16 ControlPortA = 23500;
    static constexpr quint16 ControlPortB = 23501;
    static constexpr quint16 UdpSinkPort = 23510, UdpSourcePort = 23511;
    static constexpr quint16 TcpSinkPort = 23512, TcpSourcePort = 23513;
    static constexpr quint16 LoopPort = 23514, LoopSourcePort = 23515;
    static constexpr quint16 SilentPort = 23516, SilentSourcePort = 23517;
    static constexpr quint32 Frames = 5000, Rate = 1000, PayloadSize = 1200;
    // What the agent counts per packet beyond the payload.
    static constexpr quint32 PacketOverhead = 56;

    struct Agent
    {
        QProcess process;
        AmbProtocol protocol;
    };

    QTemporaryDir m_dir;
    Agent m_a;
    Agent m_b;

    bool startAgent(Agent &agent, quint16 port, const QString &name)
    {
        if (!DaskelProcess::start(agent.process, m_dir.path(),
                                  {"-a", QString::number(port), "-n", name, "-L", m_dir.filePath(name + ".log")}))
            return false;
        agent.protocol.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        // The reservation's resends cover the agent's start.
        AmbReserveRequest reserve;
        reserve.setBindingTag(QStringLiteral("labpc:flows:1:sv"));
        agent.protocol.setToken(reserve.reserveToken());
        agent.protocol.sendRequest(&reserve);
        return QTest::qWaitFor([&] { return reserve.future()->state() == AmbFuture::Complete; }, 8000);
    }

    static void stopAgent(Agent &agent)
    {
        if (agent.process.state() == QProcess::NotRunning)
            return;
        AmbReleaseRequest release;
        agent.protocol.sendRequest(&release);
        if (!QTest::qWaitFor([&] { return release.future()->state() != AmbFuture::Active; }, 8000))
            qWarning("release of %s unanswered", qPrintable(agent.protocol.objectName()));
        DaskelProcess::stop(agent.process);
    }

    // A flow on the agent, its traffic shape set.
    static std::unique_ptr<Flow> newFlow(Agent &agent, quint32 number, AmbFlowSetupRequest::TrafficMode mode,
                                         AmbFlowSetupRequest::BindLevel level, quint16 localPort, quint16 remotePort)
    {
        auto flow = std::make_unique<Flow>();
        flow->setProtocol(&agent.protocol);
        flow->setFlowNumber(number);
        flow->setTrafficMode(mode);
        flow->setBindLevel(level);
        flow->setSourceService(localPort);
        flow->setDestinationAddress(QHostAddress(QHostAddress::LocalHost));
        flow->setDestinationService(remotePort);
        flow->setPayloadSize(PayloadSize);
        flow->setRate(Rate);
        return flow;
    }

    // Runs one of the flow's calls and waits for the signal that tells its outcome.
    template <typename Signal>
    static bool run(Flow &flow, void (Flow::*call)(), Signal success)
    {
        QSignalSpy done(&flow, success);
        QSignalSpy failed(&flow, &Flow::error);
        QSignalSpy socketFailed(&flow, &Flow::socketError);
        QSignalSpy timedOut(&flow, &Flow::timeout);
        (flow.*call)();
        const bool ended = QTest::qWaitFor(
            [&] { return done.count() + failed.count() + socketFailed.count() + timedOut.count() > 0; }, 8000);
        return ended && done.count() == 1;
    }

    static AmbStat readStats(Flow &flow)
    {
        if (!run(flow, &Flow::readStats, &Flow::statsReceived))
            qWarning("statistics of flow %u not received", flow.flowNumber());
        return flow.stats();
    }

    // Reads the flow's statistics until the check holds or the time is up.
    static AmbStat waitForStats(Flow &flow, const std::function<bool(const AmbStat &)> &check, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        AmbStat stats = readStats(flow);
        while (!check(stats) && clock.elapsed() < timeoutMs) {
            QTest::qWait(200);
            stats = readStats(flow);
        }
        return stats;
    }

    static quint64 lossRuns(const AmbStat &stats)
    {
        return stats.rx1PacketLossNumber() + stats.rx2PacketLossNumber() + stats.rx3PacketLossNumber()
               + stats.rx4PacketLossNumber() + stats.rx5PacketLossNumber();
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<AmbStat>();
        if (!DaskelProcess::isBuilt())
            QSKIP("daskel is not built");
        QVERIFY(startAgent(m_a, ControlPortA, QStringLiteral("flow-agent-a")));
        QVERIFY(startAgent(m_b, ControlPortB, QStringLiteral("flow-agent-b")));
    }

    void cleanupTestCase()
    {
        stopAgent(m_a);
        stopAgent(m_b);
    }

    void udpAndTcpFlowsCarryEveryFrame()
    {
        using R = AmbFlowSetupRequest;
        auto udpSink = newFlow(m_b, 11, R::Sink, R::Udp, UdpSinkPort, UdpSourcePort);
        auto tcpSink = newFlow(m_b, 12, R::Sink, R::Tcp, TcpSinkPort, TcpSourcePort);
        auto udpSource = newFlow(m_a, 21, R::Source, R::Udp, UdpSourcePort, UdpSinkPort);
        auto tcpSource = newFlow(m_a, 22, R::Source, R::Tcp, TcpSourcePort, TcpSinkPort);
        for (Flow *sink : {udpSink.get(), tcpSink.get()}) {
            sink->setEndPoint(R::Server);
            sink->setChained(false); // listen during the set-up
            QVERIFY(run(*sink, &Flow::start, &Flow::started));
        }
        for (Flow *source : {udpSource.get(), tcpSource.get()}) {
            source->setEndPoint(R::Client);
            source->setNumFrames(Frames);
            source->setChained(true); // connect, then source at once
            QVERIFY(run(*source, &Flow::start, &Flow::started));
            QCOMPARE(source->state(), Flow::Started);
        }

        for (Flow *source : {udpSource.get(), tcpSource.get()}) {
            const AmbStat tx =
                waitForStats(*source, [](const AmbStat &s) { return s.txDataPkts() >= Frames; }, 20000);
            QCOMPARE(tx.txDataPkts(), quint64(Frames));
            QCOMPARE(tx.txDataBytes(), quint64(Frames) * (PayloadSize + PacketOverhead));
            QCOMPARE(tx.tcpState(), AmbStat::Established);
            QVERIFY(tx.capabilities().contains(QStringLiteral("udp")));
            QVERIFY(tx.capabilities().contains(QStringLiteral("reserved")));
            QVERIFY(tx.snap() > 0);
            // Paced at 1000 packets per second: 5000 frames take about five seconds (stamps in ns).
            const double seconds = double(tx.txEndTstamp() - tx.txStartTstamp()) / 1e9;
            QVERIFY2(seconds > 4.9 && seconds < 10, qPrintable(QString::number(seconds)));
        }
        for (Flow *sink : {udpSink.get(), tcpSink.get()}) {
            const AmbStat rx = waitForStats(*sink, [](const AmbStat &s) { return s.rxDataPkts() >= Frames; }, 3000);
            QCOMPARE(rx.rxDataPkts(), quint64(Frames));
            QCOMPARE(rx.rxDataBytes(), quint64(Frames) * (PayloadSize + PacketOverhead));
            QCOMPARE(lossRuns(rx), quint64(0));
            QCOMPARE(rx.rxOutOfSequencePackets(), quint64(0));
            QCOMPARE(rx.latencyCount(), quint64(Frames));
            QCOMPARE(rx.txDataPkts(), quint64(0));
            QVERIFY(rx.rxEndTstamp() > rx.rxStartTstamp());
        }

        // Stopped and disconnected, a flow's counters stay readable until it is destroyed.
        QVERIFY(run(*udpSource, &Flow::stop, &Flow::stopped));
        QVERIFY(run(*udpSource, &Flow::disconnect, &Flow::disconnected));
        QCOMPARE(udpSource->state(), Flow::Disconnected);
        QCOMPARE(readStats(*udpSource).txDataPkts(), quint64(Frames));
        for (Flow *flow : {udpSource.get(), tcpSource.get(), udpSink.get(), tcpSink.get()}) {
            QVERIFY(run(*flow, &Flow::destroy, &Flow::destroyed));
            QCOMPARE(flow->state(), Flow::Destroyed);
        }
        // The agent no longer knows a destroyed flow.
        QSignalSpy failed(udpSink.get(), &Flow::error);
        QVERIFY(!run(*udpSink, &Flow::stop, &Flow::stopped));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(udpSink->state(), Flow::Error);
    }

    // The set-up of a UDP source that connects is answered once its first hello is out; the
    // handshake's outcome shows in the flow's statistics: towards a peer that never answers,
    // the connection state falls back to closed after the eighth hello.
    void chainedSourceTowardsSilentPeerIsStartedThenShowsClosed()
    {
        using R = AmbFlowSetupRequest;
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress(QHostAddress::LocalHost), SilentPort));
        auto source = newFlow(m_a, 24, R::Source, R::Udp, SilentSourcePort, SilentPort);
        source->setEndPoint(R::Client);
        source->setNumFrames(10);
        source->setChained(true);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(run(*source, &Flow::start, &Flow::started));
        QCOMPARE(source->state(), Flow::Started);
        QCOMPARE(readStats(*source).tcpState(), AmbStat::SynSent);

        const AmbStat given =
            waitForStats(*source, [](const AmbStat &s) { return s.tcpState() == AmbStat::Closed; }, 5000);
        QCOMPARE(given.tcpState(), AmbStat::Closed);
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(given.txDataPkts(), quint64(0));
        int hellos = 0;
        while (silent.hasPendingDatagrams()) {
            silent.receiveDatagram();
            ++hellos;
        }
        QCOMPARE(hellos, 8);
        QVERIFY(run(*source, &Flow::destroy, &Flow::destroyed));
    }

    void loopbackFlowReturnsWhatItReceives()
    {
        using R = AmbFlowSetupRequest;
        constexpr quint32 LoopFrames = 1000;
        constexpr quint32 LoopPayload = 200;
        // Neither end point nor chaining written: both UDP ends are connected at once.
        auto loop = newFlow(m_b, 13, R::Loopback, R::Udp, LoopPort, LoopSourcePort);
        auto source = newFlow(m_a, 23, R::Source, R::Udp, LoopSourcePort, LoopPort);
        loop->setPayloadSize(LoopPayload);
        source->setPayloadSize(LoopPayload);
        source->setNumFrames(LoopFrames);
        QVERIFY(run(*loop, &Flow::start, &Flow::started));
        QVERIFY(run(*source, &Flow::start, &Flow::started));
        QCOMPARE(readStats(*source).txDataPkts(), quint64(0));

        // Flow number 0: every source flow of agent A.
        StartFlowCommand startAll;
        startAll.setProtocol(&m_a.protocol);
        startAll.execute();
        QVERIFY(QTest::qWaitFor([&] { return startAll.isFinished(); }, 8000));
        QCOMPARE(startAll.state(), Command::Complete);

        const AmbStat sent =
            waitForStats(*source, [](const AmbStat &s) { return s.rxDataPkts() >= LoopFrames; }, 10000);
        QCOMPARE(sent.txDataPkts(), quint64(LoopFrames));
        QCOMPARE(sent.rxDataPkts(), quint64(LoopFrames));
        QCOMPARE(sent.rxDataBytes(), sent.txDataBytes());
        QCOMPARE(lossRuns(sent), quint64(0));

        const AmbStat looped = readStats(*loop);
        QCOMPARE(looped.rxDataPkts(), quint64(LoopFrames));
        QCOMPARE(looped.loopPkts(), quint64(LoopFrames));
        QCOMPARE(looped.loopBytes(), quint64(LoopFrames) * (LoopPayload + PacketOverhead));
        // What it sends back counts as sent too.
        QCOMPARE(looped.txDataPkts(), quint64(LoopFrames));
        QCOMPARE(looped.txDataBytes(), looped.loopBytes());

        QVERIFY(run(*source, &Flow::destroy, &Flow::destroyed));
        QVERIFY(run(*loop, &Flow::destroy, &Flow::destroyed));
    }
};

QTEST_GUILESS_MAIN(TestDaskelFlows)
#include "tst_daskelflows.moc"
