/*
 * Drives AmbProtocol over UDP against a scripted peer. A request is queued, and the head of the
 * queue is sent under the next transaction number and resent at its interval until an answer with
 * that number, a timeout, a socket error or a disconnect ends it; then the next one starts. The
 * tests read the outcome from the signals and state of the request's AmbFuture. Answers and timers
 * are handled while a wait runs the event loop, so many checks depend on standing before or after
 * such a wait.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "ambreleaserequest.h"
#include "ambreserverequest.h"
#include "ambstatusrequest.h"
#include "support/scriptedpeer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// A protocol connected to a scripted peer.
struct Conversation
{
    // Members are destroyed in reverse order, so the protocol goes first and its peer still exists
    // while it shuts down. A fresh protocol numbers from 1, which the tests built on this pair
    // rely on.
    ScriptedPeer peer;
    AmbProtocol protocol;

    Conversation() { protocol.connectToHost(peer.address(), peer.port()); }
};

// Status 0 reports success, so this is the answer that completes a request. It is built from the
// request it answers, which gives it the matching transaction number.
static QByteArray completeAnswer(const AmbMessage &request)
{
    return Answer::commandResponse(request, 0);
}

class TestAmbProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<AmbMessage>();
    }

    void silentPeerGetsResendsUntilTheTimeout()
    {
        Conversation c;
        AmbReleaseRequest request;
        QSignalSpy timedOut(request.future(), &AmbFuture::timeout);
        c.peer.clock().restart();
        // The arguments are the timeout and then the resend interval. The 600 ms asked for are
        // reported as 700, which leaves the last send, at 600 ms, another 100 ms for an answer.
        c.protocol.sendRequest(&request, 600, 100);
        QCOMPARE(request.future()->state(), AmbFuture::Active);
        QCOMPARE(c.protocol.interval(), 100);
        QCOMPARE(c.protocol.timeout(), 700);

        QVERIFY(timedOut.wait(3000));
        const qint64 endedAt = c.peer.clock().elapsed();
        // The wait is longer than one interval, so a resend timer still running after the timeout
        // would add an eighth datagram, and a second timeout signal would be counted.
        QTest::qWait(150);
        QCOMPARE(timedOut.count(), 1);
        QCOMPARE(request.future()->state(), AmbFuture::Timeout);
        QVERIFY2(endedAt >= 700, qPrintable(QString::number(endedAt)));

        const QList<ScriptedPeer::Received> got = c.peer.received();
        QCOMPARE(got.size(), 7); // 0, 100, ..., 600 ms
        for (const ScriptedPeer::Received &r : got) {
            // A resend repeats the first datagram byte for byte and keeps its number. That lets an
            // answer to an earlier copy still match.
            QCOMPARE(r.datagram, got[0].datagram);
            QCOMPARE(r.message.transactionNum(), 1u);
            QCOMPARE(r.message.controlWord(), quint32(AmbControl::CTL_RLS_REQ));
        }
    }

    // The real timing: resends at 0, 500, ..., 6000 ms and the timeout at 6100 ms.
    void defaultTimingAgainstASilentPeer()
    {
        Conversation c;
        AmbStatusRequest request;
        QSignalSpy timedOut(request.future(), &AmbFuture::timeout);
        QElapsedTimer clock;
        clock.start();
        c.peer.clock().restart();
        c.protocol.sendRequest(&request);
        QCOMPARE(c.protocol.interval(), 500);
        QCOMPARE(c.protocol.timeout(), 6100);
        // Never early; late by what a busy machine adds.
        QVERIFY(timedOut.wait(12000));
        const qint64 endedAt = clock.elapsed();
        // The clock was started before the request was sent, so a correct timeout cannot measure
        // less than 6100 ms. The upper bound allows 3 seconds of delay.
        QVERIFY2(endedAt >= 6100 && endedAt < 9100, qPrintable(QString::number(endedAt)));

        const QList<ScriptedPeer::Received> got = c.peer.received();
        QCOMPARE(got.size(), 13);
        for (int i = 0; i < got.size(); ++i) {
            // The lower bound is strict and the upper one wide: resend 3 must arrive from 1500 ms
            // up to 3500 ms. The count of 13 (0 to 6000 in steps of 500) catches resends that go
            // missing.
            QVERIFY2(got[i].atMs >= 500 * i && got[i].atMs < 500 * i + 2000,
                     qPrintable(QString("resend %1 at %2 ms").arg(i).arg(got[i].atMs)));
            QCOMPARE(got[i].message.transactionNum(), 1u);
        }
    }

    void zeroIntervalSendsOnce()
    {
        Conversation c;
        AmbReleaseRequest request;
        QSignalSpy timedOut(request.future(), &AmbFuture::timeout);
        // An interval of 0 switches resending off, but the timeout still runs and ends the
        // request.
        c.protocol.sendRequest(&request, 200, 0);
        QVERIFY(timedOut.wait());
        QCOMPARE(c.peer.received().size(), 1);
    }

    void transactionsAreNumberedInTurnAndAfterReconnect()
    {
        Conversation c;
        c.peer.answerAll(completeAnswer);
        AmbReleaseRequest first;
        AmbReleaseRequest second;
        AmbStatusRequest third;
        QSignalSpy firstDone(first.future(), &AmbFuture::completed);
        QSignalSpy secondDone(second.future(), &AmbFuture::completed);
        c.protocol.sendRequest(&first, 2000, 1000);
        c.protocol.sendRequest(&second, 2000, 1000);
        c.protocol.sendRequest(&third, 2000, 1000);
        // Only the head is on the wire until it is answered.
        QCOMPARE(c.peer.received().size(), 0);
        // The second request is queued but not started, and its future reads Complete: a future
        // turns Active when its request reaches the head, not when it is queued. To tell that a
        // request has finished, count signals as the spies do.
        QCOMPARE(second.future()->state(), AmbFuture::Complete);
        QVERIFY(c.peer.waitForDatagrams(3));
        // The third datagram goes out after the first two requests were answered, so both signals
        // have been counted by now. The third answer may still be under way, which is why its
        // state is waited for below.
        QCOMPARE(firstDone.count(), 1);
        QCOMPARE(secondDone.count(), 1);
        QCOMPARE(c.peer.received()[0].message.transactionNum(), 1u);
        QCOMPARE(c.peer.received()[1].message.transactionNum(), 2u);
        QCOMPARE(c.peer.received()[2].message.transactionNum(), 3u);
        QVERIFY(QTest::qWaitFor([&] { return third.future()->state() == AmbFuture::Complete; }));

        // Re-connecting the connected socket keeps it but restarts the numbering.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("trying to connect when not disconnected"));
        c.protocol.connectToHost(c.peer.address(), c.peer.port());
        c.protocol.sendRequest(&first, 2000, 1000);
        QVERIFY(c.peer.waitForDatagrams(4));
        QCOMPARE(c.peer.received()[3].message.transactionNum(), 1u);
        // This answer has to arrive before the disconnect below, which would otherwise fail the
        // request as pending. The count is 2 because the same request object was sent a second
        // time.
        QVERIFY(QTest::qWaitFor([&] { return firstDone.count() == 2; }));

        c.protocol.disconnectFromHost();
        c.protocol.connectToHost(c.peer.address(), c.peer.port());
        c.protocol.sendRequest(&second, 2000, 1000);
        QVERIFY(c.peer.waitForDatagrams(5));
        QCOMPARE(c.peer.received()[4].message.transactionNum(), 1u);
    }

    void sessionTokenReplacesTheRequestsOwn()
    {
        Conversation c;
        c.peer.answerAll(completeAnswer);
        AmbReserveRequest reserve;
        AmbReleaseRequest release;
        QSignalSpy released(release.future(), &AmbFuture::completed);
        const quint32 ownToken = reserve.reserveToken();
        // A token of zero would make the comparison below pass even if the request's own token
        // were lost.
        QVERIFY(ownToken != 0);

        c.protocol.sendRequest(&reserve, 2000, 1000);
        c.protocol.sendRequest(&release, 2000, 1000);
        QVERIFY(released.wait());
        // With no session token set, a request goes out with the token it has: its own for the
        // reserve request and 0 for the release request.
        QCOMPARE(c.peer.received()[0].message.reserveToken(), ownToken);
        QCOMPARE(c.peer.received()[1].message.reserveToken(), 0u);

        // From here on the session token overrides both, including the non-zero token of the
        // reserve request. Disconnecting clears it, so a new connection does not start with the
        // old token.
        c.protocol.setToken(0x5EED);
        c.protocol.sendRequest(&reserve, 2000, 1000);
        c.protocol.sendRequest(&release, 2000, 1000);
        QVERIFY(released.wait());
        QCOMPARE(c.peer.received()[2].message.reserveToken(), 0x5EEDu);
        QCOMPARE(c.peer.received()[3].message.reserveToken(), 0x5EEDu);

        c.protocol.disconnectFromHost();
        QCOMPARE(c.protocol.token(), 0u);
    }

    void mismatchedAnswerIsDroppedAndResendingGoesOn()
    {
        Conversation c;
        // The first datagram is answered with number 2 instead of 1, the repeated one correctly.
        // The unmatched answer must neither end the request nor stop its timer, so the resend
        // after 100 ms gets the valid answer and two datagrams are counted.
        c.peer.setScript([](const AmbMessage &request, int n) {
            AmbMessage wrong = request;
            wrong.setTransactionNum(request.transactionNum() + 1);
            return QList<QByteArray>{n == 0 ? Answer::commandResponse(wrong, 0) : completeAnswer(request)};
        });
        AmbReleaseRequest request;
        QSignalSpy completed(request.future(), &AmbFuture::completed);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("AMBPROTOCOL \"amb\\d+\" recv message transaction mismatch; dropping message$"));
        c.protocol.sendRequest(&request, 3000, 100);
        QVERIFY(completed.wait());
        QCOMPARE(c.peer.received().size(), 2);
        QCOMPARE(c.peer.received()[1].message.transactionNum(), 1u);
    }

    void answerWithTheNumberButAnotherControlWordCompletes()
    {
        Conversation c;
        // Answers are matched by transaction number alone. A status response to a release request
        // therefore completes it, and code that needs a certain kind of answer has to look at the
        // control word itself.
        c.peer.answerAll([](const AmbMessage &request) {
            return Answer::to(request, AmbControl::CTL_STAT_RESP).toDatagram();
        });
        AmbReleaseRequest request;
        QSignalSpy completed(request.future(), &AmbFuture::completed);
        c.protocol.sendRequest(&request, 3000, 1000);
        QVERIFY(completed.wait());
    }

    void lateAnswerAfterTheTimeoutIsDropped()
    {
        Conversation c;
        AmbReleaseRequest request;
        QSignalSpy timedOut(request.future(), &AmbFuture::timeout);
        QSignalSpy completed(request.future(), &AmbFuture::completed);
        // The interval is longer than the timeout, so one datagram is sent and the queue is empty
        // when the late answer comes.
        c.protocol.sendRequest(&request, 100, 1000);
        QVERIFY(timedOut.wait());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("recv message, but no pending transaction; dropping message$"));
        c.peer.sendToLastSender(completeAnswer(c.peer.received()[0].message));
        QTest::qWait(100);
        QCOMPARE(completed.count(), 0);
        QCOMPARE(request.future()->state(), AmbFuture::Timeout);
    }

    void sendMessageNeedsAFuture()
    {
        Conversation c;
        AmbMessage message;
        // Without a future the call does nothing, with or without a message. The message sent
        // further down still gets number 1, so these calls use up no number.
        c.protocol.sendMessage(&message, nullptr, 1000, 100);
        c.protocol.sendMessage(nullptr, nullptr, 1000, 100);
        QTest::qWait(50);
        QCOMPARE(c.peer.received().size(), 0);

        c.peer.answerAll(completeAnswer);
        AmbFuture future;
        QSignalSpy completed(&future, &AmbFuture::completed);
        message.setControlWord(AmbControl::CTL_TX_STOP);
        message.setFlowNum(4);
        c.protocol.sendMessage(&message, &future, 1000, 100);
        QVERIFY(completed.wait());
        QCOMPARE(c.peer.received()[0].message.flowNum(), 4u);
        QCOMPARE(c.peer.received()[0].message.transactionNum(), 1u);
        QCOMPARE(message.transactionNum(), 0u); // the protocol sends its own copy
    }

    void socketErrorEndsTheHeadAndIsSignalledEvenWhenIdle()
    {
        Conversation c;
        QSignalSpy errors(&c.protocol, &AmbProtocol::socketError);
        // The slot is invoked by name to raise an error on demand. Caller and protocol live in the
        // same thread, so the call is direct and the counts can be checked at once. If the slot
        // were renamed this would still compile, and the counts would reveal it.
        QMetaObject::invokeMethod(&c.protocol, "onSocketError", Q_ARG(QAbstractSocket::SocketError, QAbstractSocket::NetworkError));
        QCOMPARE(errors.count(), 1);

        AmbReleaseRequest first;
        AmbReleaseRequest second;
        QSignalSpy failed(first.future(), &AmbFuture::error);
        c.protocol.sendRequest(&first, 5000, 1000);
        c.protocol.sendRequest(&second, 5000, 1000);
        QVERIFY(c.peer.waitForDatagrams(1));
        QMetaObject::invokeMethod(&c.protocol, "onSocketError", Q_ARG(QAbstractSocket::SocketError, QAbstractSocket::NetworkError));
        QCOMPARE(errors.count(), 2);
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed[0][0].toString().startsWith(QLatin1String("SOCKET ERROR: ")));
        QCOMPARE(first.future()->state(), AmbFuture::Error);
        // The error ends the head only. The next request starts within the same call, before any
        // wait, and the connection goes on being used.
        QCOMPARE(second.future()->state(), AmbFuture::Active);
        QVERIFY(c.peer.waitForDatagrams(2));
        QCOMPARE(c.peer.received()[1].message.transactionNum(), 2u);
    }

    void destroyedFutureStillLetsTheQueueGoOn()
    {
        Conversation c;
        auto doomed = std::make_unique<AmbReleaseRequest>();
        AmbReleaseRequest next;
        QSignalSpy completed(next.future(), &AmbFuture::completed);
        c.protocol.sendRequest(doomed.get(), 100, 1000);
        c.protocol.sendRequest(&next, 2000, 1000);
        // The request and its future are destroyed while at the head of the queue. The protocol
        // must not touch them again, yet the transaction has to end, by an answer or after its
        // timeout, or the next request would never start.
        doomed.reset();
        c.peer.answerAll(completeAnswer);
        QVERIFY(completed.wait());
        QCOMPARE(c.peer.received().last().message.transactionNum(), 2u);
    }

    void handlerQueuingANewRequestStartsItOnce()
    {
        Conversation c;
        c.peer.answerAll(completeAnswer);
        AmbReleaseRequest first;
        AmbReleaseRequest followUp;
        QSignalSpy followed(followUp.future(), &AmbFuture::completed);
        // The handler runs while the first transaction is being ended. The follow-up could then be
        // started twice, once by sendRequest and once when the queue moves on; the short wait and
        // the count of 2 rule that out. The interval of 1000 ms keeps ordinary resends out of the
        // count.
        connect(first.future(), &AmbFuture::completed, &c.protocol,
                [&] { c.protocol.sendRequest(&followUp, 2000, 1000); });
        c.protocol.sendRequest(&first, 2000, 1000);
        QVERIFY(followed.wait());
        QTest::qWait(50);
        QCOMPARE(c.peer.received().size(), 2);
        QCOMPARE(c.peer.received()[1].message.transactionNum(), 2u);
    }

    void disconnectFailsEveryPendingFuture()
    {
        Conversation c;
        AmbReleaseRequest first;
        AmbStatusRequest second;
        QSignalSpy firstFailed(first.future(), &AmbFuture::error);
        QSignalSpy secondFailed(second.future(), &AmbFuture::error);
        QSignalSpy disconnected(&c.protocol, &AmbProtocol::disconnected);
        c.protocol.sendRequest(&first);
        c.protocol.sendRequest(&second);
        c.protocol.disconnectFromHost();
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(firstFailed.count(), 1);
        QCOMPARE(secondFailed.count(), 1);
        QCOMPARE(firstFailed[0][0].toString(), QStringLiteral("PROTOCOL ERROR: disconnect with pending transactions"));
        // 600 ms is longer than the default interval of 500 ms, so a resend timer that survived
        // the disconnect would send a second datagram.
        QTest::qWait(600);
        QCOMPARE(c.peer.received().size(), 1);
    }

    void disconnectWithoutConnectionStillFailsTheQueue()
    {
        AmbProtocol protocol;
        AmbReleaseRequest request;
        QSignalSpy failed(request.future(), &AmbFuture::error);
        QSignalSpy disconnected(&protocol, &AmbProtocol::disconnected);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("trying to send when not connected$"));
        // Sending without a connection warns but still queues the request. The disconnect then has
        // to fail it, though no disconnected signal follows because there was no connection to
        // end.
        protocol.sendRequest(&request);
        protocol.disconnectFromHost();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("PROTOCOL ERROR: disconnect with pending transactions"));
        QCOMPARE(disconnected.count(), 0);
    }

    void deletingTheProtocolFailsPendingFutures()
    {
        ScriptedPeer peer;
        auto protocol = std::make_unique<AmbProtocol>();
        protocol->connectToHost(peer.address(), peer.port());
        AmbReleaseRequest first;
        AmbReleaseRequest second;
        AmbReleaseRequest queuedByHandler;
        QSignalSpy firstFailed(first.future(), &AmbFuture::error);
        QSignalSpy secondFailed(second.future(), &AmbFuture::error);
        QSignalSpy lateFailed(queuedByHandler.future(), &AmbFuture::error);
        // unique_ptr::reset clears the stored pointer before it deletes the object, so
        // protocol.get() would be null inside the handler. The raw pointer stays usable there
        // because the destructor is still running.
        AmbProtocol *dying = protocol.get();
        connect(first.future(), &AmbFuture::error, [&] { dying->sendRequest(&queuedByHandler); });
        protocol->sendRequest(&first);
        protocol->sendRequest(&second);
        // The destructor fails the first future, whose handler queues one more request. That
        // request has to be failed as well, so the queue must be emptied until nothing is left,
        // not just for the entries present at the start.
        protocol.reset();
        QCOMPARE(firstFailed.count(), 1);
        QCOMPARE(secondFailed.count(), 1);
        QCOMPARE(lateFailed.count(), 1);
        QCOMPARE(secondFailed[0][0].toString(), QStringLiteral("PROTOCOL ERROR: disconnect with pending transactions"));
        QCOMPARE(first.future()->state(), AmbFuture::Error);
    }

    void agentThatStartsLateStillAnswers()
    {
        const quint16 port = unusedUdpPort();
        AmbProtocol protocol;
        QSignalSpy errors(&protocol, &AmbProtocol::socketError);
        protocol.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        AmbStatusRequest request;
        QSignalSpy decoded(request.concreteFuture(), &AmbStatusFuture::decoded);
        protocol.sendRequest(&request, 3000, 100);
        // Nothing listens on the port yet, and on the loopback interface the system may report
        // such sends as refused. That must not end the request or raise socketError, as the checks
        // at the end confirm.
        QTest::qWait(350); // a few resends into the void

        ScriptedPeer peer(port);
        peer.answerAll([](const AmbMessage &r) { return Answer::status(r, Answer::Status()); });
        QVERIFY(decoded.wait());
        QCOMPARE(request.future()->state(), AmbFuture::Complete);
        QCOMPARE(errors.count(), 0);
        // The peer missed the first sends, but the resends keep number 1, so the first datagram it
        // sees still belongs to the same transaction.
        QCOMPARE(peer.received()[0].message.transactionNum(), 1u);
    }

    void debugPropertyShowsTransactionLines()
    {
        Conversation c;
        c.peer.answerAll(completeAnswer);
        AmbReleaseRequest request;
        QSignalSpy completed(request.future(), &AmbFuture::completed);
        c.protocol.setProperty("debug", true);
        QVERIFY(c.protocol.property("debug").toBool());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("AMBPROTOCOL \"amb\\d+\" transaction started: request AmbMessage\\(3,OK,cw=84,tn=1\\)$"));
        c.protocol.sendRequest(&request, 2000, 1000);
        QVERIFY(completed.wait());
        c.protocol.setDebug(false);
        QVERIFY(!c.protocol.debug());
        // The trace level is static and applies to all protocols: at 2, debug() is true although
        // this object has it switched off. It is put back to 1 so that other protocols in the
        // process are not affected.
        AmbProtocol::setTraceLevel(2);
        QVERIFY(c.protocol.debug());
        AmbProtocol::setTraceLevel(1);
    }
};

// The guiless main supplies the QCoreApplication whose event loop the sockets and timers need.
QTEST_GUILESS_MAIN(TestAmbProtocol)
#include "tst_ambprotocol.moc"
