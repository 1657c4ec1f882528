/*
 * Tests a relay protocol that wraps requests for a remote agent into relay messages and sends them
 * over a socket it does not own. RelayFixture connects that socket to a scripted server; a test
 * installs a script, sends status requests through the relay, then checks the futures and the
 * datagrams the server recorded. The script helpers build answers from the message just received,
 * so numbers and ids match unless a test alters them on purpose. Relay ids count up across the
 * process, so the test that expects id 1 has to run first.
 */
#include "ambcontrolwords.h"
#include "ambregisterendptrequest.h"
#include "ambrelayprotocol.h"
#include "ambstatusrequest.h"
#include "reposserverprotocol.h"
#include "support/reposscript.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>
#include <functional>
#include <memory>

using namespace ReposAnswer;

// Turns the right relayed answer to a relay message into a stray one.
using Spoil = std::function<QByteArray(const AmbMessage &)>;
// Test tables pass their values through QVariant, so addColumn and QFETCH need this type declared
// as a meta-type, at global scope.
Q_DECLARE_METATYPE(Spoil)

static constexpr quint32 AgentId = 7; // the destination endpoint
static constexpr quint32 OwnId = 3;   // this program's endpoint

// Reads one big-endian word. Nothing checks the bounds, so offset + 4 must lie within the array;
// the caller compares the payload size first.
static quint32 be32(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// The name set here is the marker the tests look for: exchangeStatus returns it when the relayed
// answer got through.
static Answer::Status labStatus()
{
    Answer::Status status;
    status.name = "relayed agent";
    return status;
}

// The agent's answer to the relay's inner request, relayed back as the agent does.
static QByteArray relayedStatus(const AmbMessage &relay)
{
    // The ids are swapped against the request: the relay sent from 3 to 7, so the answer names 3
    // as destination and 7 as source.
    return relayed(relay, OwnId, AgentId, Answer::status(innerOf(relay), labStatus()));
}

// A relayed protocol on a socket connected to a scripted server.
struct RelayFixture
{
    // Members are destroyed in reverse order, so the relay goes before the socket it uses and the
    // socket before the server. Keep this order when adding members.
    ScriptedPeer server;
    // The fixture owns the socket and the relay gets a plain pointer. That lets a test delete the
    // socket under a living relay with reset().
    std::unique_ptr<AmbSocket> socket{new AmbSocket};
    AmbRelayProtocol relay;

    RelayFixture()
    {
        socket->connectToHost(server.address(), server.port());
        relay.attachSocket(socket.get());
        relay.setDestId(AgentId);
        relay.setSrcId(OwnId);
    }

    // Resends are kept, so the size of this list tells how many relay messages went out and not
    // how many requests were made.
    QList<AmbMessage> relays() const
    {
        QList<AmbMessage> found;
        for (const ScriptedPeer::Received &r : server.received()) {
            if (r.message.controlWord() == AmbControl::CTL_REPOS_RELAY_REQ)
                found << r.message;
        }
        return found;
    }
};

// Sends a status request and waits for it to end; its status name, empty when none.
static QString exchangeStatus(AmbRelayProtocol &relay, AmbStatusRequest &request, int timeout = 3000)
{
    QString name;
    // Declared after name and so destroyed before it: the connection ends before the string its
    // lambda writes to.
    QObject context;
    QObject::connect(request.concreteFuture(), &AmbStatusFuture::decoded, &context,
                     [&](const AmbStatus &status) { name = status.name(); });
    // The request may take timeout ms in all and is resent every 100 ms until it is answered.
    relay.sendRequest(&request, timeout, 100);
    // The extra second lets the request's own timeout end it before this wait gives up. An error
    // or a timeout also leaves the Active state, and name then stays empty.
    if (!QTest::qWaitFor([&] { return request.future()->state() != AmbFuture::Active; }, timeout + 1000))
        qWarning("the relayed request did not end");
    return name;
}

class TestAmbRelayProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy records signal arguments as QVariant, which requires their types to be known
        // to the meta-type system before a spy is used.
        qRegisterMetaType<AmbMessage>();
    }

    // First, so that its relay is the first of the process.
    void firstRelayWrapsAStatusRequest()
    {
        RelayFixture f;
        // The object name and the id carry the same number. A relay created earlier in the process
        // would shift both, which is why Qt Test must reach this slot first; it runs slots in
        // declaration order.
        QCOMPARE(f.relay.objectName(), QStringLiteral("ambrelay1"));
        QCOMPARE(f.relay.relayId(), 1u);

        // The first outer message gets an answer for relay 2 first: ignored.
        f.server.setScript([](const AmbMessage &relay, int n) -> QList<QByteArray> {
            if (n > 0)
                return {};
            AmbMessage other(relayedStatus(relay));
            // Everything but the token is right, so the token alone must make the relay pass over
            // this answer and take the one behind it.
            other.setReserveToken(2);
            return {other.toDatagram(), relayedStatus(relay)};
        });
        AmbStatusRequest request;
        QSignalSpy completed(request.future(), &AmbFuture::completed);
        QCOMPARE(exchangeStatus(f.relay, request), QStringLiteral("relayed agent"));
        QCOMPARE(completed.count(), 1);

        const ScriptedPeer::Received &sent = f.server.received().first();
        // 132 bytes are a 60-byte outer header and a 72-byte payload. The payload is 12 bytes of
        // relay header (destination, source, inner length) and the inner message of 60 bytes,
        // which is a bare header.
        QCOMPARE(sent.datagram.size(), 132);
        const AmbMessage &outer = sent.message;
        QCOMPARE(outer.controlWord(), 0x3Eu);
        QCOMPARE(outer.reserveToken(), 1u);
        QCOMPARE(outer.flowNum(), 0u);
        QCOMPARE(outer.transactionNum(), 1u);
        const QByteArray p = outer.payload();
        QCOMPARE(p.size(), 72);
        QCOMPARE(be32(p, 0), AgentId);
        QCOMPARE(be32(p, 4), OwnId);
        QCOMPARE(be32(p, 8), 60u);
        AmbMessage expectedInner;
        expectedInner.setTransactionNum(1);
        // Comparing the whole datagram also pins the inner header fields that this test does not
        // name.
        QCOMPARE(p.mid(12), expectedInner.toDatagram()); // a status request numbered 1
    }

    void countersAdvanceSeparately()
    {
        RelayFixture f;
        f.server.answerAll(relayedStatus);
        AmbStatusRequest first, second, third;
        QSignalSpy firstDone(first.future(), &AmbFuture::completed);
        QSignalSpy secondDone(second.future(), &AmbFuture::completed);
        // Queued together: the second waits for the first.
        f.relay.sendRequest(&first, 3000, 100);
        f.relay.sendRequest(&second, 3000, 100);
        QVERIFY(QTest::qWaitFor([&] { return secondDone.count() == 1; }, 3000));
        QCOMPARE(firstDone.count(), 1);

        // Disconnecting the relay resets its counters but leaves the socket connected, so the
        // third request goes out without a new connection.
        f.relay.disconnectFromHost();
        QCOMPARE(exchangeStatus(f.relay, third), QStringLiteral("relayed agent"));

        const QList<AmbMessage> relays = f.relays();
        // The indexes below are only valid without resends: three requests, three relay messages.
        QCOMPARE(relays.size(), 3);
        const QList<quint32> outer{relays[0].transactionNum(), relays[1].transactionNum(), relays[2].transactionNum()};
        const QList<quint32> inner{innerOf(relays[0]).transactionNum(), innerOf(relays[1]).transactionNum(),
                                   innerOf(relays[2]).transactionNum()};
        // Outer and inner numbers are read from different headers, and both must start again at 1
        // after the disconnect.
        QCOMPARE(outer, (QList<quint32>{1, 2, 1}));
        QCOMPARE(inner, (QList<quint32>{1, 2, 1}));
    }

    void sessionTokenGoesIntoTheInnerMessage()
    {
        RelayFixture f;
        f.server.answerAll(relayedStatus);
        f.relay.setToken(0x1234);
        AmbStatusRequest request;
        exchangeStatus(f.relay, request);
        const AmbMessage outer = f.relays().first();
        // The session token must not replace the outer token, which carries the relay id that
        // answers are matched by.
        QCOMPARE(outer.reserveToken(), f.relay.relayId());
        QCOMPARE(innerOf(outer).reserveToken(), 0x1234u);
    }

    void serverRelayAnswerLeavesItWaiting()
    {
        RelayFixture f;
        f.server.setScript([&](const AmbMessage &relay, int n) -> QList<QByteArray> {
            // The first time only the server answers, which must neither complete nor fail the
            // request. The agent's answer follows only after a resend, so a relay that stopped
            // resending here would time out.
            if (n == 0)
                return {relayAnswer(relay)};
            return {relayAnswer(relay), relayedStatus(relay)};
        });
        AmbStatusRequest request;
        QSignalSpy completed(request.future(), &AmbFuture::completed);
        QCOMPARE(exchangeStatus(f.relay, request), QStringLiteral("relayed agent"));
        QCOMPARE(completed.count(), 1);
        QVERIFY(f.server.received().size() >= 2); // resent while only the server had answered
    }

    // Answers that do not belong to the head are dropped; it is resent and the
    // right answer still ends it.
    void strayAnswersAreDropped_data()
    {
        QTest::addColumn<Spoil>("spoil");
        // Each row spoils one property and keeps the others right, so a row fails if the relay
        // skips exactly that check.
        QTest::newRow("other destination id") << Spoil([](const AmbMessage &r) {
            return relayed(r, OwnId + 1, AgentId, Answer::status(innerOf(r), labStatus()));
        });
        QTest::newRow("other source id") << Spoil([](const AmbMessage &r) {
            return relayed(r, OwnId, AgentId + 1, Answer::status(innerOf(r), labStatus()));
        });
        // The outer number still matches here; request 1 comes back with inner number 6.
        QTest::newRow("other inner number") << Spoil([](const AmbMessage &r) {
            AmbMessage inner = innerOf(r);
            inner.setTransactionNum(inner.transactionNum() + 5);
            return relayed(r, OwnId, AgentId, Answer::status(inner, labStatus()));
        });
        // The relay header and the outer message stay right, so the inner message has to be
        // validated by itself.
        QTest::newRow("invalid inner message") << Spoil([](const AmbMessage &r) {
            QByteArray inner = Answer::status(innerOf(r), labStatus());
            inner[15] = 0;
            return relayed(r, OwnId, AgentId, inner);
        });
        // Eight bytes are fewer than the 12 of a relay header, so the third word cannot be read at
        // all.
        QTest::newRow("no relay header") << Spoil([](const AmbMessage &r) {
            AmbMessage m(relayedStatus(r));
            m.setPayload(QByteArray(8, '\0'));
            return m.toDatagram();
        });
        // The payload keeps 12 header bytes and 28 inner bytes, while the length word claims
        // 0xFFFFFFF0. Read as a signed 32-bit number that is -16, so a signed comparison with the
        // remaining size would let it pass.
        QTest::newRow("inner length past the end") << Spoil([](const AmbMessage &r) {
            AmbMessage m(relayedStatus(r));
            QByteArray p = m.payload().left(40);
            qToBigEndian<quint32>(0xFFFFFFF0u, p.data() + 8);
            m.setPayload(p);
            return m.toDatagram();
        });
        QTest::newRow("other outer number") << Spoil([](const AmbMessage &r) {
            AmbMessage m(relayedStatus(r));
            m.setTransactionNum(r.transactionNum() + 1);
            return m.toDatagram();
        });
        // Answers the outer message directly instead of the inner one. The token is copied so that
        // the relay cannot drop it for a wrong id and has to notice that it is not a relay
        // message.
        QTest::newRow("agent answer to a relay as a plain message") << Spoil([](const AmbMessage &r) {
            AmbMessage m(Answer::status(r, labStatus()));
            m.setReserveToken(r.reserveToken());
            return m.toDatagram();
        });
    }

    void strayAnswersAreDropped()
    {
        QFETCH(Spoil, spoil);
        RelayFixture f;
        f.server.setScript([&](const AmbMessage &relay, int n) -> QList<QByteArray> {
            // Two spoiled answers come before the right one, which makes at least three sends: the
            // first and two resends.
            if (n < 2)
                return {spoil(relay)};
            return {relayedStatus(relay)};
        });
        AmbStatusRequest request;
        QSignalSpy completed(request.future(), &AmbFuture::completed);
        QCOMPARE(exchangeStatus(f.relay, request), QStringLiteral("relayed agent"));
        QCOMPARE(completed.count(), 1);
        QVERIFY(f.server.received().size() >= 3); // resent unchanged until the right answer came
        for (const ScriptedPeer::Received &r : f.server.received())
            QCOMPARE(r.datagram, f.server.received().first().datagram);
    }

    void silenceEndsInOneTimeout()
    {
        RelayFixture f;
        AmbStatusRequest request, next;
        QSignalSpy timedOut(request.future(), &AmbFuture::timeout);
        // With no script the server stays silent. At a resend every 100 ms, a limit of 300 ms
        // gives about three sends per request.
        f.relay.sendRequest(&request, 300, 100);
        f.relay.sendRequest(&next, 300, 100);
        QVERIFY(timedOut.wait(2000));
        // Leaves time for a second timeout signal of the same request to show up.
        QTest::qWait(100);
        QCOMPARE(timedOut.count(), 1);
        QCOMPARE(request.future()->state(), AmbFuture::Timeout);
        // The next one went on behind it, with the next numbers.
        QVERIFY(QTest::qWaitFor([&] { return next.future()->state() == AmbFuture::Timeout; }, 2000));
        const QList<AmbMessage> relays = f.relays();
        QCOMPARE(relays.first().transactionNum(), 1u);
        QCOMPARE(relays.last().transactionNum(), 2u);
        QCOMPARE(innerOf(relays.last()).transactionNum(), 2u);
        // Three sends of each of the two requests; the second one's time starts only when it
        // becomes the head of the queue.
        QVERIFY(relays.size() >= 6);
    }

    void disconnectFailsEveryPendingFuture()
    {
        RelayFixture f;
        AmbStatusRequest a, b;
        QSignalSpy errorsA(a.future(), &AmbFuture::error);
        QSignalSpy errorsB(b.future(), &AmbFuture::error);
        QSignalSpy disconnected(&f.relay, &AmbProtocol::disconnected);
        // The first request is sent and the second waits in the queue; the disconnect has to fail
        // both.
        f.relay.sendRequest(&a);
        f.relay.sendRequest(&b);
        f.relay.disconnectFromHost();
        // No event loop runs between the disconnect and these checks, so the errors must be
        // emitted within the call itself.
        QCOMPARE(errorsA.count(), 1);
        QCOMPARE(errorsB.count(), 1);
        QCOMPARE(errorsA[0][0].toString(), QStringLiteral("PROTOCOL ERROR: disconnect with pending transactions"));
        QCOMPARE(disconnected.count(), 1);
        QVERIFY(f.socket->isConnected()); // shared: it stays
    }

    void socketGoneFailsFutures()
    {
        RelayFixture f;
        AmbStatusRequest pending, later;
        QSignalSpy pendingErrors(pending.future(), &AmbFuture::error);
        QSignalSpy laterErrors(later.future(), &AmbFuture::error);
        QSignalSpy disconnected(&f.relay, &AmbProtocol::disconnected);
        f.relay.sendRequest(&pending);
        // Deletes the socket with a request pending. The relay has to fail it and forget the
        // pointer at once, as the checks follow without an event loop.
        f.socket.reset();
        QCOMPARE(pendingErrors.count(), 1);
        QCOMPARE(pendingErrors[0][0].toString(), QStringLiteral("PROTOCOL ERROR: relay socket closed"));
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(f.relay.sharedSocket(), nullptr);

        // Sending without a socket fails the future immediately instead of leaving it Active with
        // nothing to end it.
        f.relay.sendRequest(&later);
        QCOMPARE(laterErrors.count(), 1);
        QCOMPARE(later.future()->state(), AmbFuture::Error);
        QTest::qWait(200); // no timer of the relay may fire on a deleted socket
    }

    void socketDisconnectThenDeletionSignalsOnce()
    {
        RelayFixture f;
        AmbStatusRequest pending;
        QSignalSpy errors(pending.future(), &AmbFuture::error);
        QSignalSpy disconnected(&f.relay, &AmbProtocol::disconnected);
        f.relay.sendRequest(&pending);
        // Both steps would end the pending request. The disconnect comes first and its text is the
        // one reported; the deletion must then add neither a second error nor a second signal.
        f.socket->disconnectFromHost();
        f.socket.reset();
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("PROTOCOL ERROR: disconnect with pending transactions"));
    }

    void readyMessageIsSentUnwrapped()
    {
        RelayFixture f;
        f.server.answerAll([](const AmbMessage &request) {
            AmbMessage answer(Answer::commandResponse(request, 0));
            answer.setReserveToken(request.reserveToken());
            return answer.toDatagram();
        });
        AmbMessage query;
        query.setControlWord(AmbControl::CTL_REPOS_QUERY_REQ);
        // Its answer must carry the relay id, which the relay does not stamp in.
        query.setReserveToken(f.relay.relayId());
        AmbFuture future;
        QSignalSpy completed(&future, &AmbFuture::completed);
        // Unlike sendRequest, sendMessage takes a finished message and passes it on with its own
        // control word and token; the relay still numbers it.
        f.relay.sendMessage(&query, &future, 2000, 100);
        QVERIFY(completed.wait(2000));
        const AmbMessage sent = f.server.received().first().message;
        QCOMPARE(sent.controlWord(), quint32(AmbControl::CTL_REPOS_QUERY_REQ));
        QCOMPARE(sent.transactionNum(), 1u);
        QCOMPARE(sent.reserveToken(), f.relay.relayId());
        QCOMPARE(sent.payload(), QByteArray()); // not wrapped
    }

    // One socket, the server client's protocol and two relays: each keeps its own
    // traffic, and relay traffic never ends the server client's requests.
    void sharedSocketKeepsConversationsApart()
    {
        ScriptedPeer server;
        ReposServerProtocol own;
        // This protocol opens the connection and the relays borrow its socket. It is declared
        // before them, so they are destroyed first.
        own.connectToHost(server.address(), server.port());
        AmbRelayProtocol first, second;
        for (AmbRelayProtocol *relay : {&first, &second}) {
            relay->attachSocket(own.socket());
            relay->setDestId(AgentId);
            relay->setSrcId(OwnId);
        }
        server.setScript([&](const AmbMessage &m, int) -> QList<QByteArray> {
            // Both stray messages reach the socket ahead of the real answer. If the server client
            // matched by number alone, the first would end its registration.
            if (m.controlWord() == AmbControl::CTL_REPOS_REG_REQ) {
                // Relay traffic with the register request's number and token 0 comes first.
                AmbMessage relayLike(relayedStatus(m));
                AmbMessage relayAnswerLike(relayAnswer(m));
                return {relayLike.toDatagram(), relayAnswerLike.toDatagram(),
                        registerAnswer(m, Endpoint{"me", OwnId, 0, {}, EndptAddrPort()})};
            }
            // Both relays number their first message 1, so the relay id is what tells their
            // answers apart.
            return {relayAnswer(m), relayedStatus(m)};
        });
        AmbRegisterEndptRequest registration;
        QSignalSpy registered(registration.concreteFuture(), &AmbRegisterEndptResultFuture::decoded);
        AmbStatusRequest a, b;
        QSignalSpy aDone(a.future(), &AmbFuture::completed);
        QSignalSpy bDone(b.future(), &AmbFuture::completed);
        // The resend interval is a full second, so the exact count of three messages below also
        // holds on a slow machine.
        own.sendRequest(&registration, 3000, 1000);
        first.sendRequest(&a, 3000, 1000);
        second.sendRequest(&b, 3000, 1000);
        QVERIFY(QTest::qWaitFor([&] { return registered.count() && aDone.count() && bDone.count(); }, 3000));
        // Gives a wrongly repeated completion time to arrive before the counts are checked.
        QTest::qWait(100);
        QCOMPARE(registered.count(), 1);
        QCOMPARE(registered[0][0].value<AmbRegisterEndptResult>().endptArxEntry().endptId(), OwnId);
        QCOMPARE(aDone.count(), 1);
        QCOMPARE(bDone.count(), 1);
        QCOMPARE(server.received().size(), 3); // nothing had to be resent
    }
};

// Runs the tests with a QCoreApplication, whose event loop the sockets and timers need. The
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAmbRelayProtocol)
#include "tst_ambrelayprotocol.moc"
