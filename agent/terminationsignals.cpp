/*
 * Carries SIGTERM and SIGINT from a signal handler into the Qt event loop over a socket pair. The
 * handler writes the signal number as one byte to end 0; a notifier watches end 1, and readSignal
 * passes the byte on as a Qt signal. The pair is file-wide state because a plain handler function
 * has no object to refer to.
 */
#include "terminationsignals.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace svagent {

static int signalPipe[2] = {-1, -1};

static void writeSignal(int signalNumber)
{
    // The write may change errno while the interrupted code is about to read its own value.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    ssize_t written = ::write(signalPipe[0], &byte, 1);
    (void)written; // a full pipe already holds a wake-up
    errno = savedErrno;
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        qWarning() << "cannot create the signal pipe:" << strerror(errno);
        return;
    }
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The default actions come back first, so that the handler no longer runs once the descriptors
    // are closed.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(signalPipe[1], &byte, 1) == 1) {
        qDebug() << "received signal" << byte;
        emit received(byte);
    }
}

} // namespace svagent
