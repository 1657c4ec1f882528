#pragma once

class Client;
class Station;

// A new Station record, without parent, of a live agent interface: its type,
// capabilities, addresses and association, the interface name as name and the
// interface's display name as label (and so as the client key).
Station *newStation(const Client &client);
