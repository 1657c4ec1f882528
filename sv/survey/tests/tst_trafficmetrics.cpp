/*
 * Checks the calculations of the traffic kinds on hand-written statistics, with no agent and no
 * network. A row of kinds_data() gives the counters of both ends; kinds() chooses the traffic
 * class by name and run() computes on those counters and collects the emitted measurements.
 * Values, metric names and the reasons in error notices are then compared with the row. The
 * remaining tests check the units and call the functions for the E-model, timing and loss
 * directly. Error texts come through the installed router into m_errors, which is cleared before
 * each row.
 */
#include "httptraffic.h"
#include "tcpspeedtraffic.h"
#include "trafficmetrics.h"
#include "udpspeedtraffic.h"
#include "udptraffic.h"
#include "videotraffic.h"
#include "voicetraffic.h"

#include "base/notice.h"

#include <QtTest>

#include <cmath>
#include <memory>

// Test data columns are carried in QVariant, so the types used in them have to be declared to the
// meta-type system.
Q_DECLARE_METATYPE(Traffic::Direction)

using namespace TrafficMetrics;

// A kind computing on fixed statistics records instead of its flows' answers.
template <typename Kind>
class Fixed : public Kind
{
public:
    // The survey side's record; t is the stationary side's. The overrides below return them in
    // place of what the flows would report, so the real calculation runs on known input.
    AmbStat s;
    AmbStat t;
    AmbStat surveyStats() const override { return s; }
    AmbStat stationaryStats() const override { return t; }
    // Makes the calculation callable from the test. The this-> is required because the base class
    // depends on the template parameter and its members are not found by plain name lookup.
    void compute(bool missing) { this->calculateMeasurement(missing); }
};

// Counter names and values, applied in order (a later one wins).
using Counters = QList<QPair<QString, quint64>>;
Q_DECLARE_METATYPE(Counters)

static AmbStat record(const Counters &counters)
{
    // Counters that are not listed keep their default, and the rows rely on that being zero.
    AmbStat stat;
    for (const auto &counter : counters)
        stat.setProperty(counter.first.toLatin1().constData(), QVariant::fromValue(counter.second));
    return stat;
}

// Marks a value expected to be missing. NaN is unequal to itself, so it has to be recognised with
// std::isnan and not by comparison.
static const double Missing = std::nan("");

// The arithmetic of every traffic metric on fixed statistics records: which side is
// sender and receiver for each direction, the units of the agent (ns stamps, µs
// latency and jitter, ms delay factor), zero counts and the E-model's examples.
class TestTrafficMetrics : public QObject
{
    Q_OBJECT

private:
    // Declared before the router built on it, so that it is destroyed after it.
    Notifications m_notifications;
    std::unique_ptr<NoticeRouter> m_router;
    QStringList m_errors;

    template <typename Kind>
    QList<Measurement> run(Traffic::Direction direction, const Counters &s, const Counters &t, bool missing,
                           int codec)
    {
        Fixed<Kind> kind;
        kind.setDirection(direction);
        // Only the voice kind takes a codec here. With if constexpr the call is discarded for the
        // other kinds, whose instantiation would otherwise need a setCodec() too.
        if constexpr (std::is_same_v<Kind, VoiceTraffic>)
            kind.setCodec(VoiceTraffic::Codec(codec));
        kind.s = record(s);
        kind.t = record(t);
        // The values arrive during compute(), through a direct call of the lambda, so the list is
        // complete when compute() returns.
        QList<Measurement> values;
        connect(&kind, &Traffic::addMeasurement, this, [&](const Measurement &m) { values << m; });
        kind.compute(missing);
        // A second computation in the same execution adds nothing.
        kind.compute(false);
        return values;
    }

private slots:
    void initTestCase()
    {
        m_router = std::make_unique<NoticeRouter>(&m_notifications);
        m_router->install();
        connect(&m_notifications, &Notifications::notify, this, [this](const Notice &n) {
            if (n.types().testFlag(Notice::Error))
                m_errors << n.message();
        });
    }

    // QtTest calls this before each data row too, so the reasons checked in kinds() belong to one
    // row.
    void init()
    {
        m_errors.clear();
    }

