/*
 * Builds the tree of map layers for one assessment and has each layer compute its elements, either
 * at once or in short slices from the event loop. A run goes through start(), which clears the
 * earlier tree, remembers the assessment and builds the new one; the structure is therefore
 * complete before any layer is computed. The stepwise way then queues the layers in m_pending,
 * inputs before the layers graded from them, and a zero-interval timer works the queue off.
 * Whether a layer counts towards its parent's grade is decided while building, by aggregateOver(),
 * apart from its place as a child.
 */
#include "heatvorn.h"

#include "document/accesspoint.h"
#include "base/metricdisplayname.h"
#include "base/metricnames.h"
#include "base/namecounter.h"
#include "document/result.h"
#include "document/station.h"
#include "base/trace.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <functional>

static int traceLevel = 1;

static NameCounter heatVornNames(QStringLiteral("heatVorn"));

namespace {

// Compared as whole strings, case included, with Station::profile(); a profile spelt differently
// gets the ordinary treatment.
const QString patientMonitor = QStringLiteral("Patient Monitor");
const QString scanner = QStringLiteral("Scanner");

// The eight data metrics in tree order; the two goodputs keep their own names on a
// patient monitor.
const QStringList dataMetrics{
    MetricName::UpstreamDataGoodput, MetricName::DownstreamDataGoodput,
    MetricName::UpstreamTcpSpeedTestGoodput, MetricName::DownstreamTcpSpeedTestGoodput,
    MetricName::UpstreamUdpSpeedTestForwardingRate,
    MetricName::DownstreamUdpSpeedTestForwardingRate,
    MetricName::UpstreamDataForwardingRate, MetricName::DownstreamDataForwardingRate};

// Used for the client branch only, where these layers follow all the data metrics; the network
// branch places them through scannerExtrasOf() instead.
const QStringList scannerDataMetrics{
    MetricName::UpstreamDataPacketLoss, MetricName::DownstreamDataPacketLoss,
    MetricName::UpstreamDataJitter, MetricName::DownstreamDataJitter};

// The voice metrics of each direction, upstream first: the MOS and its packet loss.
struct VoiceMetrics
{
    // References, not copies: whatever they are bound to must live as long as the table below.
    const QString &mos;
    const QString &loss;
};
const VoiceMetrics voiceMetrics[] = {{MetricName::UpstreamVoiceMos, MetricName::UpstreamVoicePacketLoss},
                                     {MetricName::DownstreamVoiceMos, MetricName::DownstreamVoicePacketLoss}};

// The four video metrics in tree order; the first two are graded together.
const QStringList videoMetrics{MetricName::VideoDelayFactor, MetricName::VideoMediaLossRate,
                               MetricName::VideoPacketLoss, MetricName::VideoJitter};

// The answer becomes the aggregated flag of addMetricLayer(), so packet loss and jitter are listed
// below a video group without changing its grade.
bool isGradedVideoMetric(const QString &metric)
{
    return metric == MetricName::VideoDelayFactor || metric == MetricName::VideoMediaLossRate;
}

// A scanner's extra data layers below a data forwarding rate: loss and jitter of that direction.
QStringList scannerExtrasOf(const QString &metric)
{
    if (metric == MetricName::UpstreamDataForwardingRate)
        return {MetricName::UpstreamDataPacketLoss, MetricName::UpstreamDataJitter};
    if (metric == MetricName::DownstreamDataForwardingRate)
        return {MetricName::DownstreamDataPacketLoss, MetricName::DownstreamDataJitter};
    // For other metrics the list is empty, so the caller's loop simply adds nothing.
    return {};
}

QString dataLayerName(const QString &metric, const QString &profile)
{
    // A patient monitor shows the two goodputs under their raw metric names; every other
    // combination goes through the display name table.
    if (profile == patientMonitor && (metric == MetricName::UpstreamDataGoodput || metric == MetricName::DownstreamDataGoodput))
        return metric;
    return metricDisplayName(metric);
}

// False when either list is empty.
bool hasAny(const QStringList &metrics, const QStringList &wanted)
{
    return std::any_of(wanted.cbegin(), wanted.cend(), [&](const QString &m) { return metrics.contains(m); });
}

QString stationProfile(Result *result, const QString &client)
{
    const Station *station = result->station(client);
    // A client without a station record gets a null profile, which matches neither of the special
    // ones.
    return station ? station->profile() : QString();
}

QString clientGroupName(const QString &hostType, const QString &client)
{
    // Both values go into a single arg() call, so a host type that itself contains "%2" is not
    // mistaken for a place marker. clientLayer() finds groups by this exact text, so both sides
    // must go on using this function.
    return QStringLiteral("%1 - %2").arg(hostType, client);
}

QString channelLayerName(const QString &bssid, const AccessPoint *record)
{
    // Without an access point record the name ends in "channel 0".
    return QStringLiteral("%1 - channel %2").arg(bssid).arg(record ? record->channel() : 0u);
}

// Adds the group to the parent (and aggregates it) when it has children; deletes it otherwise.
bool adoptWhenFilled(Layer *parent, Layer *group)
{
    // Emptiness is judged at the moment of the call, so the group has to be filled first. After a
    // false return the pointer is dangling and must not be used again.
    if (group->isEmpty()) {
        delete group;
        return false;
    }
    parent->addLayer(group);
    parent->aggregateOver(group);
    return true;
}

// The layers below the root and the root itself, children before their parent, as
// generateAll computes them.
void postOrder(Layer *layer, QList<QPointer<Layer>> *out)
{
    for (Layer *child : layer->layers())
        postOrder(child, out);
    out->append(layer);
}

// For groups certain to be wanted. Only the pointer is recorded, so the layer may still be filled
// afterwards, unlike with adoptWhenFilled().
void addAndAggregate(Layer *parent, Layer *layer)
{
    parent->addLayer(layer);
    parent->aggregateOver(layer);
}

} // namespace

