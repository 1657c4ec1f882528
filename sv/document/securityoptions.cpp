/*
 * Holds the fixed tables of WiFi security choices: the authentication methods, and for each the
 * encryption and key types that go with it. Names are compared exactly, including case, and an
 * unknown method gets an empty list.
 */
#include "securityoptions.h"

namespace SecurityOptions {

const QStringList &authenticationMethods()
{
    // Built once, so the returned reference stays valid between calls. A method added here also
    // needs a branch in encryptionTypes() and, if it takes a key type, in keyTypes().
    static const QStringList methods = {
        QStringLiteral("Open"), QStringLiteral("Shared"), QStringLiteral("WPA"),
        QStringLiteral("WPA2"), QStringLiteral("DWEP"),   QStringLiteral("LEAP"),
    };
    return methods;
}

static bool isOneOf(const QString &method, const char *first, const char *second)
{
    return method == QLatin1String(first) || method == QLatin1String(second);
}

QStringList encryptionTypes(const QString &method)
{
    if (isOneOf(method, "Open", "Shared"))
        return {QStringLiteral("None"), QStringLiteral("WEP40"), QStringLiteral("WEP104")};
    if (isOneOf(method, "WPA", "WPA2"))
        return {QStringLiteral("TKIP"), QStringLiteral("AES-CCMP")};
    if (isOneOf(method, "DWEP", "LEAP"))
        return {QStringLiteral("WEP40"), QStringLiteral("WEP104")};
    return {};
}

QStringList keyTypes(const QString &method)
{
    if (isOneOf(method, "WPA", "WPA2"))
        return {QStringLiteral("PSK"),  QStringLiteral("EAP-TLS"), QStringLiteral("EAP-TTLS"),
                QStringLiteral("PEAP-MSCHAPv2"), QStringLiteral("LEAP"), QStringLiteral("EAP-FAST")};
    if (method == QLatin1String("DWEP"))
        return {QStringLiteral("EAP-TLS"), QStringLiteral("EAP-TTLS"),
                QStringLiteral("PEAP-MSCHAPv2")};
    // "LEAP" is both a method and a key type; as a method it admits only itself.
    if (method == QLatin1String("LEAP"))
        return {QStringLiteral("LEAP")};
    return {};
}

} // namespace SecurityOptions