    // In a row, s is the survey side's record and t the stationary side's. The codec matters to
    // voice alone. A NaN in values means missing, and reasons lists the endings of the expected
    // error notices in order.
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Traffic::Direction>("direction");
        QTest::addColumn<Counters>("s");
        QTest::addColumn<Counters>("t");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<int>("codec");
        QTest::addColumn<QStringList>("metrics");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("reasons");

        // Stamps are in nanoseconds: 3000000000 - 1000000000 is 2 seconds of sending.
        const Counters sent2s{{"txStartTstamp", 1000000000}, {"txEndTstamp", 3000000000}};
        // The flow stop comes after the last send: the time runs to the stop.
        const Counters stoppedLate{{"txStartTstamp", 1000000000}, {"txEndTstamp", 2000000000},
                                   {"txFlowStopTstamp", 3000000000}};
        // The additions come last and record() applies counters in order, so they override an
        // equal name in the base.
        auto with = [](const Counters &base, const Counters &more) { return base + more; };

        // 1250000 bytes * 8 / 2 s = 5e6 bit/s. Had the time ended at the last send, it would be 1
        // s and the result 1e7.
        QTest::newRow("http downstream") << "http" << Traffic::Downstream << Counters{{"rxDataBytes", 1250000}}
                                         << stoppedLate << false << 0 << QStringList{"Downstream Data Goodput"}
                                         << QList<double>{5e6} << QStringList();
        // Upstream, so the time comes from the survey side and the bytes from the stationary side:
        // 2500000 * 8 / 2 = 1e7.
        QTest::newRow("tcp speed upstream")
            << "tcp" << Traffic::Upstream << sent2s << Counters{{"rxDataBytes", 2500000}} << false << 0
            << QStringList{"Upstream TCP Speed Test Goodput"} << QList<double>{1e7} << QStringList();
        // Nothing received makes the goodput missing and raises a notice, although the sending
        // time is valid.
        QTest::newRow("tcp nothing received")
            << "tcp" << Traffic::Downstream << Counters{} << sent2s << false << 0
            << QStringList{"Downstream TCP Speed Test Goodput"} << QList<double>{Missing}
            << QStringList{"Rx frame count is 0"};
        // The sender has no stamps, so the elapsed time is 0. The result is then a real value of 0
        // without a notice, not a missing one and not a division by zero.
        QTest::newRow("http no send time") << "http" << Traffic::Upstream << Counters{}
                                           << Counters{{"rxDataBytes", 100}} << false << 0
                                           << QStringList{"Upstream Data Goodput"} << QList<double>{0}
                                           << QStringList();
        // Packets are turned into bits with 1460 bytes each: 1000 * 1460 * 8 / 2 s = 5840000
        // bit/s.
        QTest::newRow("udp speed downstream")
            << "udpspeed" << Traffic::Downstream << Counters{{"rxDataPkts", 1000}}
            << with(sent2s, {{"txDataPkts", 1000}}) << false << 0
            << QStringList{"Downstream UDP Speed Test Forwarding Rate"} << QList<double>{1460.0 * 1000 * 8 / 2}
            << QStringList();
        // A sent count of zero makes the value missing even though the receiver counted 5 packets.
        QTest::newRow("udp speed nothing sent")
            << "udpspeed" << Traffic::Upstream << Counters{} << Counters{{"rxDataPkts", 5}} << false << 0
            << QStringList{"Upstream UDP Speed Test Forwarding Rate"} << QList<double>{Missing}
            << QStringList{"Tx frame count is 0"};
        // With 332 bytes a packet, 90 * 332 * 8 / 2 = 119520 bit/s, and the loss is 10 of 100.
        // Jitter is the receiver's 2500 µs, that is 0.0025 s; the sender's 999 is there to expose
        // a mix-up of the two sides.
        QTest::newRow("data upstream")
            << "data" << Traffic::Upstream << with(sent2s, {{"txDataPkts", 100}, {"jitter", 999}})
            << Counters{{"rxDataPkts", 90}, {"jitter", 2500}} << false << 0
            << QStringList{"Upstream Data Forwarding Rate", "Upstream Data Packet Loss", "Upstream Data Jitter"}
            << QList<double>{332.0 * 90 * 8 / 2, 10, 0.0025} << QStringList();
        // The metrics carry the downstream names although the survey side sends. Packets are
        // counted from the stationary record, but the jitter is the survey side's 1500 µs and not
        // the 2500 of the other record.
        QTest::newRow("data loopback upstream")
            << "data" << Traffic::LoopbackUpstream << with(sent2s, {{"txDataPkts", 100}, {"jitter", 1500}})
            << Counters{{"rxDataPkts", 100}, {"jitter", 2500}} << false << 0
            << QStringList{"Downstream Data Forwarding Rate", "Downstream Data Packet Loss",
                           "Downstream Data Jitter"}
            << QList<double>{332.0 * 100 * 8 / 2, 0, 0.0015} << QStringList();
        // The loss stays at 0 instead of going to -20 percent, while the rate still counts all 120
        // packets: 120 * 332 * 8 / 2 = 159360.
        QTest::newRow("data more received than sent")
            << "data" << Traffic::Downstream << Counters{{"rxDataPkts", 120}}
            << with(sent2s, {{"txDataPkts", 100}}) << false << 0
            << QStringList{"Downstream Data Forwarding Rate", "Downstream Data Packet Loss",
                           "Downstream Data Jitter"}
            << QList<double>{332.0 * 120 * 8 / 2, 0, 0} << QStringList();
        // Three values are missing but one notice is expected, since the reason is common to them.
        QTest::newRow("data nothing sent")
            << "data" << Traffic::Downstream << Counters{{"rxDataPkts", 3}} << Counters{} << false << 0
            << QStringList{"Downstream Data Forwarding Rate", "Downstream Data Packet Loss",
                           "Downstream Data Jitter"}
            << QList<double>{Missing, Missing, Missing} << QStringList{"Tx frame count is 0"};
        // The counters would give good results, but the missing flag takes precedence. No reason
        // is raised here, because the counts are not at fault.
        QTest::newRow("data failed flow")
            << "data" << Traffic::Upstream << with(sent2s, {{"txDataPkts", 100}}) << Counters{{"rxDataPkts", 90}}
            << true << 0
            << QStringList{"Upstream Data Forwarding Rate", "Upstream Data Packet Loss", "Upstream Data Jitter"}
            << QList<double>{Missing, Missing, Missing} << QStringList();
        // 20 packets of 900 are lost in 5 s: a media loss rate of 4 a second and a packet loss of
        // 2.22 percent. The delay factor of 40 ms becomes 0.04 s and the jitter of 3000 µs becomes
        // 0.003 s.
        QTest::newRow("video")
            << "video" << Traffic::Downstream << Counters{{"rxDataPkts", 880}, {"delayFactor", 40}, {"jitter", 3000}}
            << Counters{{"txDataPkts", 900}, {"txStartTstamp", 1000000000}, {"txEndTstamp", 6000000000}} << false
            << 0 << QStringList{"Video Delay Factor", "Video Media Loss Rate", "Video Packet Loss", "Video Jitter"}
            << QList<double>{0.04, 4, 20.0 * 100 / 900, 0.003} << QStringList();
        // Five surplus packets give zero loss in both the rate and the percentage, not negative
        // numbers.
        QTest::newRow("video more received than sent")
            << "video" << Traffic::Upstream << Counters{{"rxDataPkts", 905}}
            << with(sent2s, {{"txDataPkts", 900}}) << false << 0
            << QStringList{"Video Delay Factor", "Video Media Loss Rate", "Video Packet Loss", "Video Jitter"}
            << QList<double>{0, 0, 0, 0} << QStringList();
        QTest::newRow("video nothing sent")
            << "video" << Traffic::Downstream << Counters{{"rxDataPkts", 5}} << Counters{} << false << 0
            << QStringList{"Video Delay Factor", "Video Media Loss Rate", "Video Packet Loss", "Video Jitter"}
            << QList<double>{Missing, Missing, Missing, Missing} << QStringList{"Tx frame count is 0"};

