/*
 * Turns packet counts, time stamps and delay sums into bit rate, loss percentage and a voice
 * quality score. Every result depends on the arguments alone, so callers chain the functions:
 * elapsed() feeds bitRate(), and rFactor() feeds mosFromRFactor(). Divisors that can be zero are
 * tested first, so an empty record gives 0.
 */
#include "trafficmetrics.h"

#include "agentproto/ambstat.h"

#include <QtMath>

namespace TrafficMetrics {

quint64 elapsed(const AmbStat &sender)
{
    const quint64 end = qMax(sender.txEndTstamp(), sender.txFlowStopTstamp());
    // The stamps are unsigned, so without the comparison an end before the start would wrap to a
    // huge time.
    return end > sender.txStartTstamp() ? end - sender.txStartTstamp() : 0;
}

double bitRate(double bytes, quint64 elapsedNs)
{
    if (elapsedNs == 0)
        return 0;
    // 1,250,000 bytes in 1e9 ns give 10,000,000 bits per second.
    return bytes * 8 / double(elapsedNs) * 1e9;
}

double lossPercent(quint64 tx, quint64 rx)
{
    // More received than sent would wrap the unsigned difference below.
    if (tx == 0 || tx < rx)
        return 0;
    return double(tx - rx) * 100 / double(tx);
}

namespace {

struct CodecRow {
    int packetsPerSecond;
    double codecDelay;
    double packetInterval;
    double equipmentImpairment;
    double baseImpairment;
};

CodecRow codecRow(int codec)
{
    switch (codec) {
    case 0:
        return {50, 25, 20, 0, 7.4962};
    case 1:
        return {50, 36.25, 20, 11, 0.4402};
    case 2:
        return {33, 65, 30, 19, 0.4402};
    default:
        return {50, 0, 0, 0, 0};
    }
}

// Talker echo, listener echo and absolute delay of G.107 with its default values;
// delays in ms.
double delayImpairment(double ta, double tr)
{
    const double terv = 65 + 6 * qExp(-0.3 * ta * ta) - 40 * std::log10((1 + ta / 10) / (1 + ta / 150));
    const double re = 80 + 2.5 * (terv - 14);
    const double h = (94.77 - re) / 2;
    const double idte = (h + qSqrt(h * h + 100) - 1) * (1 - qExp(-ta));
    const double x = (94.77 - 1228.5 * qPow(1 + tr, -0.25)) / 2;
    const double idle = x + qSqrt(x * x + 169);
    double idd = 0;
    // The term joins smoothly: at ta = 100, y is 0 and the bracket is 1 - 3 + 2 = 0.
    if (ta >= 100) {
        const double y = std::log10(ta / 100) / std::log10(2.0);
        idd = 25 * (qPow(1 + qPow(y, 6), 1.0 / 6) - 3 * qPow(1 + qPow(y / 3, 6), 1.0 / 6) + 2);
    }
    return idte + idle + idd;
}

} // namespace

double rFactor(int codec, quint64 rx, quint64 latencySumUs, quint64 latencyCount, quint64 jitterUs,
               const LossRuns &losses)
{
    // Without round-trip samples the rating is 0, which mosFromRFactor() turns into the lowest
    // score, 1.
    if (latencyCount == 0)
        return 0;
    const CodecRow row = codecRow(codec);
    // The packets of five seconds: 250 at 50 per second.
    const quint64 expected = quint64(5 * row.packetsPerSecond);
    // The mean round trip, halved: the one-way network delay.
    const double networkDelay = double(latencySumUs / latencyCount) / 1e3 * 0.5;
    const double jitterBuffer = 0.9 * double(jitterUs) / 1e3;
    // For codec 0, a mean round trip of 20,000 µs and a jitter of 1000 µs, ta = 25 + 20 + 0.9 + 10
    // = 55.9 ms and tr, with the network delay twice, 65.9 ms.
    const double ta = row.codecDelay + row.packetInterval + jitterBuffer + networkDelay;
    const double tr = row.codecDelay + row.packetInterval + jitterBuffer + 2 * networkDelay;

    quint64 runs[5];
    for (int i = 0; i < 5; ++i)
        runs[i] = losses.run[i];
    const quint64 accounted = rx + runs[0] + 2 * runs[1] + 3 * runs[2] + 4 * runs[3] + 5 * runs[4];
    if (accounted == 0)
        return 0;
    quint64 denominator = accounted;
    // With 250 expected, 240 received and two single losses, accounted is 242. The 8 others add 8
    // / 5 = 1 run of five, and the remaining 3 count only in the denominator.
    if (expected > accounted) {
        // Packets neither received nor reported lost count as whole runs of five.
        runs[4] += (expected - accounted) / 5;
        denominator = expected;
    }
    const double lossImpairment = (13.0 * double(runs[0]) + 38.0 * 2 * double(runs[1]) + 57.0 * 3 * double(runs[2])
                                   + 66.0 * 4 * double(runs[3]) + 78.0 * 5 * double(runs[4]))
                                  / double(denominator);
    return 94.77 - row.baseImpairment - delayImpairment(ta, tr) - lossImpairment - row.equipmentImpairment;
}

double mosFromRFactor(double r)
{
    // The cubic dips slightly below 1 for small ratings, hence this floor; at 100 it reaches
    // exactly 4.5, the upper limit.
    if (r < 6.5)
        return 1;
    if (r > 100)
        return 4.5;
    return 1 - 0.007 * r + 0.00112 * r * r - 0.000007 * r * r * r;
}

} // namespace TrafficMetrics
