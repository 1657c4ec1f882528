/*
 * Exercises AmbSocket over UDP on the local host, with ScriptedPeer in the agent's place. The
 * network tests connect the socket to a peer's port, send an AmbMessage and compare what the peer
 * recorded with what the socket's signals delivered to the spies. Connecting and disconnecting are
 * checked straight after the call, while answers need the event loop, so those tests wait on a spy
 * or on the peer. The debug switch and the message handler outlast a single test, so the test that
 * changes them puts them back.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "ambsocket.h"
#include "support/scriptedpeer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

class TestAmbSocket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as QVariant, so AmbMessage has to be a registered
        // metatype before a spy on recvMessage can record it.
        qRegisterMetaType<AmbMessage>();
    }

    void namesCountUp()
    {
        AmbSocket first;
        AmbSocket second;
        QVERIFY(first.objectName().startsWith(QLatin1String("ambp::sock")));
        // The prefix ambp::sock is 10 characters long, so mid(10) leaves the counter: ambp::sock4
        // gives 4, and the next socket has to be 5. Comparing neighbours keeps the test
        // independent of how many sockets were created before.
        QCOMPARE(second.objectName().mid(10).toInt(), first.objectName().mid(10).toInt() + 1);
    }

    void sendsDatagramsAndEmitsValidAnswers()
    {
        ScriptedPeer peer;
        AmbMessage reply;
        reply.setControlWord(AmbControl::CTL_CAP_RESP);
        reply.setTransactionNum(9);
        reply.setPayload("status");
        // Junk goes out ahead of the valid reply, so a socket that stopped at an undecodable
        // datagram, or passed it on, would show up in the counts below.
        peer.setScript([&](const AmbMessage &, int) {
            return QList<QByteArray>{QByteArray("junk"), reply.toDatagram()};
        });

        AmbSocket socket;
        QSignalSpy connected(&socket, &AmbSocket::connected);
        QSignalSpy received(&socket, &AmbSocket::recvMessage);
        QSignalSpy errors(&socket, &AmbSocket::socketError);
        QVERIFY(socket.isDisconnected());
        socket.connectToHost(peer.address(), peer.port());
        QCOMPARE(connected.count(), 1);
        QVERIFY(socket.isConnected());
        QCOMPARE(socket.peerPort(), peer.port());
        QCOMPARE(socket.localAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(socket.peerAddress().protocol(), QAbstractSocket::IPv4Protocol);

        AmbMessage request;
        request.setTransactionNum(9);
        socket.sendMessage(request);
        QVERIFY(received.wait());
        // The extra 20 ms give a wrongly emitted second message time to arrive before the counts
        // are taken.
        QTest::qWait(20);
        QCOMPARE(peer.received().size(), 1);
        QCOMPARE(peer.received()[0].datagram, request.toDatagram());
        QCOMPARE(received.count(), 1);
        const AmbMessage got = received[0][0].value<AmbMessage>();
        QCOMPARE(got.controlWord(), quint32(AmbControl::CTL_CAP_RESP));
        QCOMPARE(got.payload(), QByteArray("status"));
        QCOMPARE(errors.count(), 0);
    }

    // Each datagram's lines are details: written only while the protocol's debug
    // switch (or the socket's level) is up, never at the default level.
    void datagramLinesOnlyAtTheDetailLevel_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("default level") << false;
        QTest::newRow("debug switched on") << true;
    }

    void datagramLinesOnlyAtTheDetailLevel()
    {
        QFETCH(bool, debug);
        ScriptedPeer peer;
        AmbMessage reply;
        reply.setControlWord(AmbControl::CTL_CAP_RESP);
        reply.setTransactionNum(4);
        peer.setScript([&](const AmbMessage &, int) { return QList<QByteArray>{reply.toDatagram()}; });
        // A lambda converts to the plain function pointer QtMessageHandler only without captures,
        // so the list has to be static; it outlives a data row and is cleared for each one.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &line) { lines << line; });
        AmbProtocol switches;
        // The socket below has no link to this AmbProtocol object, so the test relies on
        // setDebug() acting beyond its own instance.
        switches.setDebug(debug);
        {
            AmbSocket socket;
            QSignalSpy received(&socket, &AmbSocket::recvMessage);
            socket.connectToHost(peer.address(), peer.port());
            AmbMessage request;
            request.setTransactionNum(4);
            socket.sendMessage(request);
            received.wait();
            QCOMPARE(received.count(), 1);
        }
        switches.setDebug(false);
        qInstallMessageHandler(previous);
        const QRegularExpression send(QStringLiteral("AMBSOCKET \"ambp::sock\\d+\" SEND >>>>> AmbMessage\\("));
        const QRegularExpression recv(QStringLiteral("AMBSOCKET \"ambp::sock\\d+\" RECV <<<<< AmbMessage\\("));
        QCOMPARE(lines.filter(send).size(), debug ? 1 : 0);
        QCOMPARE(lines.filter(recv).size(), debug ? 1 : 0);
    }

    void reconnectingWarnsAndKeepsTheConnection()
    {
        ScriptedPeer peer;
        ScriptedPeer other;
        AmbSocket socket;
        QSignalSpy errors(&socket, &AmbSocket::socketError);
        socket.connectToHost(peer.address(), peer.port());
        // An unchanged local port shows that the refused second call did not rebind the socket.
        const quint16 localPort = socket.localPort();

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("AMBSOCKET WARNING: .* trying to connect when not disconnected\\.$"));
        socket.connectToHost(other.address(), other.port());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(socket.peerPort(), peer.port());
        QCOMPARE(socket.localPort(), localPort);
        socket.sendMessage(AmbMessage());
        QVERIFY(peer.waitForDatagrams(1));
        QCOMPARE(other.received().size(), 0);
    }

    void disconnectThenConnectElsewhere()
    {
        ScriptedPeer peer;
        ScriptedPeer other;
        AmbSocket socket;
        QSignalSpy disconnected(&socket, &AmbSocket::disconnected);
        QSignalSpy errors(&socket, &AmbSocket::socketError);
        socket.connectToHost(peer.address(), peer.port());
        socket.disconnectFromHost();
        QCOMPARE(disconnected.count(), 1);
        QVERIFY(socket.isDisconnected());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("AMBSOCKET WARNING: .* trying to send when not connected$"));
        // Sending while disconnected drops the message with a warning: socketError stays silent,
        // and the zero count for the first peer at the end shows that it did not get there.
        socket.sendMessage(AmbMessage());

        socket.connectToHost(other.address(), other.port());
        QVERIFY(socket.isConnected());
        socket.sendMessage(AmbMessage());
        QVERIFY(other.waitForDatagrams(1));
        QCOMPARE(peer.received().size(), 0);
        QCOMPARE(errors.count(), 0);
    }

    // Datagrams to a port nobody listens on bring ICMP errors; once an agent
    // appears there, its answers must still arrive.
    void peerThatStartsLateIsHeard()
    {
        const quint16 port = unusedUdpPort();
        AmbSocket socket;
        QSignalSpy received(&socket, &AmbSocket::recvMessage);
        QSignalSpy errors(&socket, &AmbSocket::socketError);
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        // Three sends with 30 ms pauses leave time for the ICMP errors to come back to the socket
        // before the peer exists.
        for (int i = 0; i < 3; ++i) {
            socket.sendMessage(AmbMessage());
            QTest::qWait(30);
        }

        // The peer takes the very port the socket is already connected to, so the answer has to
        // arrive without a new connectToHost().
        ScriptedPeer peer(port);
        peer.answerAll([](const AmbMessage &request) { return Answer::commandResponse(request, 0); });
        socket.sendMessage(AmbMessage());
        QVERIFY(received.wait());
        QCOMPARE(errors.count(), 0);
        QVERIFY(socket.isConnected());
    }
};

QTEST_GUILESS_MAIN(TestAmbSocket)
#include "tst_ambsocket.moc"
