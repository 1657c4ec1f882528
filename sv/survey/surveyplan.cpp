/*
 * Builds the command tree that a survey runs, from the connected interfaces, the configured steps
 * and the SLAs. Wireless checks and traffic are first collected into the separate groups of a
 * Build, and only then are the groups appended to one main sequence, since the order of appending
 * is the order of running. ClientReferences, children of that sequence, let several tasks share
 * one interface and match it again when its device resyncs. A traffic task is listed in two
 * groups: its first run sets the flow up and its second measures.
 */
#include "surveyplan.h"

#include "clientstatemonitor.h"
#include "connector.h"
#include "httptraffic.h"
#include "mockdata.h"
#include "phyrate.h"
#include "scanner.h"
#include "snrinfo.h"
#include "tcpspeedtraffic.h"
#include "udpspeedtraffic.h"
#include "udptraffic.h"
#include "videotraffic.h"
#include "voicetraffic.h"

#include "agentproto/flowrequestcommand.h"
#include "agentproto/parallelcommand.h"
#include "agentproto/resynccommand.h"
#include "agentproto/sequentialcommand.h"
#include "agentproto/sixoctetaddress.h"
#include "agentproto/sleepcommand.h"
#include "agentproto/startflowcommand.h"
#include "base/trace.h"
#include "document/config.h"
#include "document/result.h"
#include "document/slaflow.h"
#include "document/station.h"
#include "document/trafficsla.h"
#include "engine/client.h"
#include "engine/clientreference.h"
#include "engine/device.h"
#include "engine/manager.h"
#include "engine/surveylists.h"
#include "engine/surveyor.h"

#include <QHostAddress>
#include <QSet>

static int traceLevel = 1;

namespace SurveyPlan {

namespace {

// Pause between the setup of flows and their start, for measured traffic and speed tests alike.
const int settleMsecs = 3000;

EcosystemTaskMaker &ecosystemTaskMaker()
{
    // Created on first use, so a maker can be set at any time, even during static initialisation;
    // it stays empty until then.
    static EcosystemTaskMaker maker;
    return maker;
}

QString nameOf(ClientReference *reference)
{
    return reference->client() ? reference->client()->displayName() : reference->name();
}

// The working data of one build.
struct Build
{
    Result *result = nullptr;
    Surveyor *surveyor = nullptr;
    Config *config = nullptr;
    SequentialCommand *main = nullptr;
    // The passes of the main sequence, in the order they run.
    SequentialCommand *ecosystem = new SequentialCommand;
    ParallelCommand *scanners = new ParallelCommand;
    ParallelCommand *connectors = new ParallelCommand;
    ParallelCommand *snrs = new ParallelCommand;
    ParallelCommand *setup = new ParallelCommand;
    ParallelCommand *measuring = new ParallelCommand;
    SequentialCommand *speedTests = new SequentialCommand;
    ParallelCommand *phys = new ParallelCommand;
    QSet<Device *> devices;
    QList<Client *> trafficClients;
    // Set by one scanned interface without a usable connection; it then keeps all SLA traffic out
    // of the plan.
    bool notConnected = false;

    ClientReference *makeReference(Client *client)
    {
        // The main sequence as parent ties the lifetime of the reference to the plan and is also
        // what lets referenceOf find it.
        auto *reference = new ClientReference(main);
        reference->setClient(client);
        Device *device = client->device();
        // Direct, so the reference is matched before the resync signal returns to its sender, not
        // on a later turn of the event loop.
        QObject::connect(device, qOverload<Client *>(&Device::resync), reference, &ClientReference::matchClient,
                         Qt::DirectConnection);
        devices.insert(device);
        return reference;
    }

