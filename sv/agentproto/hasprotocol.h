#pragma once

#include "ambprotocol.h"

#include <QPointer>

// The second base of every command that sends agent requests: the protocol of
// its agent, which reads as null once the protocol is destroyed.
class HasProtocol
{
public:
    virtual ~HasProtocol() = default;

    virtual AmbProtocol *protocol() const { return m_protocol; }
    // Commands that own sub-commands hand the protocol on.
    virtual void setProtocol(AmbProtocol *protocol) { m_protocol = protocol; }

private:
    QPointer<AmbProtocol> m_protocol;
};
