#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The project values a device pair runs on, copied when the pair starts so that the
// machines in the worker thread never read the project itself.

// The ports, packet size and rate of one traffic SLA's flows; the client side is
// the emulated WiFi client, the server side the Ethernet device's test server.
struct EcoFlowSpec
{
    quint16 clientPort = 0;
    quint16 serverPort = 0;
    qint32 payloadSize = 0;
    quint32 packetRate = 0;
};

struct EcoTrafficSla
{
    QString hostType;
    QString protocol;
    QString direction;
    QString application;
    bool enabled = true;
    bool optional = false;
    // Drawn once per SLA, with a random client-side port for data flows.
    EcoFlowSpec flow;

    // Host type, protocol, direction and application joined without separator.
    QString key() const { return hostType + protocol + direction + application; }
    bool takesPart() const { return enabled && !optional; }
};

// One row of the WiFi device's ecosystem type.
struct EcoDetailRow
{
    QString hostType;
    QString targetClient; // decimal text
    QString power;        // transmit power text
};

struct EcoPairSetup
{
    QList<EcoDetailRow> details;
    QList<EcoTrafficSla> trafficSlas;

    // The SLAs whose host type equals the text exactly, in the configuration's order.
    QList<EcoTrafficSla> trafficSlasForHostType(const QString &hostType) const;
};

Q_DECLARE_METATYPE(EcoFlowSpec)