// The root is created once and lives as long as this object; clear() empties it but keeps it, so
// pointers and connections to tree() survive a rebuild.
HeatVorn::HeatVorn(QObject *parent) : QObject(parent), m_tree(new Layer(this))
{
    setObjectName(heatVornNames.take());
    // Single shot, because generateSome() arms the timer again itself while work is left. With
    // interval 0 it fires once the event loop has dealt with the events already waiting.
    m_stepper.setSingleShot(true);
    m_stepper.setInterval(0);
    connect(&m_stepper, &QTimer::timeout, this, &HeatVorn::generateSome);
    SV_TRACE_DEBUG.noquote() << objectName() << "created";
}

HeatVorn::~HeatVorn()
{
    SV_TRACE_DEBUG.noquote() << objectName() << "destroyed";
}

Layer *HeatVorn::clientLayer(const QString &client) const
{
    if (!m_result)
        return nullptr;
    const LayerList top = m_tree->layers();
    if (top.isEmpty())
        return nullptr;
    // buildTree() adds the "Client" group first, which is why the search below looks only into the
    // first top layer.
    const QString name = clientGroupName(m_result->hostType(client), client);
    for (Layer *layer : top.first()->layers()) {
        if (layer->name() == name)
            return layer;
    }
    return nullptr;
}

void HeatVorn::clear()
{
    // Emitted before anything changes, so a directly connected slot can still read result() and
    // walk the whole tree.
    emit cleared();
    // Emptying the queue and stopping the timer ends a stepwise run for good; neither progress()
    // nor generated() follows for it.
    m_pending.clear();
    m_stepper.stop();
    m_tree->clearLayers();
    // Only the watch on its destruction: others' connections to this tree stay.
    disconnect(m_watch);
    // With no assessment clientLayer() finds nothing and the regenerate methods do nothing until
    // the next start().
    m_result = nullptr;
}

// Null is ignored and leaves the present tree as it is. Otherwise the tree is complete when
// generated() is emitted, and a stepwise run still under way has been dropped by the clear()
// inside start().
void HeatVorn::generate(Result *result)
{
    if (!result)
        return;
    start(result);
    m_tree->generateAll(result);
    emit generated();
}

