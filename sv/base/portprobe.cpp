/*
 * Finds out whether a UDP port is taken by trying to bind it, and words the message for that case.
 */
#include "portprobe.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool isUdpPortHeld(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // errno is read right after the failed bind, before close() can change it. Closing also frees
    // a port that was bound.
    const bool held = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
                      && errno == EADDRINUSE;
    ::close(fd);
    return held;
}

QString heldAgentPortText(quint16 port)
{
    return QStringLiteral("UDP port %1 is held by another program, most likely a Daskel left running "
                          "when an earlier run ended abnormally. End that program, then start Daskel again.")
        .arg(port);
}
