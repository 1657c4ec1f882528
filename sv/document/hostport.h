#pragma once

#include <QString>

// An address text as the engineer types it: a host name or IPv4 address, optionally
// followed by ":" and a port from 1 to 65535. The host may be left out when a port is
// given (":7000"). Anything else is refused with a message that says why.
struct HostPort
{
    bool ok = false;
    QString host;
    // The port as typed, in decimal; empty when the text gives none.
    QString port;
    QString error;

    static HostPort parse(const QString &text);
};
