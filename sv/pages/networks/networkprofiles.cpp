/*
 * Supplies the choosers' fixed entries, a free default name and the update of references after a
 * renaming.
 */
#include "networkprofiles.h"

#include "document/config.h"
#include "document/ecosystemtype.h"

namespace NetworkProfiles {

QString noneEntry()
{
    return QStringLiteral("<None>");
}

QString newEntry()
{
    return QStringLiteral("<New...>");
}

QString manageEntry()
{
    return QStringLiteral("<Manage...>");
}

QString generatedName(Config *config)
{
    // Moves on even if the name is never used: with "New Network 1" taken, the first call returns
    // "New Network 2" and the next one starts at 3.
    static int counter = 1;
    for (;;) {
        const QString candidate = QStringLiteral("New Network %1").arg(counter++);
        if (!config || !config->network(candidate))
            return candidate;
    }
}

void renameReferences(Config *config, const QString &from, const QString &to)
{
    if (!config || from == to)
        return;
    for (EcosystemType *type : config->ecosystemTypes()) {
        for (EcosystemDetail *detail : type->details()) {
            if (detail->network() == from)
                detail->setNetwork(to);
        }
    }
}

} // namespace NetworkProfiles
