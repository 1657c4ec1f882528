#pragma once

#include "pagekit/svapplication.h"

#include <QLockFile>
#include <memory>

// The lock that marks the running instance: "sitrova.lock" in the user's data
// folder "<home>/Norvane/Sitrova".
QString instanceLockPath();

// The program's application object, which lets one instance run per user. The
// guard is a lock file that holds the owner's process id, so the lock of a crashed
// instance is recognised as stale and taken over at the next start.
class SitrovaApp : public SvApplication
{
    Q_OBJECT
public:
    SitrovaApp(int &argc, char **argv);
    ~SitrovaApp() override;

    // True when this process may run; otherwise says "Sitrova is already running."
    // (in a box where someone can see one and `mayShowBox`, always on the error output).
    bool claimSingleInstance(bool mayShowBox = true);

private:
    std::unique_ptr<QLockFile> m_instanceGuard;
};
