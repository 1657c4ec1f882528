/*
 * Sets the caller's own flag first, then posts the notice only if the other flag is not yet true,
 * so a second caller stays silent.
 */
#include "trafficannouncement.h"

#include "bindings.h"

#include "base/notice.h"

void announceTrafficStarted(Bindings *bindings, const QString &ownFlag, const QString &otherFlag)
{
    bindings->setValue(ownFlag, true);
    if (bindings->value(otherFlag).toBool())
        return;
    Completed() << "Ecosystem Traffic: all clients are running ecosystem background traffic. You may perform an "
                   "assessment now.";
}