        // Voice reports both ways whatever the direction, so the rows below expect these four even
        // when one way carries nothing.
        const QStringList voice{"Downstream Voice MOS", "Downstream Voice Packet Loss", "Upstream Voice MOS",
                                "Upstream Voice Packet Loss"};
        // A mean round trip of 20 ms (µs from the agent), no jitter, no loss: R 85.650.
        const Counters roundTrip{{"txDataPkts", 250}, {"rxDataPkts", 250}, {"latencySum", 250 * 20000},
                                 {"latencyCount", 250}};
        // The survey record has no latency at all, yet both scores are 4.218: the round trip
        // measured by the stationary side serves both directions.
        QTest::newRow("voice G711 clean") << "voice" << Traffic::LoopbackDownstream
                                          << Counters{{"txDataPkts", 250}, {"rxDataPkts", 250}} << roundTrip
                                          << false << 0 << voice << QList<double>{4.218, 0, 4.218, 0}
                                          << QStringList();
        // 50 packets neither received nor reported lost count as ten runs of five: R 70.050.
        QTest::newRow("voice G711 shortfall")
            << "voice" << Traffic::LoopbackDownstream << Counters{{"txDataPkts", 250}, {"rxDataPkts", 200}}
            << with(roundTrip, {{"rxDataPkts", 200}}) << false << 0 << voice
            << QList<double>{3.599, 20, 3.599, 20} << QStringList();
        // With a latency count of 0 there is no mean to form, so the sum of 12345 is not used and
        // the score falls to its floor of 1. The loss is still a valid 0. The upstream half sent
        // nothing, so its two values are missing, with one notice.
        QTest::newRow("voice without latency samples")
            << "voice" << Traffic::Downstream << Counters{{"rxDataPkts", 250}}
            << Counters{{"txDataPkts", 250}, {"latencySum", 12345}} << false << 0 << voice
            << QList<double>{1, 0, Missing, Missing} << QStringList{"Tx frame count is 0"};
        // The two directions are judged separately, hence the same reason twice.
        QTest::newRow("voice nothing sent either way")
            << "voice" << Traffic::LoopbackDownstream << Counters{} << Counters{} << false << 1 << voice
            << QList<double>{Missing, Missing, Missing, Missing}
            << QStringList{"Tx frame count is 0", "Tx frame count is 0"};
    }

    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(Traffic::Direction, direction);
        QFETCH(Counters, s);
        QFETCH(Counters, t);
        QFETCH(bool, missing);
        QFETCH(int, codec);
        QFETCH(QStringList, metrics);
        QFETCH(QList<double>, values);
        QFETCH(QStringList, reasons);
        QList<Measurement> out;
        if (kind == "http")
            out = run<HttpTraffic>(direction, s, t, missing, codec);
        else if (kind == "tcp")
            out = run<TcpSpeedTraffic>(direction, s, t, missing, codec);
        else if (kind == "udpspeed")
            out = run<UdpSpeedTraffic>(direction, s, t, missing, codec);
        else if (kind == "data")
            out = run<UdpTraffic>(direction, s, t, missing, codec);
        else if (kind == "video")
            out = run<VideoTraffic>(direction, s, t, missing, codec);
        else
            out = run<VoiceTraffic>(direction, s, t, missing, codec);
        // Checked before the loop, which uses the same index for the measurements, names and
        // expected values. It also catches values from the second compute() in run(), which would
        // double the count.
        QCOMPARE(out.size(), metrics.size());
        for (int i = 0; i < out.size(); ++i) {
            const Measurement &m = out.at(i);
            QCOMPARE(m.metric(), metrics.at(i));
            QCOMPARE(m.primaryClient(), QStringLiteral("survey client"));
            QCOMPARE(m.secondaryClient(), QStringLiteral("stationary client"));
            if (std::isnan(values.at(i))) {
                QVERIFY2(m.isMissing(), qPrintable(m.metric()));
                continue;
            }
            QVERIFY2(m.isValue(), qPrintable(m.metric()));
            // Expected MOS values are written to three decimals, hence 0.0005. The unit tells them
            // from voice packet loss, which is in percent. Other values get a relative tolerance
            // of 1e-9, with 1e-9 as the smallest allowed difference when the expected value is
            // below 1.
            const double tolerance = kind == "voice" && m.units() == Quantity::None ? 0.0005 : 1e-9 * qMax(1.0, values.at(i));
            QVERIFY2(qAbs(m.value() - values.at(i)) <= tolerance,
                     qPrintable(QStringLiteral("%1: %2 != %3").arg(m.metric()).arg(m.value(), 0, 'g', 12).arg(values.at(i))));
        }
        // Compared even when no reason is expected, so an unforeseen error notice fails the row.
        QCOMPARE(m_errors.size(), reasons.size());
        for (int i = 0; i < reasons.size(); ++i)
            QVERIFY2(m_errors.at(i).endsWith(": " + reasons.at(i)), qPrintable(m_errors.at(i)));
    }

    void units()
    {
        Fixed<VoiceTraffic> voice;
        voice.compute(true);
        Fixed<HttpTraffic> http;
        QList<Quantity::Units> seen;
        connect(&http, &Traffic::addMeasurement, this, [&](const Measurement &m) { seen << m.units(); });
        connect(&voice, &Traffic::addMeasurement, this, [&](const Measurement &m) { seen << m.units(); });
        // Measurements that are missing still carry their unit, so no statistics have to be filled
        // in.
        http.compute(true);
        Fixed<VoiceTraffic> voice2;
        connect(&voice2, &Traffic::addMeasurement, this, [&](const Measurement &m) { seen << m.units(); });
        voice2.compute(true);
        Fixed<VideoTraffic> video;
        connect(&video, &Traffic::addMeasurement, this, [&](const Measurement &m) { seen << m.units(); });
        video.compute(true);
        // In order: one value from HTTP, four from voice and four from video. Both MOS values and
        // none of the others have no unit.
        QCOMPARE(seen, (QList<Quantity::Units>{Quantity::BitsPerSecond, Quantity::None, Quantity::Percent,
                                               Quantity::None, Quantity::Percent, Quantity::Seconds,
                                               Quantity::PacketsPerSecond, Quantity::Percent, Quantity::Seconds}));
    }

    // Entry i of runs is the number of loss runs of i + 1 packets. A negative r asks for a range
    // check in place of an exact one, and a negative mos for no check of the score.
    void eModel_data()
    {
        QTest::addColumn<int>("codec");
        QTest::addColumn<quint64>("rx");
        QTest::addColumn<quint64>("latencySumUs");
        QTest::addColumn<quint64>("latencyCount");
        QTest::addColumn<quint64>("jitterUs");
        QTest::addColumn<QList<quint64>>("runs");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("mos");
        // The mean is sum / count: 250 * 20000 / 250 = 20000 µs, a round trip of 20 ms.
        QTest::newRow("G711 20 ms round trip") << 0 << quint64(250) << quint64(250 * 20000) << quint64(250)
                                               << quint64(0) << QList<quint64>{0, 0, 0, 0, 0} << 85.650 << 4.218;
        // The mean latency is unchanged, so the drop from 85.650 to 70.050, 15.6 points, comes
        // from the 50 packets short of 250 alone.
        QTest::newRow("G711 50 packets short") << 0 << quint64(200) << quint64(200 * 20000) << quint64(200)
                                               << quint64(0) << QList<quint64>{0, 0, 0, 0, 0} << 70.050 << 3.599;
        // A count of zero would otherwise be a divisor, so the rating is defined as 0, which maps
        // to the lowest score.
        QTest::newRow("no latency samples") << 0 << quint64(250) << quint64(0) << quint64(0) << quint64(0)
                                            << QList<quint64>{0, 0, 0, 0, 0} << 0.0 << 1.0;
        // Nothing received and no runs reported leave no packets to relate losses to. A latency
        // count of 1 is given so that the missing latency of the row above cannot be the cause of
        // the 0.
        QTest::newRow("nothing accounted for") << 0 << quint64(0) << quint64(1000) << quint64(1) << quint64(0)
                                               << QList<quint64>{0, 0, 0, 0, 0} << 0.0 << 1.0;
        // Reported runs fill the expected count: no shortfall, the runs alone impair.
        // Il = (13 + 38*2*2) / 250 + ... with 245 received: N = 245 + 1 + 4 = 250.
        QTest::newRow("reported loss runs") << 0 << quint64(245) << quint64(245 * 20000) << quint64(245)
                                            << quint64(0) << QList<quint64>{1, 2, 0, 0, 0}
                                            << 85.650 - (13.0 + 38.0 * 4) / 250 << -1.0;
        // A shortfall that is no whole run of five leaves the rest out.
        QTest::newRow("shortfall of three") << 0 << quint64(247) << quint64(247 * 20000) << quint64(247)
                                            << quint64(0) << QList<quint64>{0, 0, 0, 0, 0} << 85.650 << 4.218;
        // The jitter buffer adds 0.9 times the jitter to the delay: 10 ms of jitter
        // makes the mouth-to-ear delay 64 ms.
        QTest::newRow("G729 with jitter") << 1 << quint64(250) << quint64(250 * 20000) << quint64(250)
                                          << quint64(10000) << QList<quint64>{0, 0, 0, 0, 0} << -1.0 << -1.0;
    }

    void eModel()
    {
        QFETCH(int, codec);
        QFETCH(quint64, rx);
        QFETCH(quint64, latencySumUs);
        QFETCH(quint64, latencyCount);
        QFETCH(quint64, jitterUs);
        QFETCH(QList<quint64>, runs);
        QFETCH(double, r);
        QFETCH(double, mos);
        LossRuns losses;
        for (int i = 0; i < 5; ++i)
            losses.run[i] = runs.at(i);
        const double rating = rFactor(codec, rx, latencySumUs, latencyCount, jitterUs, losses);
        // Without an exact figure the rating has to lie between 0 and 94.77 - 0.4402 - 11 =
        // 83.3298, so the G729 row must come out below the 85.650 of G711 without jitter.
        if (r >= 0)
            QVERIFY2(qAbs(rating - r) < 0.0005, qPrintable(QString::number(rating, 'f', 6)));
        else
            QVERIFY(rating > 0 && rating < 94.77 - 0.4402 - 11);
        // The score is formed from the computed rating and not from the rounded r of the row, so
        // the two functions are checked together.
        if (mos >= 0)
            QVERIFY2(qAbs(mosFromRFactor(rating) - mos) < 0.0005, qPrintable(QString::number(mosFromRFactor(rating), 'f', 6)));
    }

    void mosBounds()
    {
        // Below 6.5 the score is held at 1; from 6.5 on, the cubic applies.
        QCOMPARE(mosFromRFactor(0), 1.0);
        QCOMPARE(mosFromRFactor(6.49), 1.0);
        QCOMPARE(mosFromRFactor(6.5), 1 - 0.007 * 6.5 + 0.00112 * 6.5 * 6.5 - 0.000007 * 6.5 * 6.5 * 6.5);
        // At 6.5 the cubic gives about 0.9999, a little under the floor used below that point, so
        // the score is not limited to 1 there.
        QVERIFY(mosFromRFactor(6.5) < 1);
        // 1 - 0.7 + 11.2 - 7 = 4.5, compared with a small tolerance because of rounding.
        QVERIFY(qAbs(mosFromRFactor(100) - 4.5) < 1e-12);
        // Ratings above 100 are held at 4.5. The cubic falls again there and would give about 4.19
        // for 120.
        QCOMPARE(mosFromRFactor(120), 4.5);
    }

    void timingAndLoss()
    {
        // The time runs to the later of the last send and the flow stop. With a start of 5, a stop
        // of 50 is ignored in favour of the end at 100, giving 95, while a stop of 200 gives 195.
        AmbStat sender;
        sender.setTxStartTstamp(5);
        sender.setTxEndTstamp(100);
        sender.setTxFlowStopTstamp(50);
        QCOMPARE(elapsed(sender), quint64(95));
        sender.setTxFlowStopTstamp(200);
        QCOMPARE(elapsed(sender), quint64(195));
        // A start after both other stamps gives 0. The stamps are unsigned, so a plain subtraction
        // would wrap to a huge time.
        sender.setTxStartTstamp(500);
        QCOMPARE(elapsed(sender), quint64(0));
        // The arguments are sent and received. Nothing sent gives 0 without a division, and 11
        // received of 10 is held at 0; 8 sent and 6 received lose 2 of 8, or 25 percent.
        QCOMPARE(lossPercent(0, 0), 0.0);
        QCOMPARE(lossPercent(10, 11), 0.0);
        QCOMPARE(lossPercent(8, 6), 25.0);
        // Takes bytes and nanoseconds. A time of zero gives a rate of 0, and 1000 bytes in one
        // second give 8000 bit/s.
        QCOMPARE(bitRate(1000, 0), 0.0);
        QCOMPARE(bitRate(1000, 1000000000), 8000.0);
    }
};

// Uses a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTrafficMetrics)
#include "tst_trafficmetrics.moc"
