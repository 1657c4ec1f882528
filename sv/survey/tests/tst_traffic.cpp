/*
 * Runs each kind of traffic between a survey agent and a stationary agent and recomputes the
 * reported measurements from the raw statistics of both sides. Both agents start once and stay
 * bound to two shared ClientReference members; task() builds a short task on them,
 * TrafficCycle::run() takes it through its setup and measuring passes, and the test then works out
 * which side sent and which received. Choosing the right side for each counter is the core of
 * these tests, as it changes with the direction and differs for loopback. Only kindDefaults works
 * without traffic.
 */
#include "engine/clientreference.h"
#include "engine/device.h"
#include "engine/flowmanager.h"
#include "httptraffic.h"
#include "tcpspeedtraffic.h"
#include "trafficmetrics.h"
#include "udpspeedtraffic.h"
#include "udptraffic.h"
#include "videotraffic.h"
#include "voicetraffic.h"

#include "agentproto/flow.h"
#include "base/notice.h"
#include "reservedagent.h"
#include "surveyradios.h"
#include "trafficcycle.h"

#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// QTest::addColumn and QFETCH need these enums as meta-types. The macro has to stand at global
// scope, ahead of the first use.
Q_DECLARE_METATYPE(Traffic::Direction)
Q_DECLARE_METATYPE(VoiceTraffic::Codec)

using namespace TrafficMetrics;

