#pragma once

#include <QString>

// True when another socket holds the UDP port on this machine's IPv4 addresses,
// as an agent left running by an earlier start does: binding it fails with
// EADDRINUSE. Any other failure (no such port, out of descriptors) is not taken
// as held.
bool isUdpPortHeld(quint16 port);

// What a launcher says when the agent's control port is held.
QString heldAgentPortText(quint16 port);
