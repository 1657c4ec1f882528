#pragma once

#include "ambprotocol.h"

// The reservation & relay server client's own conversation with the server.
// Its socket also carries the relayed protocols' traffic, whose transaction
// numbers come from other counters: relay messages and relay answers are
// left to those protocols, so they can never end a register or list request.
class ReposServerProtocol : public AmbProtocol
{
    Q_OBJECT

public:
    explicit ReposServerProtocol(QObject *parent = nullptr);

protected slots:
    void onRecvMessage(const AmbMessage &msg) override;
};
