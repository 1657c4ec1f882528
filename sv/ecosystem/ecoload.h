#pragma once

#include <QString>
#include <QtGlobal>

// The bits per second that `clients` flows of `packetRate` packets of `frameSize`
// bytes put on the network, computed without overflow.
double ecoFlowLoad(quint64 clients, quint64 packetRate, quint64 frameSize);
// An intended load as the notices show it: in megabits per second.
QString ecoLoadText(double bitsPerSecond);
