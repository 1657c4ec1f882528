#pragma once

#include <QString>
#include <QtGlobal>

// The test flow of one traffic SLA: ports, packets and timing. An SLA that is
// neither a data, a video nor a voice flow (such as "UDP" with "Video") gets the
// ports 0, and flows are not built for it.
class SlaFlow
{
public:
    SlaFlow(quint16 sourcePort, quint16 destinationPort, quint32 payload, qint32 payloadSize,
            quint32 packetRate, quint32 duration, const QString &direction, quint8 dscp);

    QString direction;
    quint8 dscp;
    quint16 sourcePort;
    quint16 destinationPort;
    quint32 payload;     // payload word of the flow set-up request
    qint32 payloadSize;  // bytes per packet, without the agent's header and trailer
    quint32 packetRate;  // packets per second
    quint32 numFrames;   // packets in all: both ways, for the whole duration
    quint32 duration;    // seconds
};
