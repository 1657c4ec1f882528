#pragma once

#include "agentproto/ambmessage.h"
#include "agentproto/endptaddrport.h"
#include "scriptedpeer.h"

#include <QByteArray>
#include <QList>
#include <functional>

// The reservation & relay server's messages as the server lays them out, and
// a scripted server that answers registrations and listings from a table.
namespace ReposAnswer {

constexpr quint32 ServerVersion = 0x03000000;
constexpr quint32 RefusedRegister = 0xFFFFFCAE; // -850 or'ed into the version word
constexpr int AgentRelayPayloadSize = 1404;

struct Endpoint
{
    QByteArray name;
    quint32 id = 0;
    quint32 type = 1;
    QList<EndptAddrPort> privates;
    EndptAddrPort publicPair;
};

QByteArray address(const EndptAddrPort &pair);
// The 356-byte endpoint record.
QByteArray record(const Endpoint &endpoint);
// 57: the record and 60 zero bytes.
QByteArray registerAnswer(const AmbMessage &request, const Endpoint &endpoint, quint32 versionField = ServerVersion);
// 59: total, count, three record places, 60 zero bytes.
QByteArray listAnswer(const AmbMessage &request, quint32 total, const QList<Endpoint> &endpoints);
// 63 for a relay message: its token and number, the status.
QByteArray relayAnswer(const AmbMessage &relay, qint32 status = 0);
// 62 as an agent sends it back: the number and token of the relay it answers,
// a 1404-byte payload, forwarded as a 1460-byte datagram.
QByteArray relayed(const AmbMessage &relay, quint32 destId, quint32 srcId, const QByteArray &innerDatagram);
// The inner request of a relay message.
AmbMessage innerOf(const AmbMessage &relay);

} // namespace ReposAnswer

// A scripted server: registrations get `ownId` (0 = silence), listings get
// pages of at most three endpoints from the table, relays are not answered.
class ScriptedReposServer : public ScriptedPeer
{
    Q_OBJECT

public:
    explicit ScriptedReposServer(QObject *parent = nullptr);

    QList<ReposAnswer::Endpoint> endpoints;
    quint32 ownId = 9;
    quint32 registerVersion = ReposAnswer::ServerVersion;
    bool answerLists = true;
    // Answers to relay messages; none when unset.
    std::function<QList<QByteArray>(const AmbMessage &relay)> onRelay;

    // The requests received with this control word, each once however often it was resent.
    QList<AmbMessage> messages(quint32 controlWord) const;
    int count(quint32 controlWord) const { return messages(controlWord).size(); }
    bool waitFor(quint32 controlWord, int count, int timeoutMs = 5000) const;
};
