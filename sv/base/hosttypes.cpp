/*
 * Supplies the fixed host type list and maps one legacy stored name to its current one, passing
 * other names through unchanged.
 */
#include "hosttypes.h"

const QStringList &builtInHostTypes()
{
    // Built on the first call; the returned reference stays valid afterwards.
    static const QStringList types = {
        QStringLiteral("Laptop"),          QStringLiteral("Smartphone"),
        QStringLiteral("Patient Monitor"), QStringLiteral("Scanner"),
        QStringLiteral("VoFi"),            QStringLiteral("Ecosystem Laptop"),
        QStringLiteral("Ecosystem Smartphone"),
    };
    return types;
}

QString currentHostTypeName(const QString &storedHostType)
{
    return storedHostType == QLatin1String("PDA") ? QStringLiteral("Smartphone")
                                                  : storedHostType;
}
