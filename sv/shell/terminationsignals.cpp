/*
 * Carries SIGTERM and SIGINT through a pipe into the Qt event loop. The pipe is shared by the
 * handler and TerminationSignals, so installTerminationHandlers() has to succeed before such an
 * object is constructed, or it watches nothing.
 */
#include "terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // When the pipe is full it already holds a signal that will be read.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

bool installTerminationHandlers()
{
    // A repeated call keeps the existing pipe and only sets the handlers again.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    setHandler(onTerminationSignal);
    return true;
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (signalPipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

void TerminationSignals::readPipe()
{
    unsigned char number = 0;
    bool got = false;
    unsigned char next = 0;
    // The non-blocking pipe is emptied, but the first signal counts: SIGINT (2) followed by
    // SIGTERM (15) reports 2.
    while (::read(signalPipe[0], &next, 1) == 1) {
        if (!got)
            number = next;
        got = true;
    }
    if (!got)
        return;
    setHandler(SIG_DFL);
    m_notifier->setEnabled(false);
    emit received(number);
}
