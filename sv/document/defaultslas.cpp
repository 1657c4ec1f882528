// The defaults a new project's configuration starts with.

#include "config.h"

#include "ecosystemtype.h"
#include "network.h"
#include "signalsla.h"
#include "trafficsla.h"

namespace {

// One table row as plain constants. Goals are texts, so "5.00" is handed to the SLA with its
// decimals. Goals past the last one given are null pointers, which text() turns into empty
// strings.
struct DefaultTrafficSla
{
    const char *hostType;
    const char *protocol;
    const char *direction;
    const char *application;
    const char *codec;
    const char *dscp;
    const char *packetSize;
    // Independent of enabled: both Laptop TCP rows are optional, yet only the downstream one is
    // enabled, and the Ecosystem Laptop RTP row is neither.
    bool optional;
    bool enabled;
    const char *goals[12];  // in the order of goalTexts
};

// Position i here names the goal at position i of a row, target before minimum, so reordering this
// list means reordering the goals of the rows. In the Laptop voice row, 0 and 1 at positions 2 and
// 3 become TargetLoss and MinLoss, 4.20 and 4.00 at positions 6 and 7 become TargetMos and MinMos,
// and positions 8 to 11 stay empty.
const TrafficSla::Text goalTexts[12] = {
    TrafficSla::TargetRate,     TrafficSla::MinRate,     TrafficSla::TargetLoss,
    TrafficSla::MinLoss,        TrafficSla::TargetJitter, TrafficSla::MinJitter,
    TrafficSla::TargetMos,      TrafficSla::MinMos,      TrafficSla::TargetVideoMlr,
    TrafficSla::MinVideoMlr,    TrafficSla::TargetVideoDf, TrafficSla::MinVideoDf,
};

// One row per SLA, in creation order; goals left out are empty.
const DefaultTrafficSla defaultTrafficSlas[] = {
    {"Laptop", "HTTP", "Upstream", "Data", "NA", "0", "1460", false, true, {"0.02", "0.01"}},
    {"Laptop", "HTTP", "Downstream", "Data", "NA", "0", "1460", false, true, {"10.0", "5.0"}},
    {"Laptop", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210", false, true, {"", "", "0", "1", "", "", "4.20", "4.00"}},
    {"Laptop", "RTP", "Downstream", "Video", "MPEG-2", "40", "1328", false, true, {"", "", "0", "1", "0.00", "0.50", "", "", "0", "1", "0.0", "0.15"}},
    {"Laptop", "TCP", "Upstream", "Data", "NA", "0", "1460", true, false, {"20.00", "5.00"}},
    {"Laptop", "TCP", "Downstream", "Data", "NA", "0", "1460", true, true, {"20.00", "5.00"}},
    {"Laptop", "UDP", "Upstream", "Data", "NA", "0", "1460", true, false, {"30.00", "10.00"}},
    {"Laptop", "UDP", "Downstream", "Data", "NA", "0", "1460", true, false, {"30.00", "10.00"}},
    {"Smartphone", "HTTP", "Upstream", "Data", "NA", "0", "1460", false, true, {"0.02", "0.01"}},
    {"Smartphone", "HTTP", "Downstream", "Data", "NA", "0", "1460", false, true, {"5.00", "2.00"}},
    {"Smartphone", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210", false, true, {"", "", "0", "1", "", "", "4.20", "4.00"}},
    {"Smartphone", "TCP", "Upstream", "Data", "NA", "0", "1460", true, false, {"20.00", "5.00"}},
    {"Smartphone", "TCP", "Downstream", "Data", "NA", "0", "1460", true, true, {"20.00", "5.00"}},
    {"Smartphone", "UDP", "Upstream", "Data", "NA", "0", "1460", true, false, {"30.00", "10.00"}},
    {"Smartphone", "UDP", "Downstream", "Data", "NA", "0", "1460", true, false, {"30.00", "10.00"}},
    {"Patient Monitor", "TCP", "Upstream", "Data", "NA", "0", "468", false, true, {"0.02", "0.01"}},
    {"Patient Monitor", "TCP", "Downstream", "Data", "NA", "0", "468", false, true, {"0.02", "0.01"}},
    {"Scanner", "UDP", "Upstream", "Data", "NA", "0", "468", false, true, {"0.02", "0.01", "0", "10", "0.00", "0.50"}},
    {"Scanner", "UDP", "Downstream", "Data", "NA", "0", "468", false, true, {"0.02", "0.01", "0", "10", "0.00", "0.50"}},
    {"VoFi", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210", false, true, {"", "", "0", "10", "", "", "4.20", "4.00"}},
    {"Ecosystem Laptop", "HTTP", "Upstream", "Data", "NA", "0", "1460", false, true, {"0.02", "0.01"}},
    {"Ecosystem Laptop", "HTTP", "Downstream", "Data", "NA", "0", "1460", false, true, {"0.02", "0.01"}},
    {"Ecosystem Laptop", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210", false, true, {"", "", "0", "1", "", "", "4.20", "4.00"}},
    {"Ecosystem Laptop", "RTP", "Downstream", "Video", "MPEG-2", "40", "1328", false, false, {"", "", "0", "1", "0.00", "0.50", "", "", "0", "1", "0.0", "0.15"}},
    {"Ecosystem Smartphone", "HTTP", "Upstream", "Data", "NA", "0", "1460", false, true, {"0.02", "0.01"}},
    {"Ecosystem Smartphone", "HTTP", "Downstream", "Data", "NA", "0", "1460", false, true, {"0.02", "0.01"}},
    {"Ecosystem Smartphone", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210", false, true, {"", "", "0", "1", "", "", "4.20", "4.00"}},
};

// Only what differs between the rows stands here; network and power are the same for all and are
// set in createDefaultEcosystems().
struct DefaultEcosystemRow
{
    const char *targetClient;
    const char *hostType;
};

const DefaultEcosystemRow genericEcosystemRows[] = {
    {"5", "Ecosystem Laptop"}, {"5", "Ecosystem Smartphone"}, {"0", "Patient Monitor"},
    {"0", "Scanner"},          {"0", "VoFi"},
};

// Shared by the rows and the network itself, because networkInUse() matches them by name; while a
// row carries it, removeNetwork() refuses the network.
const char *const defaultNetworkName = "Open";

QString text(const char *value)
{
    return value ? QString::fromLatin1(value) : QString();
}

} // namespace

// Adds to what the configuration already holds, so it belongs on one without SLAs: a second call
// would double the 27 traffic SLAs. Each createTrafficSla() emits changed() before the fields are
// filled, so a listener can meet an unfinished SLA unless signals are blocked.
void Config::createDefaultSlas()
{
    for (const DefaultTrafficSla &row : defaultTrafficSlas) {
        TrafficSla *sla = createTrafficSla();
        sla->setOptional(row.optional);
        sla->setEnabled(row.enabled);
        sla->setHostTemplate(text(row.hostType));
        sla->setHostType(text(row.hostType));
        sla->setProtocol(text(row.protocol));
        sla->setDirection(text(row.direction));
        sla->setApplication(text(row.application));
        sla->setCodec(text(row.codec));
        sla->setDscp(text(row.dscp));
        sla->setPacketSize(text(row.packetSize));
        // Writes all twelve goals, the empty ones too, so a goal left out of a row does not keep
        // whatever a fresh SLA holds.
        for (int i = 0; i < 12; ++i)
            sla->setText(goalTexts[i], text(row.goals[i]));
    }

    SignalSla *signal = createSignalSla();
    signal->setTargetRfSignal(QStringLiteral("-45"));
    signal->setMinRfSignal(QStringLiteral("-65"));
    signal->setTargetCoChannelSignal(QStringLiteral("25"));
    signal->setMinCoChannelSignal(QStringLiteral("15"));
    signal->setTargetPhyRate(QStringLiteral("78"));
    signal->setMinPhyRate(QStringLiteral("26"));

    // Runs after the setters, so the default mark is the last thing written to each SLA;
    // trafficSlasAreDefault() reads it. The loop also takes in traffic SLAs that existed before
    // the call.
    for (TrafficSla *sla : trafficSlas())
        sla->setDefault(true);

    createDefaultEcosystems();
}

// Also called by readElement() for a file without an ecosystems element, after the networks were
// read.
void Config::createDefaultEcosystems()
{
    EcosystemType *generic = createEcosystemType(QStringLiteral("Generic"));
    for (const DefaultEcosystemRow &row : genericEcosystemRows) {
        EcosystemDetail *detail = generic->createDetail();
        detail->setTargetClient(text(row.targetClient));
        detail->setHostType(text(row.hostType));
        detail->setNetwork(text(defaultNetworkName));
        detail->setPower(QStringLiteral("14"));
    }

    // The rows name this network before it exists, which works since they are given only its name.
    // The match is on the name Open, not on the SSID OPEN.
    Network *open = createNetwork();
    open->setName(text(defaultNetworkName));
    open->setSsid(QStringLiteral("OPEN"));
}
