/*
 * Translates the numeric codes and bit masks of an agent's interface records into names and
 * enumeration values. Masks are looked up in tables, giving either all matching names or just the
 * first. Plain codes are range-checked before the cast, so unknown numbers never become invalid
 * enumeration values.
 */
#include "ambinterfacenames.h"

namespace AmbInterfaceNames {

namespace {

struct BitName
{
    quint32 bit;
    const char *name;
};

// Row order matters: it sets the order of the names in a list and decides which one firstSetBit
// returns.
const BitName phyTypeNames[] = {{0x1, "802.11 b"}, {0x2, "802.11 g"}, {0x4, "802.11 a"}, {0x8, "802.11 n"}};
const BitName authNames[] = {{0x1, "Shared Key"}, {0x2, "WPA"}, {0x4, "WPA PSK"}, {0x8, "WPA2"}, {0x10, "WPA2 PSK"}};
const BitName cipherNames[] = {{0x1, "WEP40"}, {0x2, "WEP104"}, {0x4, "WEP"}, {0x8, "TKIP"}, {0x10, "CCMP"}};

template <size_t N>
QStringList everySetBit(const BitName (&table)[N], quint32 bits)
{
    // Bits without a row are ignored: 0x13 against the phy table gives "802.11 b" and "802.11 g".
    QStringList names;
    for (const BitName &entry : table) {
        if (bits & entry.bit)
            names << QLatin1String(entry.name);
    }
    return names;
}

template <size_t N>
QString firstSetBit(const BitName (&table)[N], quint32 bits)
{
    // The lowest listed bit wins: 0x6 against the authentication table gives "WPA", not "WPA PSK".
    for (const BitName &entry : table) {
        if (bits & entry.bit)
            return QLatin1String(entry.name);
    }
    return QString();
}

} // namespace

QStringList capabilities(quint32 bits)
{
    if (bits & 0x1)
        return {QStringLiteral("DHCP enabled")};
    return {};
}

QStringList phyTypes(quint32 bits)
{
    return everySetBit(phyTypeNames, bits);
}

QString authAlgo(quint32 bits)
{
    return firstSetBit(authNames, bits);
}

QString cipherAlgo(quint32 bits)
{
    return firstSetBit(cipherNames, bits);
}

AmbClient::Type type(quint32 code)
{
    if (code == AmbClient::Ethernet || code == AmbClient::Wireless)
        return AmbClient::Type(code);
    return AmbClient::Unknown;
}

AmbClient::WlanL2Status wlanL2Status(quint32 code)
{
    // The code is unsigned, so one upper bound is enough. This holds while the error value stays
    // the highest in its enumeration; a status added after it would read as uninitialised. The two
    // functions below rely on the same order.
    return code <= AmbClient::WlanError ? AmbClient::WlanL2Status(code) : AmbClient::WlanUninitialized;
}

AmbClient::EnetL2Status enetL2Status(quint32 code)
{
    return code <= AmbClient::EnetError ? AmbClient::EnetL2Status(code) : AmbClient::EnetUninitialized;
}

AmbClient::L3Status l3Status(quint32 code)
{
    return code <= AmbClient::Error ? AmbClient::L3Status(code) : AmbClient::Uninitialized;
}

} // namespace AmbInterfaceNames
