// Test helpers for traffic flows: the flow set-up payload as the main program lays it out,
// the statistics answer read field by field, and a CTL_LEARNING message read back.
#pragma once

#include "agent_harness.h"

#include <QByteArray>
#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace flows {

using harness::be32;
using harness::putBe32;

enum Mode : quint32 { Source = 1, Sink = 2, Loopback = 3 };
enum Role : quint32 { Server = 1, Client = 2 };
enum Layer : quint32 { Ip = 2, Udp = 3, Tcp = 4 };
enum Flags : quint32 { DropBlocked = 0x1, ConnectInSetup = 0x2, StartWhenConnected = 0x4 };

// One flow set-up request's parameters; the payload is 132 bytes, big-endian words.
struct Setup
{
    quint32 mode = Sink;
    quint32 role = 0;
    quint32 bindPort = 0;
    quint32 layer = Udp;
    quint32 remotePort = 0;
    QHostAddress remote = QHostAddress(QHostAddress::LocalHost);
    quint32 dscp = 0;
    quint32 flags = 0;
    quint32 index = 0;
    quint32 fill = 0x01020304;
    quint32 payloadSize = 0;
    quint32 rate = 0;
    quint32 frames = 0;

    QByteArray payload() const
    {
        QByteArray p(132, '\0');
        putBe32(p, 4, mode | role << 2);
        putBe32(p, 8, bindPort);
        putBe32(p, 12, layer);
        putBe32(p, 16, remotePort);
        putBe32(p, 20, 4);
        putBe32(p, 24, remote.toIPv4Address());
        putBe32(p, 40, dscp);
        putBe32(p, 44, flags);
        putBe32(p, 48, index);
        putBe32(p, 52, fill);
        putBe32(p, 56, payloadSize);
        putBe32(p, 60, rate);
        putBe32(p, 64, frames);
        return p;
    }
};

inline quint64 be64(const QByteArray &b, int offset)
{
    return quint64(be32(b, offset)) << 32 | be32(b, offset + 4);
}

// The statistics answer (control word 0x2F, 724 bytes).
struct Stats
{
    QByteArray bytes;
    bool valid() const { return bytes.size() == 724 && be32(bytes, 28) == 0x2F; }
    quint32 flow() const { return be32(bytes, 36); }
    quint32 established() const { return be32(bytes, 48); }
    quint32 connState() const { return be32(bytes, 52); }
    quint64 rxPackets() const { return be64(bytes, 56); }
    quint64 rxBytes() const { return be64(bytes, 64); }
    quint64 txPackets() const { return be64(bytes, 88); }
    quint64 txBytes() const { return be64(bytes, 96); }
    quint64 loopPackets() const { return be64(bytes, 120); }
    quint64 loopBytes() const { return be64(bytes, 128); }
    quint64 lossRun(int n) const { return be64(bytes, 328 + 8 * (n - 1)); } // n = 1 to 5
    quint64 lossRuns() const
    {
        quint64 sum = 0;
        for (int n = 1; n <= 5; ++n)
            sum += lossRun(n);
        return sum;
    }
    quint64 outOfSequence() const { return be64(bytes, 368); }
    quint64 jitter() const { return be64(bytes, 400); }
    quint64 txStartNs() const { return be64(bytes, 424); }
    quint64 txEndNs() const { return be64(bytes, 432); }
    quint64 rxStartNs() const { return be64(bytes, 440); }
    quint64 rxEndNs() const { return be64(bytes, 448); }
    quint64 latencySum() const { return be64(bytes, 456); }
    quint64 latencyCount() const { return be64(bytes, 464); }
};

// A data message as another agent sends it: kind 0xDD, flow id, sequence, time stamp (ns),
// header words, a filled payload and a 12-byte zero trailer.
inline QByteArray dataMessage(quint32 cw, quint32 flowId, quint8 sequence, int payloadSize, quint64 stampNs = 0)
{
    QByteArray m(44, '\0');
    m[0] = char(0xDD);
    for (int i = 0; i < 3; ++i)
        m[1 + i] = char(flowId >> (8 * i));
    m[4] = char(sequence);
    for (int i = 0; i < 6; ++i)
        m[5 + i] = char(stampNs >> (8 * i));
    m[15] = char(0xE2);
    putBe32(m, 16, 0x1F87C3A5);
    putBe32(m, 20, quint32(payloadSize));
    putBe32(m, 28, cw);
    putBe32(m, 40, 0x03000000);
    return m + QByteArray(payloadSize, 'p') + QByteArray(12, '\0');
}

// The fields of a CTL_LEARNING message that the handshake reads.
struct Learning
{
    QByteArray bytes;
    bool valid() const { return bytes.size() == 128 && be32(bytes, 28) == 0x8B && be32(bytes, 20) == 72; }
    quint32 type() const { return be32(bytes, 52); }
    quint32 flowId() const
    {
        return quint32(uchar(bytes[1])) | quint32(uchar(bytes[2])) << 8 | quint32(uchar(bytes[3])) << 16;
    }
    quint32 bindPort() const { return be32(bytes, 48); }
};

// A UDP socket bound to a port of the test's own on loopback.
using BoundUdp = harness::UdpClient;

} // namespace flows