    // The last reference bound to the interface, or none.
    ClientReference *referenceOf(Client *client) const
    {
        ClientReference *found = nullptr;
        for (ClientReference *reference : main->findChildren<ClientReference *>())
            if (reference->client() == client)
                found = reference;
        return found;
    }
};

template <typename Task>
Task *clientTask(const char *what, ClientReference *reference)
{
    SV_TRACE_DEBUG << what << nameOf(reference);
    auto *task = new Task;
    task->setClientReference(reference);
    return task;
}

template <typename Task>
Task *trafficTask(const char *what, ClientReference *survey, ClientReference *stationary, Result *result,
                  const SlaFlow &flow, const QString &name = QString())
{
    SV_TRACE_DEBUG << what << "\n    with assessment" << nameOf(survey) << "\n    and stationary"
                   << nameOf(stationary);
    auto *task = new Task;
    if (!name.isEmpty())
        task->setName(name);
    QObject::connect(task, &Traffic::addMeasurement, result, &Result::addMeasurement);
    task->setStationaryClient(stationary);
    task->setSurveyClient(survey);
    // Applied over the defaults of the task's constructor: ports, payload, rate, frame count,
    // duration and direction all come from the SLA.
    applySlaFlow(task, flow);
    return task;
}

template <typename FlowCommand>
FlowCommand *flowCommand(const char *what, Client *client)
{
    SV_TRACE_DEBUG << what << client->displayName();
    auto *command = new FlowCommand;
    command->setProtocol(client->device()->protocol());
    command->setFlowNum(0);
    return command;
}

Command *createResyncCommand(Device *device)
{
    SV_TRACE_DEBUG << "adding resync command for" << device->alias();
    auto *command = new ResyncCommand;
    command->setDevice(device);
    return command;
}

// Appends the group to the main sequence, or drops it when it holds nothing.
bool appendUnlessEmpty(SequentialCommand *main, CompositeCommand *group)
{
    // A dropped group must not be used again; the result tells the caller whether steps that
    // depend on the group make sense.
    if (group->children().isEmpty()) {
        group->deleteLater();
        return false;
    }
    main->append(group);
    return true;
}

} // namespace

void setEcosystemTaskMaker(const EcosystemTaskMaker &maker)
{
    ecosystemTaskMaker() = maker;
}

QStringList configuredSteps()
{
    const QString steps = qEnvironmentVariable("SV_CONFIG");
    // An empty variable counts as unset. Names are not trimmed, so "data, scan" yields " scan"
    // with a blank, which does not match the scan step.
    return (steps.isEmpty() ? QStringLiteral("scan,data,voice,video,parallel") : steps).split(QLatin1Char(','));
}

void applySlaFlow(Traffic *traffic, const SlaFlow &flow)
{
    traffic->setDscp(flow.dscp);
    traffic->setSurveyPort(flow.sourcePort);
    traffic->setStationaryPort(flow.destinationPort);
    traffic->setPayload(flow.payload);
    // Clamped before the cast: -1 would otherwise become 4294967295.
    traffic->setPayloadSize(quint32(qMax(0, flow.payloadSize)));
    traffic->setRate(flow.packetRate);
    traffic->setNumFrames(flow.numFrames);
    traffic->setDuration(int(flow.duration));
    traffic->setDirection(Traffic::directionFromText(flow.direction));
}

CommandList createSlaTraffic(const QList<TrafficSla *> &slas, ClientReference *survey,
                             ClientReference *stationary, Result *result)
{
    CommandList tasks;
    for (TrafficSla *sla : slas) {
        if (!sla->enabled())
            continue;
        const SlaFlow flow = sla->flowSpec(false);
        // The protocol is tested before the application, so a video SLA over TCP becomes an
        // HttpTraffic. Video and voice come before plain UDP, which would else take them. An SLA
        // that fits no branch adds nothing.
        if (sla->protocol() == QLatin1String("HTTP") || sla->protocol() == QLatin1String("TCP")) {
            const QString hostType = sla->hostType();
            const bool named = hostType != QLatin1String("Laptop") && hostType != QLatin1String("Smartphone");
            tasks << trafficTask<HttpTraffic>("creating TCP traffic", survey, stationary, result, flow,
                                              named ? QStringLiteral("data") : QString());
        } else if (sla->application() == QLatin1String("Video")) {
            tasks << trafficTask<VideoTraffic>("creating video traffic", survey, stationary, result, flow);
        } else if (sla->application() == QLatin1String("Voice")) {
            auto *voice = trafficTask<VoiceTraffic>("creating voice traffic", survey, stationary, result, flow);
            // applySlaFlow does not cover the codec, so it is set here.
            voice->setCodec(VoiceTraffic::codecFromText(sla->codec()));
            tasks << voice;
        } else if (sla->protocol() == QLatin1String("UDP")) {
            tasks << trafficTask<UdpTraffic>("creating UDP traffic", survey, stationary, result, flow);
        }
    }
    return tasks;
}

Command *buildAssessment(const SurveyStart &start, Surveyor *surveyor)
{
    // Mock data replaces the whole plan: with SV_MOCK set, none of the commands for agents are
    // built.
    if (!qEnvironmentVariable("SV_MOCK").isEmpty())
        return createMockData(qobject_cast<Result *>(start.result.data()));
    return buildSurveyPlan(start, surveyor);
}

namespace {

// Scans, connection and SNR checks and PHY-rate reads on every survey interface.
void addWirelessChecks(Build &build, const SurveyLists &lists, ClientStateMonitor &monitor)
{
    for (Client *client : lists.surveyWirelessPerDevice()) {
        ClientReference *reference = build.makeReference(client);
        monitor.addClient(client);
        auto *scanner = clientTask<Scanner>("adding scanner for", reference);
        QObject::connect(scanner, &Scanner::addMeasurements, build.result, &Result::addMeasurements);
        QObject::connect(scanner, &Scanner::addAccessPoint, build.result, &Result::addAccessPoint);
        build.scanners->append(scanner);
        // Scan and PHY rate are planned for every interface in this loop, connector and SNR only
        // for one that is connected and has a BSSID in MAC form.
        if (client->l3Status() == AmbClient::Connected && isMacAddressText(client->bssid())) {
            auto *connector = clientTask<Connector>("adding connector for", reference);
            QObject::connect(connector, &Connector::addMeasurement, build.result, &Result::addMeasurement);
            connector->setReconnect(false);
            build.connectors->append(connector);
            auto *snr = clientTask<SnrInfo>("adding SNR info for", reference);
            QObject::connect(snr, &SnrInfo::addMeasurement, build.result, &Result::addMeasurement);
            build.snrs->append(snr);
        } else {
            build.notConnected = true;
        }
        auto *phy = clientTask<PhyRate>("adding PHY rate for", reference);
        QObject::connect(phy, &PhyRate::addMeasurement, build.result, &Result::addMeasurement);
        build.phys->append(phy);
        if (!build.trafficClients.contains(client))
            build.trafficClients.append(client);
    }
}

// The server's first connected interface, or the one at the address its agent is
// reached at: an agent bound to one address of a multi-homed host sends from that
// address only, so traffic aimed at another of its interfaces finds nobody.
Client *serverInterfaceOf(Device *server)
{
    Client *chosen = nullptr;
    // A text that is no IP address gives a null QHostAddress, and the first connected interface is
    // then taken.
    const QHostAddress reachedAt(server->address());
    for (Client *candidate : server->findChildren<Client *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (candidate->l3Status() != AmbClient::Connected)
            continue;
        if (!chosen)
            chosen = candidate;
        if (!reachedAt.isNull() && candidate->ipAddress() == reachedAt)
            return candidate;
    }
    return chosen;
}

// An optional SLA of a laptop or smartphone runs as a speed test of its own, after
// the measured traffic: set up and settle, then start both ends and measure.
void addSpeedTest(Build &build, TrafficSla *sla, Client *s, Client *t, ClientReference *survey,
                  ClientReference *stationary)
{
    Traffic *speedTest = nullptr;
    if (sla->protocol() == QLatin1String("UDP"))
        speedTest = trafficTask<UdpSpeedTraffic>("creating UDP speed test traffic", survey, stationary, build.result,
                                                 sla->flowSpec(false));
    else if (sla->protocol() == QLatin1String("TCP"))
        speedTest = trafficTask<TcpSpeedTraffic>("creating TCP speed test traffic", survey, stationary, build.result,
                                                 sla->flowSpec(false));
    if (!speedTest)
        return;
    // The one speedTest object stands in both groups, with the pause between its two runs, so the
    // set-up group must be appended before the run group.
    auto *setUp = new SequentialCommand;
    setUp->append(speedTest);
    setUp->append(new Sleep(settleMsecs, setUp));
    auto *run = new ParallelCommand;
    run->append(flowCommand<StartFlowCommand>("adding flow starter for", t));
    run->append(flowCommand<StartFlowCommand>("adding flow starter for", s));
    run->append(speedTest);
    build.speedTests->append(setUp);
    build.speedTests->append(run);
}

// The traffic of the SLAs of the survey interface's host type, between it and the
// interface of its stationary server.
void addTraffic(Build &build, Client *s, Client *t, ClientStateMonitor &monitor)
{
    // The wireless checks may already have made a reference for this interface; reusing it avoids
    // a second one.
    ClientReference *survey = build.referenceOf(s);
    ClientReference *stationary = build.referenceOf(t);
    if (!survey)
        survey = build.makeReference(s);
    if (!stationary)
        stationary = build.makeReference(t);
    if (!build.trafficClients.contains(s))
        build.trafficClients.append(s);
    // Servers go to the front, so their flow starters are listed before those of the survey side:
    // a laptop and its server give server, laptop, and a second laptop on the same server is added
    // at the end.
    if (!build.trafficClients.contains(t))
        build.trafficClients.prepend(t);
    monitor.addClient(s);

    const QString hostType = s->device()->profile();
    const QList<TrafficSla *> slas =
        build.config ? build.config->trafficSlasForHostType(hostType) : QList<TrafficSla *>();
    if (slas.isEmpty())
        return;
    QString hostTemplate = slas.first()->hostTemplate();
    if (hostTemplate.isNull())
        hostTemplate = hostType;
    if (hostTemplate != QLatin1String("Laptop") && hostTemplate != QLatin1String("Smartphone")) {
        // For other templates the optional flag is not looked at: enabled optional SLAs run here
        // as measured traffic.
        build.setup->append(createSlaTraffic(slas, survey, stationary, build.result));
        return;
    }
    QList<TrafficSla *> kept;
    for (TrafficSla *sla : slas) {
        // Checked here as well as in createSlaTraffic, because a disabled optional SLA would
        // otherwise become a speed test.
        if (!sla->enabled())
            continue;
        if (sla->optional())
            addSpeedTest(build, sla, s, t, survey, stationary);
        else
            kept << sla;
    }
    build.setup->append(createSlaTraffic(kept, survey, stationary, build.result));
}

// Before the passes: a resync of every agent, then the destruction of the flows
// every traffic interface may still hold from an earlier cycle.
void addPreparation(Build &build)
{
    if (!build.devices.isEmpty()) {
        auto *resyncs = new ParallelCommand;
        for (Device *device : qAsConst(build.devices))
            resyncs->append(createResyncCommand(device));
        build.main->append(resyncs);
    }
    if (!build.trafficClients.isEmpty()) {
        auto *destroyers = new ParallelCommand;
        for (Client *client : qAsConst(build.trafficClients)) {
            Device *device = client->device();
            // Drops every connection from the device to the surveyor, so repeated plans or two
            // interfaces of one device leave a single onDeviceDestroyed connection. Any other
            // connection between the two has to be made after this point to survive.
            QObject::disconnect(device, nullptr, build.surveyor, nullptr);
            QObject::connect(device, &QObject::destroyed, build.surveyor, &Surveyor::onDeviceDestroyed);
            destroyers->append(flowCommand<DestroyFlowCommand>("adding flow destroyer for", client));
        }
        build.main->append(destroyers);
    }
}

} // namespace

Command *buildSurveyPlan(const SurveyStart &start, Surveyor *surveyor)
{
    auto *result = qobject_cast<Result *>(start.result.data());
    if (!result || !surveyor->manager())
        return nullptr;
    // A Build allocates its groups at once and without a parent, so the checks that can give up
    // come first.
    Build build;
    build.result = result;
    build.surveyor = surveyor;
    build.config = qobject_cast<Config *>(start.planConfig.data());
    build.main = new SequentialCommand;

    // Lives only for this build: clients are added while the plan is collected, and addStations
    // must run after the last of them and before the function ends.
    ClientStateMonitor monitor;
    QObject::connect(&monitor, &ClientStateMonitor::addStation, result, &Result::addStation);
    const SurveyLists lists = surveyor->manager()->surveyLists();
    if (configuredSteps().contains(QLatin1String("scan")))
        addWirelessChecks(build, lists, monitor);
    // Traffic needs a connected stationary end and no scanned interface marked as unconnected.
    // Without the scan step nothing sets notConnected, so only the first condition counts.
    if (lists.firstConnectedStationary() && !build.notConnected) {
        for (Client *s : lists.connectedSurveyPerDevice()) {
            auto *server = qobject_cast<Device *>(s->device()->associatedDevice());
            if (Client *t = server ? serverInterfaceOf(server) : nullptr)
                addTraffic(build, s, t, monitor);
        }
    }
    // The starters come before the traffic tasks in the measuring group. With no setup there is
    // nothing to start, and the group stays empty and is dropped below.
    if (!build.setup->children().isEmpty()) {
        for (Client *client : qAsConst(build.trafficClients))
            build.measuring->append(flowCommand<StartFlowCommand>("adding flow starter for", client));
        build.measuring->append(build.setup->children());
    }
    monitor.addStations();

    // Must come after the collecting, as it reads the final devices and traffic clients, and
    // before the passes are appended, so that old flows are destroyed before new ones are set up.
    addPreparation(build);
    // The ecosystem queries plug in here.
    if (ecosystemTaskMaker())
        build.ecosystem->append(ecosystemTaskMaker()(result));
    appendUnlessEmpty(build.main, build.ecosystem);
    appendUnlessEmpty(build.main, build.scanners);
    appendUnlessEmpty(build.main, build.connectors);
    appendUnlessEmpty(build.main, build.snrs);
    if (appendUnlessEmpty(build.main, build.setup))
        build.main->append(new Sleep(settleMsecs, build.main));
    appendUnlessEmpty(build.main, build.measuring);
    appendUnlessEmpty(build.main, build.speedTests);
    // PHY rates are read last, after the traffic has used the link.
    appendUnlessEmpty(build.main, build.phys);

    if (build.main->children().isEmpty()) {
        delete build.main;
        return nullptr;
    }
    auto *root = new ParallelCommand;
    root->append(build.main);
    return root;
}

} // namespace SurveyPlan
