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

const int settleMsecs = 3000;

EcosystemTaskMaker &ecosystemTaskMaker()
{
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
    QSet<Device *> devices;
    QList<Client *> trafficClients;
    bool notConnected = false;

    ClientReference *makeReference(Client *client)
    {
        auto *reference = new ClientReference(main);
        reference->setClient(client);
        Device *device = client->device();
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
    return (steps.isEmpty() ? QStringLiteral("scan,data,voice,video,parallel") : steps).split(QLatin1Char(','));
}

void applySlaFlow(Traffic *traffic, const SlaFlow &flow)
{
    traffic->setDscp(flow.dscp);
    traffic->setSurveyPort(flow.sourcePort);
    traffic->setStationaryPort(flow.destinationPort);
    traffic->setPayload(flow.payload);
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
        if (sla->protocol() == QLatin1String("HTTP") || sla->protocol() == QLatin1String("TCP")) {
            const QString hostType = sla->hostType();
            const bool named = hostType != QLatin1String("Laptop") && hostType != QLatin1String("Smartphone");
            tasks << trafficTask<HttpTraffic>("creating TCP traffic", survey, stationary, result, flow,
                                              named ? QStringLiteral("data") : QString());
        } else if (sla->application() == QLatin1String("Video")) {
            tasks << trafficTask<VideoTraffic>("creating video traffic", survey, stationary, result, flow);
        } else if (sla->application() == QLatin1String("Voice")) {
            auto *voice = trafficTask<VoiceTraffic>("creating voice traffic", survey, stationary, result, flow);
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
    if (!qEnvironmentVariable("SV_MOCK").isEmpty())
        return createMockData(qobject_cast<Result *>(start.result.data()));
    return buildSurveyPlan(start, surveyor);
}

Command *buildSurveyPlan(const SurveyStart &start, Surveyor *surveyor)
{
    auto *result = qobject_cast<Result *>(start.result.data());
    if (!result || !surveyor->manager())
        return nullptr;
    Build build;
    build.result = result;
    build.surveyor = surveyor;
    build.config = qobject_cast<Config *>(start.planConfig.data());

    const QStringList steps = configuredSteps();
    ClientStateMonitor monitor;
    QObject::connect(&monitor, &ClientStateMonitor::addStation, result, &Result::addStation);
    auto *root = new ParallelCommand;
    build.main = new SequentialCommand;
    auto *ecosystem = new SequentialCommand;
    auto *scanners = new ParallelCommand;
    auto *connectors = new ParallelCommand;
    auto *snrs = new ParallelCommand;
    auto *setup = new ParallelCommand;
    auto *measuring = new ParallelCommand;
    auto *speedTests = new SequentialCommand;
    auto *phys = new ParallelCommand;
    const SurveyLists lists = surveyor->manager()->surveyLists();

    if (steps.contains(QLatin1String("scan"))) {
        for (Client *client : lists.surveyWirelessPerDevice()) {
            ClientReference *reference = build.makeReference(client);
            monitor.addClient(client);
            auto *scanner = clientTask<Scanner>("adding scanner for", reference);
            QObject::connect(scanner, &Scanner::addMeasurements, result, &Result::addMeasurements);
            QObject::connect(scanner, &Scanner::addAccessPoint, result, &Result::addAccessPoint);
            scanners->append(scanner);
            if (client->l3Status() == AmbClient::Connected && isMacAddressText(client->bssid())) {
                auto *connector = clientTask<Connector>("adding connector for", reference);
                QObject::connect(connector, &Connector::addMeasurement, result, &Result::addMeasurement);
                connector->setReconnect(false);
                connectors->append(connector);
                auto *snr = clientTask<SnrInfo>("adding SNR info for", reference);
                QObject::connect(snr, &SnrInfo::addMeasurement, result, &Result::addMeasurement);
                snrs->append(snr);
            } else {
                build.notConnected = true;
            }
            auto *phy = clientTask<PhyRate>("adding PHY rate for", reference);
            QObject::connect(phy, &PhyRate::addMeasurement, result, &Result::addMeasurement);
            phys->append(phy);
            if (!build.trafficClients.contains(client))
                build.trafficClients.append(client);
        }
    }

    if (lists.firstConnectedStationary() && !build.notConnected) {
        for (Client *s : lists.connectedSurveyPerDevice()) {
            auto *partnerDevice = qobject_cast<Device *>(s->device()->associatedDevice());
            if (!partnerDevice)
                continue;
            // The server's first connected interface, or the one at the address its agent is
            // reached at: an agent bound to one address of a multi-homed host sends from that
            // address only, so traffic aimed at another of its interfaces finds nobody.
            Client *t = nullptr;
            const QHostAddress reachedAt(partnerDevice->address());
            for (Client *candidate : partnerDevice->findChildren<Client *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (candidate->l3Status() != AmbClient::Connected)
                    continue;
                if (!t)
                    t = candidate;
                if (!reachedAt.isNull() && candidate->ipAddress() == reachedAt) {
                    t = candidate;
                    break;
                }
            }
            if (!t)
                continue;
            ClientReference *survey = build.referenceOf(s);
            ClientReference *stationary = build.referenceOf(t);
            if (!survey)
                survey = build.makeReference(s);
            if (!stationary)
                stationary = build.makeReference(t);
            if (!build.trafficClients.contains(s))
                build.trafficClients.append(s);
            if (!build.trafficClients.contains(t))
                build.trafficClients.prepend(t);
            monitor.addClient(s);

            const QString hostType = s->device()->profile();
            const QList<TrafficSla *> slas =
                build.config ? build.config->trafficSlasForHostType(hostType) : QList<TrafficSla *>();
            if (slas.isEmpty())
                continue;
            QString hostTemplate = slas.first()->hostTemplate();
            if (hostTemplate.isNull())
                hostTemplate = hostType;
            if (hostTemplate != QLatin1String("Laptop") && hostTemplate != QLatin1String("Smartphone")) {
                setup->append(createSlaTraffic(slas, survey, stationary, result));
                continue;
            }
            QList<TrafficSla *> kept;
            for (TrafficSla *sla : slas) {
                if (!sla->enabled())
                    continue;
                if (!sla->optional()) {
                    kept << sla;
                    continue;
                }
                Traffic *speedTest = nullptr;
                if (sla->protocol() == QLatin1String("UDP"))
                    speedTest = trafficTask<UdpSpeedTraffic>("creating UDP speed test traffic", survey, stationary,
                                                             result, sla->flowSpec(false));
                else if (sla->protocol() == QLatin1String("TCP"))
                    speedTest = trafficTask<TcpSpeedTraffic>("creating TCP speed test traffic", survey, stationary,
                                                             result, sla->flowSpec(false));
                if (!speedTest)
                    continue;
                auto *setUp = new SequentialCommand;
                setUp->append(speedTest);
                setUp->append(new Sleep(settleMsecs, setUp));
                auto *run = new ParallelCommand;
                run->append(flowCommand<StartFlowCommand>("adding flow starter for", t));
                run->append(flowCommand<StartFlowCommand>("adding flow starter for", s));
                run->append(speedTest);
                speedTests->append(setUp);
                speedTests->append(run);
            }
            setup->append(createSlaTraffic(kept, survey, stationary, result));
        }
    }

    if (!setup->children().isEmpty()) {
        for (Client *client : qAsConst(build.trafficClients))
            measuring->append(flowCommand<StartFlowCommand>("adding flow starter for", client));
        measuring->append(setup->children());
    }

    monitor.addStations();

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
            QObject::disconnect(device, nullptr, surveyor, nullptr);
            QObject::connect(device, &QObject::destroyed, surveyor, &Surveyor::onDeviceDestroyed);
            destroyers->append(flowCommand<DestroyFlowCommand>("adding flow destroyer for", client));
        }
        build.main->append(destroyers);
    }

    // The ecosystem queries plug in here.
    if (ecosystemTaskMaker())
        ecosystem->append(ecosystemTaskMaker()(result));

    appendUnlessEmpty(build.main, ecosystem);
    appendUnlessEmpty(build.main, scanners);
    appendUnlessEmpty(build.main, connectors);
    appendUnlessEmpty(build.main, snrs);
    if (appendUnlessEmpty(build.main, setup))
        build.main->append(new Sleep(settleMsecs, build.main));
    appendUnlessEmpty(build.main, measuring);
    appendUnlessEmpty(build.main, speedTests);
    appendUnlessEmpty(build.main, phys);

    if (build.main->children().isEmpty()) {
        delete build.main;
        delete root;
        return nullptr;
    }
    root->append(build.main);
    return root;
}

} // namespace SurveyPlan
