/*
 * Drops the two relay control words after tracing them and hands each other message to
 * AmbProtocol; the early return is what keeps relay traffic from its request matching.
 */
#include "reposserverprotocol.h"

#include "ambcontrolwords.h"
#include "base/trace.h"

static int traceLevel = 1;

ReposServerProtocol::ReposServerProtocol(QObject *parent)
    : AmbProtocol(parent)
{
}

void ReposServerProtocol::onRecvMessage(const AmbMessage &msg)
{
    if (msg.controlWord() == AmbControl::CTL_REPOS_RELAY_REQ || msg.controlWord() == AmbControl::CTL_REPOS_RELAY_RESP) {
        SV_TRACE_DEBUG << objectName() << "relay traffic left to the relayed protocols" << msg;
        return;
    }
    AmbProtocol::onRecvMessage(msg);
}
