#pragma once

#include "state.h"

#include <QTimer>

// Logs out of the machine's console and ends the machine once the device has
// closed the connection, or after a bounded wait when it never does.
class DestroyProtocolState : public State
{
    Q_OBJECT
public:
    explicit DestroyProtocolState(State *from);

    void enter() override { destroyProtocol(); }
    void stop() override {}
    void consoleLost() override { done(); }
    bool awaitsClose() const override { return true; }

private slots:
    void destroyProtocol();
    void done();
    void onCloseTimeout();

private:
    QTimer m_closeTimer;
};
