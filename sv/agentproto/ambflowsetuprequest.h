/*
 * Holds the settings of a flow to be created, as properties a command can fill in by name or
 * through the setters. Most values sit in plain members, while the traffic mode and end point
 * share one word and the scheduler mode and chained share another. The setters may be called in
 * any order, since each touches only its own member or bits. Nothing is encoded until toByteArray
 * is called, which reads the values as they are then.
 */
#pragma once

#include "ambflowrequests.h"

#include <QHostAddress>

// Sets a flow up on an agent (control word 0x85, 132-byte payload): its
// traffic mode, end point, transport, addresses, marking and traffic shape.
// With `chained` written the agent also connects (or listens) during the
// set-up, and with `chained` true starts sourcing once connected. The request
// checks no values; the agent refuses what it cannot use.
class AmbFlowSetupRequest : public AmbFlowRequest
{
    Q_OBJECT
    Q_PROPERTY(quint32 rxFlowNumber READ rxFlowNumber WRITE setRxFlowNumber)
    Q_PROPERTY(TrafficMode trafficMode READ trafficMode WRITE setTrafficMode)
    Q_PROPERTY(EndPoint endPoint READ endPoint WRITE setEndPoint)
    Q_PROPERTY(quint32 bindPort READ bindPort WRITE setBindPort)
    Q_PROPERTY(BindLevel bindLevel READ bindLevel WRITE setBindLevel)
    Q_PROPERTY(quint32 remotePort READ remotePort WRITE setRemotePort)
    Q_PROPERTY(QHostAddress remoteAddress READ remoteAddress WRITE setRemoteAddress)
    Q_PROPERTY(quint32 dscp READ dscp WRITE setDscp)
    Q_PROPERTY(SchedulerMode schedulerMode READ schedulerMode WRITE setSchedulerMode)
    Q_PROPERTY(bool chained READ chained WRITE setChained)
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(quint32 payload READ payload WRITE setPayload)
    Q_PROPERTY(quint32 payloadSize READ payloadSize WRITE setPayloadSize)
    Q_PROPERTY(quint32 rate READ rate WRITE setRate)
    Q_PROPERTY(quint32 numFrames READ numFrames WRITE setNumFrames)

public:
    // The values go on the wire and must fit the two bits reserved for them, so 3 is the highest
    // possible. Zero is left free for a mode that was never written.
    enum TrafficMode { Source = 1, Sink = 2, Loopback = 3 };
    Q_ENUM(TrafficMode)
    enum EndPoint { Server = 1, Client = 2 };
    Q_ENUM(EndPoint)
    enum BindLevel { Ip = 2, Udp = 3, Tcp = 4 };
    Q_ENUM(BindLevel)
    enum SchedulerMode { VariableBitRate = 0, ConstantBitRate = 1 };
    Q_ENUM(SchedulerMode)

    static constexpr int PayloadSize = 132;

    // Creates a request whose fields are zero except for the bind level, and whose remote address
    // is null.
    explicit AmbFlowSetupRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;

    quint32 rxFlowNumber() const { return m_rxFlowNumber; }
    void setRxFlowNumber(quint32 number) { m_rxFlowNumber = number; }
    // Sink for 2, Loopback for 3, Source otherwise (also while never written).
    TrafficMode trafficMode() const;
    // Changes only the traffic mode bits, so it may come before or after setEndPoint.
    void setTrafficMode(TrafficMode mode);
    // Server for 1, Client otherwise.
    EndPoint endPoint() const;
    void setEndPoint(EndPoint endPoint);
    quint32 bindPort() const { return m_bindPort; }
    void setBindPort(quint32 port) { m_bindPort = port; }
    BindLevel bindLevel() const { return m_bindLevel; }
    void setBindLevel(BindLevel level) { m_bindLevel = level; }
    quint32 remotePort() const { return m_remotePort; }
    void setRemotePort(quint32 port) { m_remotePort = port; }
    QHostAddress remoteAddress() const { return m_remoteAddress; }
    // The address family is looked at only during encoding, where it decides the length word and
    // how the 16-byte field is filled.
    void setRemoteAddress(const QHostAddress &address) { m_remoteAddress = address; }
    quint32 dscp() const { return m_dscp; }
    // Sent as a whole word without shifting or masking.
    void setDscp(quint32 dscp) { m_dscp = dscp; }
    SchedulerMode schedulerMode() const;
    void setSchedulerMode(SchedulerMode mode);
    bool chained() const;
    // Writing false is not the same as leaving the property alone: it still sets the connect bit,
    // and no setter clears that bit again.
    void setChained(bool chained);
    // The agent's interface index.
    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }
    quint32 payload() const { return m_payload; }
    // The fill is sent as a full 32-bit word.
    void setPayload(quint32 fill) { m_payload = fill; }
    quint32 payloadSize() const { return m_payloadSize; }
    void setPayloadSize(quint32 size) { m_payloadSize = size; }
    quint32 rate() const { return m_rate; }
    void setRate(quint32 rate) { m_rate = rate; }
    quint32 numFrames() const { return m_numFrames; }
    void setNumFrames(quint32 frames) { m_numFrames = frames; }

public slots:
    // Changes no state, so repeated calls without a setter between them give the same bytes. The
    // flow number is not part of the payload; rxFlowNumber, its first word, is a separate value.
    QByteArray toByteArray() const override;

private:
    quint32 m_rxFlowNumber = 0;
    // Traffic mode and end point in wire form. Zero means neither was written, although the
    // getters then report Source and Client.
    quint32 m_modeWord = 0;
    quint32 m_bindPort = 0;
    // The one number here that does not start at zero: an untouched request sends level 3.
    BindLevel m_bindLevel = Udp;
    quint32 m_remotePort = 0;
    QHostAddress m_remoteAddress;
    quint32 m_dscp = 0;
    // Scheduler mode and the two chained bits in wire form. Zero therefore means variable bit rate
    // and no connect during the set-up.
    quint32 m_flagsWord = 0;
    quint32 m_index = 0;
    quint32 m_payload = 0;
    // Payload size, rate and frame count start at 0, unlike in AmbFlowStartRequest, which starts
    // at 64, 100 and 300. Set them here if the flow is to have a shape.
    quint32 m_payloadSize = 0;
    quint32 m_rate = 0;
    quint32 m_numFrames = 0;
};
