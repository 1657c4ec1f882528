#pragma once

#include <QString>

class Bindings;

// The status states' shared announcement: once both chains of a pair have started
// their traffic, the first of the two to notice posts the Completed notice.
// Returns nothing; stores `ownFlag` = true.
void announceTrafficStarted(Bindings *bindings, const QString &ownFlag, const QString &otherFlag);
