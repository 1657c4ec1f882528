/*
 * Plays the repository server for tests. The ReposAnswer functions join fixed-size big-endian
 * pieces into register, list and relay messages that repeat the request's transaction number.
 * ScriptedReposServer installs a script that picks an answer by control word; ownId, answerLists
 * and onRelay switch the three kinds on, and a request that matches none gets no answer.
 * messages() and waitFor() let a test look at what arrived.
 */
#include "reposscript.h"

#include "agentproto/ambcontrolwords.h"

#include <QDataStream>
#include <QTest>

namespace ReposAnswer {

static QByteArray bigEndian(quint32 value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

QByteArray address(const EndptAddrPort &pair)
{
    QByteArray bytes;
    // Both branches give 20 bytes, 24 with the port. An address that is not IPv4 is written as
    // zeros, but its port is kept.
    if (pair.address().protocol() == QAbstractSocket::IPv4Protocol)
        bytes = bigEndian(4) + bigEndian(pair.address().toIPv4Address()) + QByteArray(12, '\0');
    else
        bytes = bigEndian(0) + QByteArray(16, '\0');
    return bytes + bigEndian(pair.port());
}

QByteArray record(const Endpoint &endpoint)
{
    // Cutting at 127 leaves room for at least one NUL in the 128-byte name field.
    QByteArray bytes = endpoint.name.left(127);
    bytes.append(128 - bytes.size(), '\0');
    bytes += bigEndian(endpoint.id) + bigEndian(endpoint.type) + bigEndian(quint32(endpoint.privates.size()));
    // Unused slots are filled with zeros, which keeps the record at 356 bytes: 128 for the name,
    // 12 for three words, 192 for eight slots and 24 for the public pair.
    for (int i = 0; i < 8; ++i)
        bytes += i < endpoint.privates.size() ? address(endpoint.privates[i]) : QByteArray(24, '\0');
    return bytes + address(endpoint.publicPair);
}

static QByteArray answer(const AmbMessage &request, quint32 controlWord, quint32 versionField,
                         const QByteArray &payload)
{
    AmbMessage message;
    message.setTransactionNum(request.transactionNum());
    message.setControlWord(controlWord);
    message.setVersionField(versionField);
    message.setPayload(payload);
    return message.toDatagram();
}

QByteArray registerAnswer(const AmbMessage &request, const Endpoint &endpoint, quint32 versionField)
{
    const QByteArray payload = record(endpoint) + QByteArray(60, '\0');
    return answer(request, AmbControl::CTL_REPOS_REG_RESP, versionField, payload);
}

QByteArray listAnswer(const AmbMessage &request, quint32 total, const QList<Endpoint> &endpoints)
{
    QByteArray payload = bigEndian(total) + bigEndian(quint32(endpoints.size()));
    for (const Endpoint &endpoint : endpoints)
        payload += record(endpoint);
    // Three records fit: 8 + 3 * 356 is 1076, and 60 zeros fill the payload to 1136. The script's
    // pages hold at most three for the same reason.
    payload.append(1136 - payload.size(), '\0');
    return answer(request, AmbControl::CTL_REPOS_LIST_RESP, ServerVersion, payload);
}

QByteArray relayAnswer(const AmbMessage &relay, qint32 status)
{
    QByteArray payload = bigEndian(quint32(status)) + bigEndian(0);
    payload += QByteArray("Success").leftJustified(128, '\0') + bigEndian(7) + QByteArray(64, '\0');
    AmbMessage message;
    message.setTransactionNum(relay.transactionNum());
    message.setControlWord(AmbControl::CTL_REPOS_RELAY_RESP);
    message.setReserveToken(relay.reserveToken());
    // The status travels twice, as the first payload word and in the version field, where it is
    // ORed in and so must fit the bits that ServerVersion leaves clear.
    message.setVersionField(ServerVersion | quint32(status));
    message.setPayload(payload);
    return message.toDatagram();
}

QByteArray relayed(const AmbMessage &relay, quint32 destId, quint32 srcId, const QByteArray &innerDatagram)
{
    // Destination, source and inner length form the 12-byte prefix that innerOf() reads back. The
    // inner datagram must fit in the rest of AgentRelayPayloadSize.
    QByteArray payload = bigEndian(destId) + bigEndian(srcId) + bigEndian(quint32(innerDatagram.size()));
    payload += innerDatagram;
    payload.append(AgentRelayPayloadSize - payload.size(), '\0');
    AmbMessage message;
    message.setTransactionNum(relay.transactionNum());
    message.setControlWord(AmbControl::CTL_REPOS_RELAY_REQ);
    message.setReserveToken(relay.reserveToken());
    message.setVersionField(0x03101F00);
    message.setPayload(payload);
    // The agent's 12-byte trailer: 1460 bytes on the wire.
    return message.toDatagram().left(AmbMessage::HeaderSize + AgentRelayPayloadSize + 12);
}

AmbMessage innerOf(const AmbMessage &relay)
{
    const QByteArray payload = relay.payload();
    QDataStream in(payload);
    quint32 dest = 0, src = 0, length = 0;
    in >> dest >> src >> length;
    // The length word separates the inner datagram from the padding: a length of 100 takes bytes
    // 12 to 111.
    return AmbMessage(payload.mid(12, int(length)));
}

} // namespace ReposAnswer

ScriptedReposServer::ScriptedReposServer(QObject *parent)
    : ScriptedPeer(0, parent)
{
    // The lambda captures this and reads the members when a request comes in, so a test can change
    // them between requests.
    setScript([this](const AmbMessage &request, int) -> QList<QByteArray> {
        using namespace ReposAnswer;
        if (request.controlWord() == AmbControl::CTL_REPOS_REG_REQ && ownId) {
            Endpoint own;
            own.name = request.payload().left(128);
            // Keeps what stands before the first NUL, or the full 128 bytes when there is none.
            own.name.truncate(own.name.indexOf('\0') < 0 ? 128 : own.name.indexOf('\0'));
            own.id = ownId;
            own.type = 0;
            // The port follows from the id, so id 5 gets 40005; ids above 25535 would pass the
            // highest port, 65535.
            own.publicPair = EndptAddrPort(QHostAddress(QHostAddress::LocalHost), 40000 + ownId);
            return {registerAnswer(request, own, registerVersion)};
        }
        if (request.controlWord() == AmbControl::CTL_REPOS_LIST_REQ && answerLists) {
            QDataStream in(request.payload());
            quint32 start = 0;
            in >> start;
            // The request's first word is the index of the first endpoint wanted. With seven
            // endpoints and start 6 the answer holds one record but still reports a total of 7; a
            // start past the end gives an empty page.
            const QList<Endpoint> page = endpoints.mid(int(start), 3);
            return {listAnswer(request, quint32(endpoints.size()), page)};
        }
        if (request.controlWord() == AmbControl::CTL_REPOS_RELAY_REQ && onRelay)
            return onRelay(request);
        return {};
    });
}

QList<AmbMessage> ScriptedReposServer::messages(quint32 controlWord) const
{
    QList<AmbMessage> found;
    QList<QByteArray> seen;
    for (const Received &r : received()) {
        // A resend is the same datagram again: each request counts once.
        if (r.message.controlWord() != controlWord || seen.contains(r.datagram))
            continue;
        seen << r.datagram;
        found << r.message;
    }
    return found;
}

bool ScriptedReposServer::waitFor(quint32 controlWord, int count, int timeoutMs) const
{
    // The parameter hides the method of the same name, hence this->. qWaitFor() keeps the event
    // loop running, so the server can go on answering during the wait.
    return QTest::qWaitFor([&] { return this->count(controlWord) >= count; }, timeoutMs);
}
