/*
 * Picks copies of the matching traffic SLAs; no match gives an empty list.
 */
#include "ecopairsetup.h"

QList<EcoTrafficSla> EcoPairSetup::trafficSlasForHostType(const QString &hostType) const
{
    QList<EcoTrafficSla> slas;
    for (const EcoTrafficSla &sla : trafficSlas) {
        if (sla.hostType == hostType)
            slas << sla;
    }
    return slas;
}
