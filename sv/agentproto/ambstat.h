/*
 * Holds one flow's statistics as a value that Qt's property and meta-type systems can handle. The
 * 64-bit counters sit in one array indexed by Counter, and a macro gives each slot a named getter
 * and setter for the matching property. The decoder, AmbStatFuture, fills the array by position
 * through setCounter(), while readers can use either the names or counter(); both reach the same
 * storage. The enum order is therefore part of the wire format. The eight time stamps are kept
 * apart in a list.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <array>

using Uint64List = QList<quint64>;

// The counters of one agent flow as the agent's statistics answer gives them,
// in the agent's units. A QObject used as a value: copies have no parent.
class AmbStat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList capabilities READ capabilities WRITE setCapabilities)
    Q_PROPERTY(AppState appState READ appState WRITE setAppState)
    Q_PROPERTY(TcpState tcpState READ tcpState WRITE setTcpState)
    Q_PROPERTY(quint64 rxDataPkts READ rxDataPkts WRITE setRxDataPkts)
    Q_PROPERTY(quint64 rxDataBytes READ rxDataBytes WRITE setRxDataBytes)
    Q_PROPERTY(quint64 rxPktRate READ rxPktRate WRITE setRxPktRate)
    Q_PROPERTY(quint64 rxByteRate READ rxByteRate WRITE setRxByteRate)
    Q_PROPERTY(quint64 txDataPkts READ txDataPkts WRITE setTxDataPkts)
    Q_PROPERTY(quint64 txDataBytes READ txDataBytes WRITE setTxDataBytes)
    Q_PROPERTY(quint64 txPktRate READ txPktRate WRITE setTxPktRate)
    Q_PROPERTY(quint64 txByteRate READ txByteRate WRITE setTxByteRate)
    Q_PROPERTY(quint64 loopPkts READ loopPkts WRITE setLoopPkts)
    Q_PROPERTY(quint64 loopBytes READ loopBytes WRITE setLoopBytes)
    Q_PROPERTY(quint64 rxCtlPkts READ rxCtlPkts WRITE setRxCtlPkts)
    Q_PROPERTY(quint64 rxCtlBytes READ rxCtlBytes WRITE setRxCtlBytes)
    Q_PROPERTY(quint64 txCtlPkts READ txCtlPkts WRITE setTxCtlPkts)
    Q_PROPERTY(quint64 txCtlBytes READ txCtlBytes WRITE setTxCtlBytes)
    Q_PROPERTY(quint64 unknownCmds READ unknownCmds WRITE setUnknownCmds)
    Q_PROPERTY(quint64 snap READ snap WRITE setSnap)
    Q_PROPERTY(QList<quint64> tstmpArray READ tstmpArray WRITE setTstmpArray)
    Q_PROPERTY(quint64 minLclDelta READ minLclDelta WRITE setMinLclDelta)
    Q_PROPERTY(quint64 maxLclDelta READ maxLclDelta WRITE setMaxLclDelta)
    Q_PROPERTY(quint64 avgLclDelta READ avgLclDelta WRITE setAvgLclDelta)
    Q_PROPERTY(quint64 minRemDelta READ minRemDelta WRITE setMinRemDelta)
    Q_PROPERTY(quint64 maxRemDelta READ maxRemDelta WRITE setMaxRemDelta)
    Q_PROPERTY(quint64 avgRemDelta READ avgRemDelta WRITE setAvgRemDelta)
    Q_PROPERTY(quint64 rx1PacketLossNumber READ rx1PacketLossNumber WRITE setRx1PacketLossNumber)
    Q_PROPERTY(quint64 rx2PacketLossNumber READ rx2PacketLossNumber WRITE setRx2PacketLossNumber)
    Q_PROPERTY(quint64 rx3PacketLossNumber READ rx3PacketLossNumber WRITE setRx3PacketLossNumber)
    Q_PROPERTY(quint64 rx4PacketLossNumber READ rx4PacketLossNumber WRITE setRx4PacketLossNumber)
    Q_PROPERTY(quint64 rx5PacketLossNumber READ rx5PacketLossNumber WRITE setRx5PacketLossNumber)
    Q_PROPERTY(quint64 rxOutOfSequencePackets READ rxOutOfSequencePackets WRITE setRxOutOfSequencePackets)
    Q_PROPERTY(quint64 rxMeanLatency READ rxMeanLatency WRITE setRxMeanLatency)
    Q_PROPERTY(quint64 rxMinLatency READ rxMinLatency WRITE setRxMinLatency)
    Q_PROPERTY(quint64 rxMaxLatency READ rxMaxLatency WRITE setRxMaxLatency)
    Q_PROPERTY(quint64 jitter READ jitter WRITE setJitter)
    Q_PROPERTY(quint64 delayFactor READ delayFactor WRITE setDelayFactor)
    Q_PROPERTY(quint64 mediaLossRate READ mediaLossRate WRITE setMediaLossRate)
    Q_PROPERTY(quint64 txStartTstamp READ txStartTstamp WRITE setTxStartTstamp)
    Q_PROPERTY(quint64 txEndTstamp READ txEndTstamp WRITE setTxEndTstamp)
    Q_PROPERTY(quint64 rxStartTstamp READ rxStartTstamp WRITE setRxStartTstamp)
    Q_PROPERTY(quint64 rxEndTstamp READ rxEndTstamp WRITE setRxEndTstamp)
    Q_PROPERTY(quint64 latencySum READ latencySum WRITE setLatencySum)
    Q_PROPERTY(quint64 latencyCount READ latencyCount WRITE setLatencyCount)
    Q_PROPERTY(quint64 txFlowStopTstamp READ txFlowStopTstamp WRITE setTxFlowStopTstamp)

public:
    // The decoder maps a wire value of 1 to Ready and any other number to Idle.
    enum AppState { Idle = 0, Ready = 1 };
    Q_ENUM(AppState)
    enum TcpState {
        // These numbers are the wire values: the decoder casts 1 to 10 straight to the enum, so
        // they must not be renumbered. A number outside that range, such as 11, becomes Closed,
        // and a state added after TimeWait would too until the decoder's check is widened.
        Closed = 0,
        Listen = 1,
        SynSent = 2,
        SynReceived = 3,
        Established = 4,
        FinWait1 = 5,
        FinWait2 = 6,
        CloseWait = 7,
        Closing = 8,
        LastAck = 9,
        TimeWait = 10
    };
    Q_ENUM(TcpState)

    // The 64-bit counters in the order the statistics answer carries them: the
    // first block before the eight time stamps, the second after them.
    enum Counter {
        // Slots 0 to 15, up to Snap, form the first block. Moving, adding or removing a name
        // shifts the place in the payload from which each later counter is read.
        RxDataPkts, RxDataBytes, RxPktRate, RxByteRate,
        TxDataPkts, TxDataBytes, TxPktRate, TxByteRate,
        LoopPkts, LoopBytes,
        RxCtlPkts, RxCtlBytes, TxCtlPkts, TxCtlBytes,
        UnknownCmds, Snap,
        // Slot 16 opens the second block; on the wire, 32 skipped bytes and the eight time stamps
        // lie between Snap and this counter.
        MinLclDelta, MaxLclDelta, AvgLclDelta,
        MinRemDelta, MaxRemDelta, AvgRemDelta,
        Rx1PacketLossNumber, Rx2PacketLossNumber, Rx3PacketLossNumber, Rx4PacketLossNumber,
        Rx5PacketLossNumber, RxOutOfSequencePackets,
        RxMeanLatency, RxMinLatency, RxMaxLatency,
        Jitter, DelayFactor, MediaLossRate,
        TxStartTstamp, TxEndTstamp, RxStartTstamp, RxEndTstamp,
        LatencySum, LatencyCount, TxFlowStopTstamp,
        // Not a counter but their number, 41, which sizes the array and ends the decoder's second
        // loop. It must stay last.
        CounterCount
    };
    // The decoder's first loop covers slots 0 to 15 and its second 16 to 40. The split moves along
    // if the first block grows, as long as MinLclDelta still starts the second.
    static constexpr int FirstBlockEnd = MinLclDelta;
    // Eight stamps take 64 bytes of the payload. With 328 bytes for 41 counters, 32 skipped bytes
    // and 12 bytes for the three leading words, that makes the 436 bytes the decoder reads.
    static constexpr int TimeStampCount = 8;

    // Also serves as the default constructor, which Q_DECLARE_METATYPE needs. Counters start at 0,
    // the states at Idle and Closed, and the lists empty.
    explicit AmbStat(QObject *parent = nullptr);
    // Has to be written out because QObject's own copy constructor is deleted.
    AmbStat(const AmbStat &other);
    AmbStat &operator=(const AmbStat &other);
    bool operator==(const AmbStat &other) const;
    bool operator!=(const AmbStat &other) const { return !(*this == other); }

    // The decoder lists the names from the header's version field first, then those from the
    // payload. Order counts in comparisons: the same names in another order are unequal.
    QStringList capabilities() const { return m_capabilities; }
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    AppState appState() const { return m_appState; }
    void setAppState(AppState state) { m_appState = state; }
    TcpState tcpState() const { return m_tcpState; }
    void setTcpState(TcpState state) { m_tcpState = state; }
    // Empty until set, while the decoder stores eight values even for a short payload, with 0 for
    // the absent ones. A new AmbStat therefore never equals a decoded one, even if all its
    // counters are 0.
    Uint64List tstmpArray() const { return m_tstmpArray; }
    void setTstmpArray(const Uint64List &stamps) { m_tstmpArray = stamps; }

    // The index is not checked: which must be below CounterCount, as std::array's operator[] does
    // no range test.
    quint64 counter(Counter which) const { return m_counters[which]; }
    void setCounter(Counter which, quint64 value) { m_counters[which] = value; }

// Expands to a getter and a setter on one array slot. The names must match the READ and WRITE
// names of the Q_PROPERTY lines, since the code moc generates calls them.
#define AMBSTAT_COUNTER(name, setter, which)                                                                 \
    quint64 name() const { return m_counters[which]; }                                                       \
    void setter(quint64 value) { m_counters[which] = value; }

    AMBSTAT_COUNTER(rxDataPkts, setRxDataPkts, RxDataPkts)
    AMBSTAT_COUNTER(rxDataBytes, setRxDataBytes, RxDataBytes)
    AMBSTAT_COUNTER(rxPktRate, setRxPktRate, RxPktRate)
    AMBSTAT_COUNTER(rxByteRate, setRxByteRate, RxByteRate)
    AMBSTAT_COUNTER(txDataPkts, setTxDataPkts, TxDataPkts)
    AMBSTAT_COUNTER(txDataBytes, setTxDataBytes, TxDataBytes)
    AMBSTAT_COUNTER(txPktRate, setTxPktRate, TxPktRate)
    AMBSTAT_COUNTER(txByteRate, setTxByteRate, TxByteRate)
    AMBSTAT_COUNTER(loopPkts, setLoopPkts, LoopPkts)
    AMBSTAT_COUNTER(loopBytes, setLoopBytes, LoopBytes)
    AMBSTAT_COUNTER(rxCtlPkts, setRxCtlPkts, RxCtlPkts)
    AMBSTAT_COUNTER(rxCtlBytes, setRxCtlBytes, RxCtlBytes)
    AMBSTAT_COUNTER(txCtlPkts, setTxCtlPkts, TxCtlPkts)
    AMBSTAT_COUNTER(txCtlBytes, setTxCtlBytes, TxCtlBytes)
    AMBSTAT_COUNTER(unknownCmds, setUnknownCmds, UnknownCmds)
    AMBSTAT_COUNTER(snap, setSnap, Snap)
    AMBSTAT_COUNTER(minLclDelta, setMinLclDelta, MinLclDelta)
    AMBSTAT_COUNTER(maxLclDelta, setMaxLclDelta, MaxLclDelta)
    AMBSTAT_COUNTER(avgLclDelta, setAvgLclDelta, AvgLclDelta)
    AMBSTAT_COUNTER(minRemDelta, setMinRemDelta, MinRemDelta)
    AMBSTAT_COUNTER(maxRemDelta, setMaxRemDelta, MaxRemDelta)
    AMBSTAT_COUNTER(avgRemDelta, setAvgRemDelta, AvgRemDelta)
    AMBSTAT_COUNTER(rx1PacketLossNumber, setRx1PacketLossNumber, Rx1PacketLossNumber)
    AMBSTAT_COUNTER(rx2PacketLossNumber, setRx2PacketLossNumber, Rx2PacketLossNumber)
    AMBSTAT_COUNTER(rx3PacketLossNumber, setRx3PacketLossNumber, Rx3PacketLossNumber)
    AMBSTAT_COUNTER(rx4PacketLossNumber, setRx4PacketLossNumber, Rx4PacketLossNumber)
    AMBSTAT_COUNTER(rx5PacketLossNumber, setRx5PacketLossNumber, Rx5PacketLossNumber)
    AMBSTAT_COUNTER(rxOutOfSequencePackets, setRxOutOfSequencePackets, RxOutOfSequencePackets)
    AMBSTAT_COUNTER(rxMeanLatency, setRxMeanLatency, RxMeanLatency)
    AMBSTAT_COUNTER(rxMinLatency, setRxMinLatency, RxMinLatency)
    AMBSTAT_COUNTER(rxMaxLatency, setRxMaxLatency, RxMaxLatency)
    AMBSTAT_COUNTER(jitter, setJitter, Jitter)
    AMBSTAT_COUNTER(delayFactor, setDelayFactor, DelayFactor)
    AMBSTAT_COUNTER(mediaLossRate, setMediaLossRate, MediaLossRate)
    AMBSTAT_COUNTER(txStartTstamp, setTxStartTstamp, TxStartTstamp)
    AMBSTAT_COUNTER(txEndTstamp, setTxEndTstamp, TxEndTstamp)
    AMBSTAT_COUNTER(rxStartTstamp, setRxStartTstamp, RxStartTstamp)
    AMBSTAT_COUNTER(rxEndTstamp, setRxEndTstamp, RxEndTstamp)
    AMBSTAT_COUNTER(latencySum, setLatencySum, LatencySum)
    AMBSTAT_COUNTER(latencyCount, setLatencyCount, LatencyCount)
    AMBSTAT_COUNTER(txFlowStopTstamp, setTxFlowStopTstamp, TxFlowStopTstamp)

#undef AMBSTAT_COUNTER

private:
    QStringList m_capabilities;
    AppState m_appState = Idle;
    TcpState m_tcpState = Closed;
    // The braces set the counters to 0; without them a new AmbStat would hold indeterminate
    // values.
    std::array<quint64, CounterCount> m_counters{};
    Uint64List m_tstmpArray;
};

// Lets an AmbStat travel in a QVariant; AmbStatFuture registers the type name at run time for
// queued signals.
Q_DECLARE_METATYPE(AmbStat)
