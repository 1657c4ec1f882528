#pragma once

#include "ecosystem/ecopairsetup.h"

#include <QString>

class Config;
class Ecosystem;

// The values a device pair of ecosystem type `profile` runs on, copied from the
// configuration: the type's rows and every traffic SLA, each SLA with its flow drawn
// once (a random client-side port for data flows). Empty for a null configuration.
EcoPairSetup ecoPairSetupFrom(const Config *config, const QString &profile);

// Lets the ecosystem controller read the model's project: each pair's values are
// copied in the GUI thread, where the project lives, and handed back to the
// controller's thread.
void installEcosystemSetupSource(Ecosystem *ecosystem);