void HeatVorn::generateInSteps(Result *result)
{
    if (!result)
        return;
    // An assessment of 999 cycles is computed here at once; one of 1000 goes on to the queue.
    if (result->cycleCount() < stepwiseFromCycles) {
        generate(result);
        return;
    }
    // The whole structure is built now and only the computing is spread out, so the new tree can
    // be browsed while isPending() still holds for its layers.
    start(result);
    postOrder(m_tree, &m_pending);
    // Kept because the queue shrinks while progress() needs the full count. The root and the
    // "Client" and "Network" groups are always there, so the total is at least 3.
    m_pendingTotal = m_pending.size();
    emit progress(0, m_pendingTotal);
    m_stepper.start();
}

void HeatVorn::finishGeneration()
{
    // Keeps generated() from being emitted a second time when nothing is left to do.
    if (!isGenerating())
        return;
    // A timer still armed would otherwise fire later on an empty queue and announce the finished
    // tree again.
    m_stepper.stop();
    while (!m_pending.isEmpty())
        computeNext();
    emit progress(m_pendingTotal, m_pendingTotal);
    emit generated();
}

void HeatVorn::start(Result *result)
{
    // The old tree and the watch on the old assessment must go first; a watch left behind would
    // delete this object together with an assessment it no longer shows.
    if (m_result)
        clear();
    m_result = result;
    // When the assessment is destroyed this object goes too, but through the event loop rather
    // than in the middle of the destruction.
    m_watch = connect(result, &QObject::destroyed, this, &QObject::deleteLater);
    // Comes after m_result is set, since all the building methods read the assessment from there.
    buildTree();
}

void HeatVorn::generateSome()
{
    // A slice short enough for the window to keep painting between two of them.
    constexpr qint64 sliceMs = 20;
    QElapsedTimer slice;
    slice.start();
    // The time is checked before a layer, never during one, so a single slow layer can overrun the
    // slice. With layers of 15 ms each, the checks see 0 and 15 ms and pass, then 30 ms and stop:
    // two layers in this slice.
    while (!m_pending.isEmpty() && slice.elapsed() < sliceMs)
        computeNext();
    // Done is the total less what is still queued: with 40 layers and 25 left, 15 are reported.
    emit progress(m_pendingTotal - m_pending.size(), m_pendingTotal);
    if (m_pending.isEmpty())
        emit generated();
    else
        m_stepper.start();
}

// The queue must not be empty. Both callers check that before each call.
void HeatVorn::computeNext()
{
    // Taken off before it is computed, so isPending() is already false for this layer when
    // layerComputed() is emitted.
    Layer *layer = m_pending.takeFirst();
    // The queue holds guarded pointers; a layer deleted in the meantime reads as null and is
    // passed over, though it still counts as done in progress().
    if (!layer)
        return;
    layer->generate(m_result);
    emit layerComputed(layer);
}

bool HeatVorn::isPending(const Layer *layer) const
{
    return std::any_of(m_pending.cbegin(), m_pending.cend(),
                       [layer](const QPointer<Layer> &pending) { return pending == layer; });
}

// Only reorders the queue; the computing stays with the timer or finishGeneration(). The layer
// must not be null. With a queue of a, b, P, d, Q, where Q is graded from d, asking for Q gives d,
// Q, a, b, P: both parts keep their order, so inputs still come before what is made of them.
// Without a run in progress it has no effect.
void HeatVorn::computeFirst(Layer *layer)
{
    // Only what its grades are made of: information-only layers below it wait their turn.
    QSet<const Layer *> needed;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const Layer *)> collect = [&](const Layer *at) {
        needed.insert(at);
        for (const Layer *input : at->aggregatedLayers())
            collect(input);
    };
    // Inputs already computed are collected as well, but they are no longer in the queue and so
    // move nothing.
    collect(layer);
    // The pending layers are in post-order, so each keeps its inputs before it.
    std::stable_partition(m_pending.begin(), m_pending.end(),
                          [&needed](const QPointer<Layer> &pending) { return needed.contains(pending); });
}

