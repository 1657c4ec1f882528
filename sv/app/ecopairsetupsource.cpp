/*
 * Configuration values are copied into plain structs here and carried between threads. A request
 * from the ecosystem controller is queued to the model's thread, read there from the project's
 * first configuration, and queued back to the controller's thread, where the caller's callback
 * receives it.
 */
#include "ecopairsetupsource.h"

#include "document/config.h"
#include "document/ecosystemtype.h"
#include "document/project.h"
#include "document/slaflow.h"
#include "document/trafficsla.h"
#include "model.h"

#include "ecosystem/ecosystem.h"

#include <QPointer>

EcoPairSetup ecoPairSetupFrom(const Config *config, const QString &profile)
{
    EcoPairSetup setup;
    if (!config)
        return setup;
    for (const EcosystemDetail *detail : config->ecosystemDetails(profile))
        setup.details << EcoDetailRow{detail->hostType(), detail->targetClient(), detail->power()};
    for (const TrafficSla *sla : config->trafficSlas()) {
        EcoTrafficSla copy;
        copy.hostType = sla->hostType();
        copy.protocol = sla->protocol();
        copy.direction = sla->direction();
        copy.application = sla->application();
        copy.enabled = sla->enabled();
        copy.optional = sla->optional();
        // One call feeds all four fields; a second call could draw another client port, and the
        // copy would then mix two flows.
        const SlaFlow flow = sla->flowSpec(true);
        copy.flow.clientPort = flow.sourcePort;
        copy.flow.serverPort = flow.destinationPort;
        copy.flow.payloadSize = flow.payloadSize;
        copy.flow.packetRate = flow.packetRate;
        setup.trafficSlas << copy;
    }
    return setup;
}

void installEcosystemSetupSource(Ecosystem *ecosystem)
{
    ecosystem->setSetupSource([ecosystem](const QString &profile, std::function<void(const EcoPairSetup &)> deliver) {
        Model *model = Model::instance();
        if (!model) {
            // Without a model the callback runs at once in the calling thread, with an empty
            // setup.
            deliver(EcoPairSetup());
            return;
        }
        const QPointer<Ecosystem> target(ecosystem);
        QMetaObject::invokeMethod(
            model,
            [model, profile, deliver, target] {
                const Project *project = model->project();
                const EcoPairSetup setup = ecoPairSetupFrom(project ? project->firstConfig() : nullptr, profile);
                // If the controller is gone by now, the copied setup is dropped and the callback
                // is not called.
                if (target)
                    QMetaObject::invokeMethod(
                        target, [deliver, setup] { deliver(setup); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
}
