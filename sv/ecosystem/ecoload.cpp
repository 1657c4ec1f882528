#include "ecoload.h"

double ecoFlowLoad(quint64 clients, quint64 packetRate, quint64 frameSize)
{
    return double(clients) * double(packetRate) * double(frameSize) * 8.0;
}

// As a Quantity in bits per second prints itself with the prefix Mega: three
// decimals, "Mbits/s".
QString ecoLoadText(double bitsPerSecond)
{
    const double megabits = (bitsPerSecond > -1e-12 && bitsPerSecond < 1e-12) ? 0.0 : bitsPerSecond * 1e-6;
    return QString::number(megabits, 'f', 3) + QStringLiteral(" Mbits/s");
}
