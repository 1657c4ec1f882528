#pragma once

#include <QtGlobal>

class AmbStat;

// The arithmetic of the traffic metrics on the agents' statistics records. The
// agent gives time stamps in nanoseconds and latency and jitter in microseconds.
namespace TrafficMetrics {

// The sending side's time on air in ns: from its first send to the later of its last
// send and its flow stop; 0 when the stamps run backwards.
quint64 elapsed(const AmbStat &sender);

// Bits per second of `bytes` delivered over `elapsedNs`; 0 for no time.
double bitRate(double bytes, quint64 elapsedNs);

// Percentage of sent packets not received; 0 when nothing was sent or more arrived.
double lossPercent(quint64 tx, quint64 rx);

// Loss runs of one to five packets, as the receiving agent counts them.
struct LossRuns {
    quint64 run[5] = {0, 0, 0, 0, 0};
};

// The E-model's transmission rating of one voice stream. Codec 0 G.711, 1 G.729,
// 2 G.723, any other value no codec terms. `latencySumUs` and `latencyCount` are the
// round-trip samples of the source, `jitterUs` its jitter.
double rFactor(int codec, quint64 rx, quint64 latencySumUs, quint64 latencyCount, quint64 jitterUs,
               const LossRuns &losses);

// The mean opinion score of a rating: 1 below 6.5, 4.5 above 100.
double mosFromRFactor(double r);

} // namespace TrafficMetrics
