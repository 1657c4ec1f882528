/*
 * Requests an agent's status and decodes the answer into an AmbStatus. The payload is read front
 * to back: a capability word, three 128-byte text fields and, from version 3 on, the interface
 * count and a bit mask of active interfaces. The capability list joins names from the header's
 * version field with those from the payload word. The result is emitted through decoded() before
 * the future is marked complete.
 */
#include "ambstatusrequest.h"

#include "ambcontrolwords.h"
#include "ambpayloadreader.h"
#include "base/trace.h"

static int traceLevel = 1;

static constexpr int TextFieldSize = 128;

struct CapabilityBit
{
    quint32 bit;
    const char *name;
};

static const CapabilityBit versionFieldCapabilities[] = {
    {0x1, "reserved"},   {0x100, "report"}, {0x200, "loopback"},    {0x400, "sink"},
    {0x800, "source"},   {0x1000, "reset"}, {0x10000, "auth"},      {0x20000, "mic"},
    {0x100000, "if_report"}, {0x200000, "ecosystem"},
};

// The same bit means different things in the two words, 0x1 being reserved there and l2_enet here,
// hence separate tables.
static const CapabilityBit payloadCapabilities[] = {
    {0x1, "l2_enet"}, {0x2, "l2_wlan"}, {0x4, "ip"}, {0x8, "udp"}, {0x10, "tcp"},
};

template <size_t N>
static void appendCapabilities(QStringList &names, const CapabilityBit (&table)[N], quint32 word)
{
    for (const CapabilityBit &entry : table) {
        if (word & entry.bit)
            names << QLatin1String(entry.name);
    }
}

AmbStatusFuture::AmbStatusFuture(QObject *parent)
    : AmbFuture(parent)
{
    static const int registered = qRegisterMetaType<AmbStatus>("AmbStatus");
    Q_UNUSED(registered)
}

AmbStatus AmbStatusFuture::decodeStatus(const AmbMessage &msg)
{
    AmbPayloadReader reader(msg.payload());
    // Read now because it leads the payload, but kept until the names from the version field are
    // in the list.
    const quint32 payloadCapabilityWord = reader.word();

    AmbStatus status;
    status.setName(reader.fixedText(TextFieldSize));
    status.setOwner(reader.fixedText(TextFieldSize));
    status.setBuildVersion(reader.fixedText(TextFieldSize));
    reader.skip(16);

    // With version 2 or lower both stay 0, so the answer yields no interfaces.
    quint32 interfaces = 0;
    quint32 activeBits = 0;
    if (msg.version() > 2) {
        reader.word();
        interfaces = reader.word();
        activeBits = reader.word();
    }
    if (interfaces > MaxInterfaces) {
        SV_TRACE_WARNING << "status answer reports" << interfaces << "interfaces; using the first"
                         << MaxInterfaces;
        // Bounds the loop below, whose shift by i - 1 is defined only for amounts under 32;
        // MaxInterfaces must therefore not exceed 32.
        interfaces = MaxInterfaces;
    }

    QStringList capabilities;
    appendCapabilities(capabilities, versionFieldCapabilities, msg.versionField());
    appendCapabilities(capabilities, payloadCapabilities, payloadCapabilityWord);
    status.setCapabilities(capabilities);

    IntList indexes;
    BoolList active;
    for (quint32 i = 1; i <= interfaces; ++i) {
        // Bit 0 stands for interface 1: with three interfaces and a mask of 0x5 the lists become
        // 1, 2, 3 and true, false, true.
        indexes << int(i);
        active << bool(activeBits & (1u << (i - 1)));
    }
    // This is the count after the cut, so it equals the length of both lists even when the agent
    // reported more.
    status.setNumClients(interfaces);
    status.setClientIndexList(indexes);
    status.setActiveList(active);
    status.setReserveToken(msg.reserveToken());
    status.setProtocolVersion(msg.version());
    return status;
}

void AmbStatusFuture::doDecodeMessage(const AmbMessage &msg)
{
    emit decoded(decodeStatus(msg));
    setComplete();
}

AmbStatusRequest::AmbStatusRequest(QObject *parent)
    : AmbRequest(parent), m_future(new AmbStatusFuture(this))
{
}

quint32 AmbStatusRequest::controlWord() const
{
    return AmbControl::CTL_CAP_REQ;
}
