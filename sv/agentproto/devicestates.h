#pragma once

#include <QObject>

// The states, links and roles that agent sessions and ecosystem device sessions
// share with the bridges that mirror them.
class DeviceStates
{
    Q_GADGET
public:
    enum State { Detached = 0, Attaching = 1, Detaching = 2, Attached = 3, Reserving = 4,
                 Releasing = 5, Reserved = 6 };
    Q_ENUM(State)
    enum Link { Ready = 0, Active = 1 };
    Q_ENUM(Link)
    enum Role { Survey = 0, Stationary = 1, Ecosystem = 2 };
    Q_ENUM(Role)
};
