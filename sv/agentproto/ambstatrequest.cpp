/*
 * Requests one flow's statistics and decodes the answer into an AmbStat. Capability names come
 * from two words, the header's version field and the first payload word, each matched against its
 * own table. The rest is read strictly in sequence from one stream: two states, sixteen counters,
 * a skipped stretch, eight time stamps and the remaining counters. AmbStatFuture then emits
 * decoded() and marks itself complete.
 */
#include "ambstatrequest.h"

#include "ambcontrolwords.h"
#include "ambpayloadreader.h"

// The status request's source defines a struct of the same name; C++ requires the two definitions
// to stay identical.
struct CapabilityBit
{
    quint32 bit;
    const char *name;
};

static const CapabilityBit versionFieldCapabilities[] = {
    {0x1, "reserved"}, {0x100, "report"},  {0x200, "loopback"}, {0x400, "sink"},         {0x800, "source"},
    {0x1000, "reset"}, {0x10000, "auth"}, {0x20000, "mic"},    {0x100000, "if_report"},
};

static const CapabilityBit payloadCapabilities[] = {
    {0x1, "l2_enet"}, {0x2, "l2_wlan"}, {0x4, "ip"}, {0x8, "udp"}, {0x10, "tcp"},
};

// The zero stretch between the first counter block and the time stamps.
static constexpr int ReservedAfterFirstBlock = 32;

template <size_t N>
static void appendCapabilities(QStringList &names, const CapabilityBit (&table)[N], quint32 word)
{
    for (const CapabilityBit &entry : table) {
        // A word of 0x300 adds report and loopback from the version field table; bits without a
        // row are ignored.
        if (word & entry.bit)
            names << QLatin1String(entry.name);
    }
}

static quint64 readCounter(QDataStream &in)
{
    quint64 value = 0;
    in >> value; // stays 0 past the end of the payload
    return value;
}

AmbStatFuture::AmbStatFuture(QObject *parent)
    : AmbFuture(parent)
{
    static const int registered = qRegisterMetaType<AmbStat>("AmbStat");
    Q_UNUSED(registered)
}

AmbStat AmbStatFuture::decodeStat(const AmbMessage &msg)
{
    AmbPayloadReader reader(msg.payload());
    QDataStream &in = reader.stream();
    AmbStat stat;

    QStringList capabilities;
    appendCapabilities(capabilities, versionFieldCapabilities, msg.versionField());
    // Takes the first payload word, so it has to run before the state words are read.
    appendCapabilities(capabilities, payloadCapabilities, reader.word());
    stat.setCapabilities(capabilities);

    stat.setAppState(reader.word() == 1 ? AmbStat::Ready : AmbStat::Idle);
    const quint32 tcpState = reader.word();
    stat.setTcpState(tcpState >= 1 && tcpState <= 10 ? AmbStat::TcpState(tcpState) : AmbStat::Closed);

    for (int i = 0; i < AmbStat::FirstBlockEnd; ++i)
        stat.setCounter(AmbStat::Counter(i), readCounter(in));
    reader.skip(ReservedAfterFirstBlock);
    Uint64List stamps;
    for (int i = 0; i < AmbStat::TimeStampCount; ++i)
        stamps << readCounter(in);
    stat.setTstmpArray(stamps);
    // Resumes at slot 16, so the array has no gap where the time stamps lie in the payload.
    for (int i = AmbStat::FirstBlockEnd; i < AmbStat::CounterCount; ++i)
        stat.setCounter(AmbStat::Counter(i), readCounter(in));
    return stat;
}

void AmbStatFuture::doDecodeMessage(const AmbMessage &msg)
{
    emit decoded(decodeStat(msg));
    setComplete();
}

AmbStatRequest::AmbStatRequest(QObject *parent)
    : AmbRequest(parent), m_future(new AmbStatFuture(this))
{
}

quint32 AmbStatRequest::controlWord() const
{
    return AmbControl::CTL_STAT_RD;
}
