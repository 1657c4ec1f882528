#pragma once

#include "ambclient.h"

#include <QString>
#include <QStringList>

// The agent's interface codes and bit masks as the records show them.
namespace AmbInterfaceNames {

// 0x1 "DHCP enabled"; no other bit has a name.
QStringList capabilities(quint32 bits);
// Every set bit of 0x1 b, 0x2 g, 0x4 a, 0x8 n, in that order.
QStringList phyTypes(quint32 bits);
// The first set bit of the low byte: Shared Key, WPA, WPA PSK, WPA2, WPA2 PSK; else empty.
QString authAlgo(quint32 bits);
// The first set bit of the low byte: WEP40, WEP104, WEP, TKIP, CCMP; else empty.
QString cipherAlgo(quint32 bits);

AmbClient::Type type(quint32 code);
// Codes outside the enumeration give its uninitialised value.
AmbClient::WlanL2Status wlanL2Status(quint32 code);
AmbClient::EnetL2Status enetL2Status(quint32 code);
AmbClient::L3Status l3Status(quint32 code);

} // namespace AmbInterfaceNames