void HeatVorn::regenerate()
{
    // The pointer is handed over by value, so it outlasts the clear() in start(), which sets
    // m_result to null.
    if (m_result)
        generate(m_result);
}

void HeatVorn::regenerateInSteps()
{
    if (m_result)
        generateInSteps(m_result);
}

// The layer always becomes a child of the parent, in call order. With aggregated false it is there
// for information only: it is kept out of the parent's aggregated list and computeFirst() does not
// bring it forward with the parent.
Layer *HeatVorn::addMetricLayer(Layer *parent, const QString &name, const QString &metric,
                                const QString &station, const QString &accessPoint, bool isClientLayer,
                                bool aggregated)
{
    Layer *layer = Layer::createMetric(name, metric, station, accessPoint, isClientLayer);
    parent->addLayer(layer);
    if (aggregated)
        parent->aggregateOver(layer);
    return layer;
}

void HeatVorn::buildTree()
{
    QStringList clients = m_result->clients();
    // Makes the order of the groups independent of the order the assessment returns. The
    // comparison goes by character code, so "B" sorts before "a".
    std::sort(clients.begin(), clients.end());

    // Has to stay the first layer below the root, since clientLayer() relies on it. It is kept
    // even without clients.
    Layer *client = Layer::createGroup(QStringLiteral("Client"), Layer::Minimum);
    m_tree->addLayer(client);
    for (const QString &name : qAsConst(clients)) {
        Layer *group = Layer::createGroup(clientGroupName(m_result->hostType(name), name), Layer::Minimum);
        // Attached before it is filled and never removed, so clientLayer() finds a group even for
        // a client with no layers of its own.
        addAndAggregate(client, group);
        clientApplicationLayers(group, name);
        clientSignalLayers(group, name);
    }

    Layer *network = Layer::createGroup(QStringLiteral("Network"), Layer::Minimum);
    m_tree->addLayer(network);
    networkApplicationLayers(network, clients);
    networkSignalLayers(network, clients);

    Layer *ecosystem = Layer::createGroup(QStringLiteral("Ecosystem"), Layer::Minimum);
    ecosystemLayers(ecosystem);
    // Not done with adoptWhenFilled(), because that would also aggregate the root over the group;
    // the root has no grades from its children.
    if (ecosystem->isEmpty())
        delete ecosystem;
    else
        m_tree->addLayer(ecosystem);
}

void HeatVorn::clientApplicationLayers(Layer *clientLayer, const QString &client)
{
    const QStringList metrics = m_result->metrics(client);
    const QString profile = stationProfile(m_result, client);
    // Has no parent until the last line of this method, where it is either attached or deleted.
    Layer *applications = Layer::createGroup(QStringLiteral("Applications"), Layer::Minimum);

    if (hasAny(metrics, dataMetrics)) {
        Layer *data = Layer::createGroup(QStringLiteral("Data"), Layer::Minimum);
        data->setStation(client);
        // Can be attached right away: hasAny() has shown that at least one layer will follow.
        addAndAggregate(applications, data);
        for (const QString &metric : dataMetrics) {
            if (metrics.contains(metric))
                addMetricLayer(data, dataLayerName(metric, profile), metric, client, QString(), true, true);
        }
        // Lies within the data block, so a scanner with loss or jitter but none of the eight data
        // metrics gets no such layers here.
        if (profile == scanner) {
            for (const QString &metric : scannerDataMetrics) {
                if (metrics.contains(metric))
                    addMetricLayer(data, metricDisplayName(metric), metric, client, QString(), true, true);
            }
        }
    }

    // One direction is enough to add the layers of both, so a layer may be made for a direction
    // the client has no metric for. The network branch checks each direction separately.
    if (metrics.contains(MetricName::DownstreamVoiceMos) || metrics.contains(MetricName::UpstreamVoiceMos)) {
        Layer *voice = Layer::createGroup(QStringLiteral("Voice MOS"), Layer::Minimum);
        voice->setStation(client);
        addAndAggregate(applications, voice);
        for (const VoiceMetrics &direction : voiceMetrics) {
            addMetricLayer(voice, metricDisplayName(direction.mos), direction.mos, client, QString(), true, true);
            addMetricLayer(voice, metricDisplayName(direction.loss), direction.loss, client, QString(), true, false);
        }
    }

    // The delay factor stands for the whole video family: once it is present, all four layers are
    // made without asking for the other three.
    if (metrics.contains(MetricName::VideoDelayFactor)) {
        Layer *video = Layer::createGroup(QStringLiteral("Video MDI"), Layer::Video);
        video->setStation(client);
        addAndAggregate(applications, video);
        for (const QString &metric : videoMetrics)
            addMetricLayer(video, metricDisplayName(metric), metric, client, QString(), true, isGradedVideoMetric(metric));
    }
    adoptWhenFilled(clientLayer, applications);
}

