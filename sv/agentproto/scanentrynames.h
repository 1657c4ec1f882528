#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a scan entry's raw fields read as text.
namespace ScanEntryNames {

// One name per 802.11 rate code (Mbit/s, "(b)" appended for a basic rate);
// unknown codes without the basic bit give no name.
QStringList supportedRates(const QByteArray &rateCodes);
// The thirteen lines describing an 802.11 capability-information field.
QStringList capabilities(quint16 info);

} // namespace ScanEntryNames
