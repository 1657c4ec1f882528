#include "tetheredprocess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

TetheredProcess::TetheredProcess(QObject *parent) : QProcess(parent), m_parentPid(getpid()) {}

void TetheredProcess::setupChildProcess()
{
    // Runs in the child between fork and exec. The parent may have died before the
    // request took hold; then the child ends at once.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != m_parentPid)
        _exit(1);
}