void HeatVorn::clientSignalLayers(Layer *clientLayer, const QString &client)
{
    const QStringList metrics = m_result->metrics(client);
    const QString ssid = m_result->serviceSet(client);
    const QStringList bssids = m_result->bssidsOfServiceSet(client, ssid);
    const Station *station = m_result->station(client);
    // The station's own BSSID counts only if it belongs to this service set; otherwise the
    // SSID-wide layers below are created with an empty access point.
    const QString stationBssid = station && bssids.contains(station->bssid()) ? station->bssid() : QString();
    // Of everything added here only the signal strength layer is aggregated. A client with just
    // interference, rate or noise figures still gets the group, but one with nothing to aggregate.
    Layer *signals_ = Layer::createGroup(QStringLiteral("RF Signals"), Layer::Minimum);

    if (metrics.contains(MetricName::SignalStrength)) {
        Layer *rssi = Layer::createMetric(QStringLiteral("Signal Strength for SSID ") + ssid,
                                          MetricName::SignalStrength, client, stationBssid, true);
        // The layer has a metric as well, but an aggregate takes precedence in Layer::generate(),
        // so this sends it to computeRssiElements(). The layers per BSSID added below are not
        // registered as its inputs.
        rssi->setAggregate(Layer::Rssi);
        addAndAggregate(signals_, rssi);
        for (const QString &bssid : bssids)
            addMetricLayer(rssi, channelLayerName(bssid, m_result->accessPoint(bssid)), MetricName::SignalStrength,
                           client, bssid, true, false);
    }

    if (metrics.contains(MetricName::CurrentCoChannelInterference)) {
        Layer *cci = addMetricLayer(signals_, QStringLiteral("Co-Channel Interference for SSID ") + ssid,
                                    MetricName::CurrentCoChannelInterference, client, stationBssid, true, false);
        const AccessPointList records = m_result->accessPoints();
        for (const QString &bssid : bssids) {
            const AccessPoint *own = m_result->accessPoint(bssid);
            // Without a record the channel is unknown, and so is which access points share it. The
            // signal strength branch above still lists such a BSSID, with channel 0.
            if (!own)
                continue;
            Layer *channel = addMetricLayer(cci, channelLayerName(bssid, own), MetricName::CoChannelInterference,
                                            client, bssid, true, true);
            for (const AccessPoint *record : records) {
                // Keeps the access points on the same channel, the BSSID's own included. If it is
                // on 6 and the records are on 6, 11 and 6, the second is passed over.
                if (record->channel() != own->channel())
                    continue;
                const MeasurementList noise = m_result->clientMeasurements(client, MetricName::Noise, record->bssid());
                // Only noise measured while the client used this BSSID counts; a source without
                // any gets no layer.
                if (Result::filterByUsedBssid(noise, bssid).isEmpty())
                    continue;
                Layer *layer = addMetricLayer(channel,
                                              QStringLiteral("Noise %1 [%2]").arg(record->ssid(), record->bssid()),
                                              MetricName::Noise, client, record->bssid(), true, true);
                // The access point of the layer is the source of the noise, so the BSSID in use is
                // kept separately. The same source can appear below several channel layers, and
                // this tells those layers apart.
                layer->setUsedBssid(bssid);
            }
        }
    }

    if (metrics.contains(MetricName::PhyRate))
        addMetricLayer(signals_, MetricName::PhyRate, MetricName::PhyRate, client, QString(), true, false);
    if (metrics.contains(MetricName::Snr))
        addMetricLayer(signals_, MetricName::Snr, MetricName::Snr, client, QString(), true, false);
    adoptWhenFilled(clientLayer, signals_);
}

