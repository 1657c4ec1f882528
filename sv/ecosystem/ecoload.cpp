#include "ecoload.h"

#include "results/quantity.h"

double ecoFlowLoad(quint64 clients, quint64 packetRate, quint64 frameSize)
{
    return double(clients) * double(packetRate) * double(frameSize) * 8.0;
}

QString ecoLoadText(double bitsPerSecond)
{
    return Quantity(bitsPerSecond, Quantity::BitsPerSecond).toString(Quantity::Mega);
}
