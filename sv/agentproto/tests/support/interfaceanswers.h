#pragma once

#include "agentproto/ambmessage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>

// The agent's interface, scan and OID answers, byte for byte as the agent lays
// them out, for decoder tests and scripted peers.
namespace Answer {

// An answer to `request` with the given control word and payload.
QByteArray withPayload(const AmbMessage &request, quint32 controlWord, const QByteArray &payload);

// The 24-byte address record: family, address length, 4 zero bytes, address bytes.
QByteArray addressRecord(const QHostAddress &address);

struct Association
{
    QByteArray bssid = QByteArray::fromHex("001a2b3c4d5e");
    QByteArray ssid = "lab";
    qint64 ssidLength = -1; // -1: the SSID's size
    qint32 rssi = -48;
    qint32 noise = 0x7FFFFFFF;
    quint32 phyBits = 0x3;
    quint32 authBits = 0x10;
    quint32 cipherBits = 0x10;
};

struct IfInfo
{
    quint32 index = 1;
    quint32 type = 2;
    quint32 capabilityBits = 0x1;
    QByteArray mac = QByteArray::fromHex("020000000001");
    quint32 linkSpeed = 54000;
    QByteArray name = "wlan0";
    qint64 nameLength = -1; // -1: the name's size
    Association association;
    QHostAddress ipAddress = QHostAddress("10.1.2.3");
    QHostAddress dhcpServer = QHostAddress("10.1.2.1");
    QHostAddress gateway = QHostAddress("10.1.2.254");
    QHostAddress dnsServer = QHostAddress("10.1.2.53");
    quint32 linkState = 2;
    quint32 networkState = 2;
};

// Interface-info answer 0x30: 604 payload bytes.
QByteArray ifInfoPayload(const IfInfo &info);

struct Change
{
    quint32 linkState = 2;
    quint32 networkState = 2;
    quint32 linkSpeed = 54000;
    Association association;
    quint64 timestamp = 0;
    QHostAddress ipAddress = QHostAddress("10.1.2.3");
};

// Interface-change answer 0x31: 1320 payload bytes; slots past the list stay zero,
// more than eight changes are written as far as the eight slots and the 64
// trailing bytes reach.
QByteArray ifChangePayload(quint32 index, quint32 type, const QList<Change> &changes);

struct ScanEntry
{
    QByteArray ssid = "lab";
    qint64 ssidLength = -1;
    QByteArray rates = QByteArray::fromHex("82840b16");
    qint64 rateCount = -1; // -1: the rates' size
    QByteArray bssid = QByteArray::fromHex("001a2b3c4d5e");
    quint16 capabilityInfo = 0x0411;
    qint32 rssi = -60;
    quint32 channel = 6;
    quint32 privacy = 1;
    quint32 mode = 0;
};

// Scan-results answer 0x2E: 1264 payload bytes, eight entry slots. `count` is
// the page's entry count word (-1: the number of entries given).
QByteArray scanPagePayload(quint32 total, const QList<ScanEntry> &entries, qint64 count = -1);

// OID answer 0x32: 1036 payload bytes.
QByteArray oidPayload(quint32 index, quint32 code, quint32 length, const QByteArray &value);

} // namespace Answer