// A scanner's loss and jitter come directly after the forwarding rate of their direction instead
// of at the end. They are added on the strength of that rate alone, without checking that the
// client has them.
void HeatVorn::networkDataLayers(Layer *group, const QString &client, const QString &profile)
{
    const QStringList metrics = m_result->metrics(client);
    for (const QString &metric : dataMetrics) {
        if (!metrics.contains(metric))
            continue;
        addMetricLayer(group, dataLayerName(metric, profile), metric, client, QString(), false, true);
        if (profile != scanner)
            continue;
        for (const QString &extra : scannerExtrasOf(metric))
            addMetricLayer(group, metricDisplayName(extra), extra, client, QString(), false, true);
    }
}

void HeatVorn::networkApplicationLayers(Layer *network, const QStringList &clients)
{
    Layer *applications = Layer::createGroup(QStringLiteral("Applications"), Layer::Minimum);
    Layer *data = Layer::createGroup(QStringLiteral("Data"), Layer::Minimum);
    Layer *voice = Layer::createGroup(QStringLiteral("Voice MOS"), Layer::Minimum);
    Layer *video = Layer::createGroup(QStringLiteral("Video MDI"), Layer::Minimum);

    for (const QString &client : clients) {
        const QStringList metrics = m_result->metrics(client);
        const QString profile = stationProfile(m_result, client);
        const QString hostType = m_result->hostType(client);

        if (hasAny(metrics, dataMetrics)) {
            // Named after the profile, whereas the voice and video groups below use the host type.
            Layer *group = Layer::createGroup(clientGroupName(profile, client), Layer::Minimum);
            networkDataLayers(group, client, profile);
            adoptWhenFilled(data, group);
        }

        if (metrics.contains(MetricName::DownstreamVoiceMos) || metrics.contains(MetricName::UpstreamVoiceMos)) {
            Layer *group = Layer::createGroup(clientGroupName(hostType, client), Layer::Minimum);
            group->setStation(client);
            for (const VoiceMetrics &direction : voiceMetrics) {
                // At least one direction passes this test because of the condition above, so the
                // group is never empty when it is attached.
                if (!metrics.contains(direction.mos))
                    continue;
                addMetricLayer(group, metricDisplayName(direction.mos), direction.mos, client, QString(), true, true);
                addMetricLayer(group, metricDisplayName(direction.loss), direction.loss, client, QString(), false,
                               false);
            }
            addAndAggregate(voice, group);
        }

        if (metrics.contains(MetricName::VideoDelayFactor)) {
            Layer *group = Layer::createGroup(clientGroupName(hostType, client), Layer::Video);
            for (const QString &metric : videoMetrics)
                addMetricLayer(group, metricDisplayName(metric), metric, client, QString(), false,
                               isGradedVideoMetric(metric));
            addAndAggregate(video, group);
        }
    }
    // Runs after the loop and from the inside out, because each call judges whether its group has
    // children. The order of the calls is also the order in the tree. If no client has application
    // metrics, all four groups are deleted.
    adoptWhenFilled(applications, data);
    adoptWhenFilled(applications, voice);
    adoptWhenFilled(applications, video);
    adoptWhenFilled(network, applications);
}