// Every traffic kind end to end between a real survey agent (127.0.0.2) and a real
// stationary agent (127.0.0.3): the measurements against the statistics the task read,
// the failures of a lost agent, a busy port and an exhausted flow-number allocator.
class TestTraffic : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QObject m_manager;
    // Created with m_manager as its parent, hence the raw pointer and no delete here.
    FlowManager *m_flows = nullptr;
    Notifications m_notifications;
    std::unique_ptr<NoticeRouter> m_router;
    QList<Notice> m_notices;
    std::unique_ptr<ReservedAgent> m_survey;
    std::unique_ptr<ReservedAgent> m_stationary;
    // The tasks get pointers to these two references, so they live as members and outlast the
    // tasks, which are local to a test.
    ClientReference m_surveyRef;
    ClientReference m_stationaryRef;

    // Expected as the primary client of each measurement; the stationary name is the secondary
    // one.
    QString surveyName() const { return m_survey->client()->displayName(); }
    QString stationaryName() const { return m_stationary->client()->displayName(); }

    // Shortens the run with a duration and settle time of 1, where HttpTraffic for one defaults to
    // 5 and 2. A test that needs other values sets them on the returned task before running it.
    template <typename T>
    std::unique_ptr<T> task(Traffic::Direction direction)
    {
        auto traffic = std::make_unique<T>();
        traffic->setDirection(direction);
        traffic->setSurveyClient(&m_surveyRef);
        traffic->setStationaryClient(&m_stationaryRef);
        traffic->setDuration(1);
        traffic->setSettleTime(1);
        return traffic;
    }

    // Keeps arrival order; a notice with several types is found under each of them.
    QStringList noticeTexts(Notice::Type type) const
    {
        QStringList texts;
        for (const Notice &notice : m_notices) {
            if (notice.types().testFlag(type))
                texts << notice.message();
        }
        return texts;
    }

    // Names in the order reported, which lets a test pin down both the set of metrics and their
    // sequence before it indexes into the values.
    static QStringList metrics(const MeasurementValues &values)
    {
        QStringList names;
        for (const Measurement &m : values)
            names << m.metric();
        return names;
    }

    // Passes on an empty list, so the tests check the number or names of the values as well. A
    // failing QCOMPARE returns from this helper only; the test is marked as failed but carries on
    // after the call.
    void checkCommon(const TrafficCycle &cycle, int index)
    {
        for (const Measurement &m : cycle.values) {
            QCOMPARE(m.cycle(), index);
            QCOMPARE(m.primaryClient(), surveyName());
            QCOMPARE(m.secondaryClient(), stationaryName());
            QCOMPARE(m.usedBssid(), QStringLiteral("00:11:22:33:55:01"));
        }
    }

    // The tolerance is relative for large values and absolute below 1: for 8000000 it is 0.008,
    // for 0.002 it is 1e-9. The check that a value is present comes before the number is read, so
    // a missing measurement fails under its metric name.
    static void checkValue(const Measurement &m, const QString &metric, Quantity::Units units, double expected)
    {
        QCOMPARE(m.metric(), metric);
        QCOMPARE(m.units(), units);
        QVERIFY2(m.isValue(), qPrintable(metric));
        QVERIFY2(qAbs(m.value() - expected) <= 1e-9 * qMax(1.0, qAbs(expected)),
                 qPrintable(QStringLiteral("%1: %2 != %3").arg(metric).arg(m.value()).arg(expected)));
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips the whole class, so no test meets unset agents.
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        qRegisterMetaType<Measurement>();
        m_router = std::make_unique<NoticeRouter>(&m_notifications);
        m_router->install();
        connect(&m_notifications, &Notifications::notify, this, [this](const Notice &n) { m_notices << n; });
        // Shares its parent with both agents, which are handed the same m_manager below, and
        // exists before either of them starts.
        m_flows = new FlowManager(&m_manager);
        m_survey = std::make_unique<ReservedAgent>(m_dir.path(), QStringLiteral("survey"), QStringLiteral("127.0.0.2"));
        m_stationary =
            std::make_unique<ReservedAgent>(m_dir.path(), QStringLiteral("stationary"), QStringLiteral("127.0.0.3"));
        QVERIFY(m_survey->start(SurveyRadios::survey("127.0.0.2"), &m_manager, QStringLiteral("Walker"),
                                QStringLiteral("Laptop")));
        QVERIFY(m_stationary->start(SurveyRadios::stationary("127.0.0.3"), &m_manager, QStringLiteral("Server"),
                                    QStringLiteral("Server")));
        // Bound only once both agents are up, since client() is read here.
        m_surveyRef.setClient(m_survey->client());
        m_stationaryRef.setClient(m_stationary->client());
    }

    void init()
    {
        // Runs before each data row too, so the check for no errors in tcpGoodput sees only the
        // notices of its own row.
        m_notices.clear();
    }

    void cleanupTestCase()
    {
        // Both agents end before the temporary directory and the manager object are destroyed.
        // After a skip the pointers are null and this does nothing.
        m_survey.reset();
        m_stationary.reset();
    }

    void kindDefaults()
    {
        HttpTraffic http;
        QCOMPARE(http.name(), QStringLiteral("web HTTP"));
        QCOMPARE(http.direction(), Traffic::Downstream);
        QCOMPARE(http.surveyPort(), quint16(10001));
        QCOMPARE(http.stationaryPort(), quint16(18180));
        QCOMPARE(http.payloadSize(), 1404u);
        QCOMPARE(http.rate(), 2500u);
        // The frame count is the rate times the duration, 2500 * 5 = 12500. The same factor of 5
        // links 10 to 50 for data and 180 to 900 for video below.
        QCOMPARE(http.numFrames(), 12500u);
        QCOMPARE(http.duration(), 5);
        QCOMPARE(http.settleTime(), 2);
        QCOMPARE(TcpSpeedTraffic().name(), QStringLiteral("TCP speed test"));
        UdpTraffic data;
        QCOMPARE(data.name(), QStringLiteral("data"));
        QCOMPARE(data.direction(), Traffic::Upstream);
        QCOMPARE(data.payloadSize(), 276u);
        QCOMPARE(data.rate(), 10u);
        QCOMPARE(data.numFrames(), 50u);
        UdpSpeedTraffic speed;
        QCOMPARE(speed.name(), QStringLiteral("UDP speed test"));
        QCOMPARE(speed.direction(), Traffic::Downstream);
        VoiceTraffic voice;
        QCOMPARE(voice.name(), QStringLiteral("voice UDP"));
        QCOMPARE(voice.direction(), Traffic::LoopbackDownstream);
        QCOMPARE(voice.surveyPort(), quint16(9987));
        QCOMPARE(voice.stationaryPort(), quint16(9987));
        QCOMPARE(voice.schedulerMode(), AmbFlowSetupRequest::ConstantBitRate);
        QCOMPARE(voice.payloadSize(), 236u);
        QCOMPARE(voice.codec(), VoiceTraffic::G711);
        QCOMPARE(VoiceTraffic::codecFromText(QStringLiteral("G723")), VoiceTraffic::G723);
        QCOMPARE(VoiceTraffic::codecFromText(QStringLiteral("G729")), VoiceTraffic::G729);
        // The lookup is case-sensitive, and text it does not know falls back to G711.
        QCOMPARE(VoiceTraffic::codecFromText(QStringLiteral("g729")), VoiceTraffic::G711);
        VideoTraffic video;
        QCOMPARE(video.name(), QStringLiteral("video RTP"));
        QCOMPARE(video.surveyPort(), quint16(3155));
        QCOMPARE(video.rate(), 180u);
        QCOMPARE(video.numFrames(), 900u);
        QCOMPARE(Traffic::directionFromText(QStringLiteral("LoopbackUpstream")), Traffic::LoopbackUpstream);
        // Unknown text falls back to Downstream instead of reporting an error.
        QCOMPARE(Traffic::directionFromText(QStringLiteral("sideways")), Traffic::Downstream);
    }

    // The speed test and plain HTTP differ only in the metric name expected; both go through the
    // same calculation.
    void tcpGoodput_data()
    {
        QTest::addColumn<bool>("speedTest");
        QTest::addColumn<Traffic::Direction>("direction");
        QTest::addColumn<QString>("metric");
        QTest::newRow("speed test downstream") << true << Traffic::Downstream
                                               << QStringLiteral("Downstream TCP Speed Test Goodput");
        QTest::newRow("speed test upstream") << true << Traffic::Upstream
                                             << QStringLiteral("Upstream TCP Speed Test Goodput");
        QTest::newRow("http downstream") << false << Traffic::Downstream << QStringLiteral("Downstream Data Goodput");
        QTest::newRow("http upstream") << false << Traffic::Upstream << QStringLiteral("Upstream Data Goodput");
    }

    // Two passes per cycle: the first sets up and measures nothing, the second measures.
    void tcpGoodput()
    {
        QFETCH(bool, speedTest);
        QFETCH(Traffic::Direction, direction);
        QFETCH(QString, metric);
        // Both branches of the conditional need one type, so the speed test pointer is converted
        // to the HttpTraffic pointer explicitly.
        std::unique_ptr<HttpTraffic> traffic =
            speedTest ? std::unique_ptr<HttpTraffic>(task<TcpSpeedTraffic>(direction)) : task<HttpTraffic>(direction);
        const TrafficCycle cycle = TrafficCycle::run(*traffic, 3);
        QCOMPARE(cycle.setup, Command::Complete);
        QCOMPARE(cycle.measuring, Command::Complete);
        QCOMPARE(cycle.values.size(), 1);
        checkCommon(cycle, 3);
        // The side that receives the payload supplies the byte count and the side that sends
        // supplies the time. Mixing them up would still give a plausible number, which is why both
        // are picked by direction here.
        const bool down = direction == Traffic::Downstream;
        const AmbStat &receiver = down ? cycle.survey : cycle.stationary;
        const AmbStat &sender = down ? cycle.stationary : cycle.survey;
        QVERIFY(receiver.rxDataBytes() > 0);
        // Guards the division below; with no elapsed time the expected value would not be finite.
        QVERIFY(elapsed(sender) > 0);
        // Payload bytes to bits over nanoseconds: 1250000 bytes in 1000000000 ns give 1250000 * 8
        // / 1e9 * 1e9 = 10000000 bit/s.
        checkValue(cycle.values.at(0), metric, Quantity::BitsPerSecond,
                   double(receiver.rxDataBytes()) * 8 / double(elapsed(sender)) * 1e9);
        // Looks for the text among the Info notices rather than comparing the whole list, so other
        // Info notices do not matter.
        QVERIFY(noticeTexts(Notice::Info)
                    .contains(QStringLiteral("Starting %1%2 traffic -- %3")
                                  .arg(down ? "downstream " : "upstream ", traffic->name(), surveyName())));
        QVERIFY(noticeTexts(Notice::Error).isEmpty());
    }

    void udpSpeedTest_data()
    {
        QTest::addColumn<Traffic::Direction>("direction");
        QTest::addColumn<QString>("metric");
        QTest::newRow("downstream") << Traffic::Downstream
                                    << QStringLiteral("Downstream UDP Speed Test Forwarding Rate");
        QTest::newRow("upstream") << Traffic::Upstream << QStringLiteral("Upstream UDP Speed Test Forwarding Rate");
    }

    void udpSpeedTest()
    {
        QFETCH(Traffic::Direction, direction);
        QFETCH(QString, metric);
        auto traffic = task<UdpSpeedTraffic>(direction);
        const TrafficCycle cycle = TrafficCycle::run(*traffic, 1);
        QCOMPARE(cycle.measuring, Command::Complete);
        QCOMPARE(cycle.values.size(), 1);
        checkCommon(cycle, 1);
        const bool down = direction == Traffic::Downstream;
        const AmbStat &receiver = down ? cycle.survey : cycle.stationary;
        const AmbStat &sender = down ? cycle.stationary : cycle.survey;
        // Zero packets on both sides would otherwise let the rate check pass with 0 against 0.
        QVERIFY(sender.txDataPkts() > 0);
        QVERIFY(receiver.rxDataPkts() > 0);
        // Unlike the TCP goodput, this rate counts 56 bytes on top of each payload, 1404 + 56 =
        // 1460. With 1000 packets received in one second that makes 1460 * 1000 * 8 = 11680000
        // bit/s.
        checkValue(cycle.values.at(0), metric, Quantity::BitsPerSecond,
                   double(1404 + 56) * double(receiver.rxDataPkts()) * 8 / double(elapsed(sender)) * 1e9);
    }

    // Both loopback rows expect the Downstream prefix, even the one whose stream starts at the
    // survey side.
    void udpData_data()
    {
        QTest::addColumn<Traffic::Direction>("direction");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("upstream") << Traffic::Upstream << QStringLiteral("Upstream");
        QTest::newRow("downstream") << Traffic::Downstream << QStringLiteral("Downstream");
        QTest::newRow("loopback upstream") << Traffic::LoopbackUpstream << QStringLiteral("Downstream");
        QTest::newRow("loopback downstream") << Traffic::LoopbackDownstream << QStringLiteral("Downstream");
    }

    // Loopback directions read the values under the downstream names, with the
    // survey side's jitter.
    void udpData()
    {
        QFETCH(Traffic::Direction, direction);
        QFETCH(QString, prefix);
        auto traffic = task<UdpTraffic>(direction);
        // 200 frames at a rate of 50 give 4, well above the duration of 1 set in task().
        traffic->setRate(50);
        traffic->setNumFrames(200);
        const TrafficCycle cycle = TrafficCycle::run(*traffic, 2);
        QCOMPARE(cycle.measuring, Command::Complete);
        QCOMPARE(metrics(cycle.values), QStringList({prefix + " Data Forwarding Rate", prefix + " Data Packet Loss",
                                                     prefix + " Data Jitter"}));
        checkCommon(cycle, 2);
        // The stationary agent is the source for both downstream kinds. For loopback this pairs
        // the source with the far end of the outward leg, not with the stream that comes back.
        const bool stationarySends = direction == Traffic::Downstream || direction == Traffic::LoopbackDownstream;
        const AmbStat &sender = stationarySends ? cycle.stationary : cycle.survey;
        const AmbStat &receiver = stationarySends ? cycle.survey : cycle.stationary;
        QVERIFY(sender.txDataPkts() > 0);
        QVERIFY(receiver.rxDataPkts() > 0);
        // Each packet counts 276 + 56 = 332 bytes: 100 packets received over 2 seconds of sending
        // give 332 * 100 * 8 / 2 = 132800 bit/s.
        checkValue(cycle.values.at(0), prefix + " Data Forwarding Rate", Quantity::BitsPerSecond,
                   double(276 + 56) * double(receiver.rxDataPkts()) * 8 / double(elapsed(sender)) * 1e9);
        // Sent packets go in first, received packets second; the order decides what counts as the
        // whole.
        checkValue(cycle.values.at(1), prefix + " Data Packet Loss", Quantity::Percent,
                   lossPercent(sender.txDataPkts(), receiver.rxDataPkts()));
        // Not simply the receiver: loopback upstream is received by the stationary side, yet its
        // jitter is read from the survey side. Only plain upstream uses the stationary one. The
        // raw value is in microseconds, so 2500 becomes 0.0025 seconds.
        const AmbStat &jitterSide = direction == Traffic::Upstream ? cycle.stationary : cycle.survey;
        checkValue(cycle.values.at(2), prefix + " Data Jitter", Quantity::Seconds, double(jitterSide.jitter()) / 1e6);
    }

    // The codec is an input to the score calculation as well as to the task, so each row checks
    // its own expected MOS.
    void voice_data()
    {
        QTest::addColumn<VoiceTraffic::Codec>("codec");
        QTest::newRow("G711") << VoiceTraffic::G711;
        QTest::newRow("G729") << VoiceTraffic::G729;
        QTest::newRow("G723") << VoiceTraffic::G723;
    }

    // The stationary agent sources the stream and gets it back from the survey agent.
    void voice()
    {
        QFETCH(VoiceTraffic::Codec, codec);
        auto traffic = task<VoiceTraffic>(Traffic::LoopbackDownstream);
        traffic->setCodec(codec);
        // Overrides the duration of 1 from task(), giving the voice stream more packets to score.
        traffic->setDuration(5);
        const TrafficCycle cycle = TrafficCycle::run(*traffic, 4);
        QCOMPARE(cycle.measuring, Command::Complete);
        QCOMPARE(metrics(cycle.values),
                 QStringList({"Downstream Voice MOS", "Downstream Voice Packet Loss", "Upstream Voice MOS",
                              "Upstream Voice Packet Loss"}));
        checkCommon(cycle, 4);
        const AmbStat &s = cycle.survey;
        const AmbStat &t = cycle.stationary;
        QVERIFY(t.txDataPkts() > 0);
        QVERIFY(t.latencyCount() > 0);
        // Copies the five loss counters of one side into a LossRuns; the array counts from 0, so
        // run[0] holds the rx1 counter.
        auto runs = [](const AmbStat &a) {
            LossRuns r;
            r.run[0] = a.rx1PacketLossNumber();
            r.run[1] = a.rx2PacketLossNumber();
            r.run[2] = a.rx3PacketLossNumber();
            r.run[3] = a.rx4PacketLossNumber();
            r.run[4] = a.rx5PacketLossNumber();
            return r;
        };
        // Mixes the two sides on purpose: packets received and loss runs come from the survey
        // agent, where the downstream leg ends, while latency and jitter come from the stationary
        // agent, which gets its own stream back.
        const double downMos =
            mosFromRFactor(rFactor(codec, s.rxDataPkts(), t.latencySum(), t.latencyCount(), t.jitter(), runs(s)));
        checkValue(cycle.values.at(0), "Downstream Voice MOS", Quantity::None, downMos);
        checkValue(cycle.values.at(1), "Downstream Voice Packet Loss", Quantity::Percent,
                   lossPercent(t.txDataPkts(), s.rxDataPkts()));
        // The source was stopped before the loop: all it sent came back, nothing is
        // counted lost that was still on its way.
        QCOMPARE(s.rxDataPkts(), t.txDataPkts());
        const Measurement &upMos = cycle.values.at(2);
        // If the survey side counts no packets sent, there is no base for an upstream score or
        // loss. Both entries are then still present but marked as missing, so the list keeps its
        // four metrics.
        if (s.txDataPkts() == 0) {
            QVERIFY(upMos.isMissing());
            QVERIFY(cycle.values.at(3).isMissing());
        } else {
            // For the way back all inputs come from the stationary agent, which is where this leg
            // ends.
            checkValue(upMos, "Upstream Voice MOS", Quantity::None,
                       mosFromRFactor(rFactor(codec, t.rxDataPkts(), t.latencySum(), t.latencyCount(), t.jitter(),
                                              runs(t))));
            checkValue(cycle.values.at(3), "Upstream Voice Packet Loss", Quantity::Percent,
                       lossPercent(s.txDataPkts(), t.rxDataPkts()));
        }
        // A loopback on one host has next to no delay: a score near 1 would mean
        // microseconds taken for milliseconds.
        QVERIFY2(downMos > 2.5, qPrintable(QString::number(downMos)));
    }

    void video()
    {
        auto traffic = task<VideoTraffic>(Traffic::Downstream);
        const TrafficCycle cycle = TrafficCycle::run(*traffic, 5);
        QCOMPARE(cycle.measuring, Command::Complete);
        QCOMPARE(metrics(cycle.values), QStringList({"Video Delay Factor", "Video Media Loss Rate",
                                                     "Video Packet Loss", "Video Jitter"}));
        checkCommon(cycle, 5);
        const AmbStat &s = cycle.survey;
        const AmbStat &t = cycle.stationary;
        QVERIFY(t.txDataPkts() > 0);
        QVERIFY(s.rxDataPkts() > 0);
        // The counter is in milliseconds and the measurement in seconds, so 40 becomes 0.04.
        checkValue(cycle.values.at(0), "Video Delay Factor", Quantity::Seconds, double(s.delayFactor()) / 1000);
        // Lost packets per second of sending time: 1000 sent and 990 received over 2 seconds give
        // 10 / 2 = 5. If more were received than sent the rate is 0; the comparison comes first
        // because the subtraction is done on the raw counters, before the conversion to double.
        const double mediaLoss = t.txDataPkts() >= s.rxDataPkts()
                                     ? double(t.txDataPkts() - s.rxDataPkts()) / (double(elapsed(t)) / 1e9)
                                     : 0.0;
        checkValue(cycle.values.at(1), "Video Media Loss Rate", Quantity::PacketsPerSecond, mediaLoss);
        checkValue(cycle.values.at(2), "Video Packet Loss", Quantity::Percent,
                   lossPercent(t.txDataPkts(), s.rxDataPkts()));
        // Microseconds to seconds, read from the survey side, which receives the downstream video.
        checkValue(cycle.values.at(3), "Video Jitter", Quantity::Seconds, double(s.jitter()) / 1e6);
    }
};

QTEST_GUILESS_MAIN(TestTraffic)
#include "tst_traffic.moc"