void HeatVorn::networkSignalLayers(Layer *network, const QStringList &clients)
{
    // The signal groups take the Maximum, while the application groups take the Minimum.
    Layer *signals_ = Layer::createGroup(QStringLiteral("RF Signals"), Layer::Maximum);
    Layer *strength = Layer::createGroup(MetricName::SignalStrength, Layer::Maximum);
    strength->setMetric(MetricName::SignalStrength);

    // SSID groups in the order first met, channel groups by BSSID.
    QList<Layer *> ssidGroups;
    QHash<QString, Layer *> ssidGroupByName;
    QHash<QString, Layer *> channelGroups;
    for (const AccessPoint *record : m_result->accessPoints()) {
        Layer *ssidGroup = ssidGroupByName.value(record->ssid());
        // value() returns null for an SSID not met before, so the group is made at its first
        // record and shared by the later ones.
        if (!ssidGroup) {
            ssidGroup = Layer::createGroup(record->ssid(), Layer::Maximum);
            ssidGroup->setMetric(MetricName::SignalStrength);
            addAndAggregate(strength, ssidGroup);
            ssidGroups.append(ssidGroup);
            ssidGroupByName.insert(record->ssid(), ssidGroup);
        }
        // A BSSID recorded more than once keeps the channel group, and so the channel and SSID, of
        // its first record.
        if (channelGroups.contains(record->bssid()))
            continue;
        Layer *channel = Layer::createGroup(channelLayerName(record->bssid(), record), Layer::Maximum);
        channel->setMetric(MetricName::SignalStrength);
        channel->setUsedBssid(record->bssid());
        addAndAggregate(ssidGroup, channel);
        channelGroups.insert(record->bssid(), channel);
    }

    for (const QString &client : clients) {
        if (!m_result->metrics(client).contains(MetricName::SignalStrength))
            continue;
        for (const Layer *ssidGroup : qAsConst(ssidGroups)) {
            // The group's name serves as the SSID in this query, so it must remain the bare SSID.
            for (const QString &bssid : m_result->bssidsOfServiceSet(client, ssidGroup->name())) {
                Layer *channel = channelGroups.value(bssid);
                // A BSSID the client reports but no access point record describes has no channel
                // group and is left out.
                if (channel)
                    addMetricLayer(channel, clientGroupName(m_result->hostType(client), client),
                                   MetricName::SignalStrength, client, bssid, false, true);
            }
        }
    }
    // Empty only when there are no access point records. Channel groups without any client layer
    // are kept.
    adoptWhenFilled(signals_, strength);
    adoptWhenFilled(network, signals_);
}

void HeatVorn::ecosystemLayers(Layer *ecosystem)
{
    const QStringList groups = m_result->ecosystemGroups();
    const QString deviceTag = QStringLiteral("ecosystem device");
    for (const QString &device : m_result->ecosystemDevices()) {
        Layer *deviceLayer = Layer::createGrouping(device, MetricName::EcosystemConnectedClientCount,
                                                   {{deviceTag, device}});
        // Its aggregate reaches the default case in Layer::generate(), which counts clients.
        Layer *counts = Layer::createGroup(MetricName::EcosystemConnectedClientCount, Layer::ECCC);
        for (const QString &group : groups) {
            addAndAggregate(counts, Layer::createGrouping(group, MetricName::EcosystemConnectedClientCount,
                                                          {{QStringLiteral("grouping"), group}, {deviceTag, device}}));
        }
        // Traffic alone is no reason to show a device, so its layers are made only once the counts
        // are in place. Without any groups the counts are deleted, then the device layer, and
        // finally buildTree() drops the whole ecosystem branch.
        if (adoptWhenFilled(deviceLayer, counts)) {
            Layer *traffic = Layer::createGroup(MetricName::EcosystemTraffic, Layer::Minimum);
            addAndAggregate(traffic, Layer::createGrouping(QStringLiteral("Upstream Rate"), MetricName::EcosystemUpstreamTxRate,
                                                           {{QStringLiteral("metric"), MetricName::EcosystemUpstreamTxRate}, {deviceTag, device}}));
            // The Rx metric is what is shown as the downstream rate, the Tx metric above as the
            // upstream one; the tag has to name the same metric as the layer.
            addAndAggregate(traffic, Layer::createGrouping(QStringLiteral("Downstream Rate"), MetricName::EcosystemUpstreamRxRate,
                                                           {{QStringLiteral("metric"), MetricName::EcosystemUpstreamRxRate}, {deviceTag, device}}));
            addAndAggregate(deviceLayer, traffic);
        }
        adoptWhenFilled(ecosystem, deviceLayer);
    }
}

Result *HeatVorn::result() const
{
    return m_result;
}
