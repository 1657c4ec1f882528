// The relay of the device pages, between a SOCKS 5 client socket and a device on
// loopback that sends one answer and closes: what passes whole and what is cut.
#include "pages/advanced/devicepagerelay.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// 262144 bytes: less than the 1 MiB bodies below, so a body wrongly counted as header gets its
// answer cut.
constexpr qint64 headerLimit = 256 * 1024;
// 1.5 MiB lies between one body, which passes, and two, which do not.
constexpr qint64 answerLimit = 3 * 512 * 1024;

// Answers the first request of each connection with the given bytes, then closes.
class OneAnswerDevice : public QTcpServer
{
public:
    explicit OneAnswerDevice(const QByteArray &answer) : m_answer(answer)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request += socket->readAll();
                    socket->write(m_answer);
                    // The close waits until the written bytes have gone out, so the answer leaves
                    // whole. Most answers here give no length, and this close is what marks their
                    // end.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    // Gathers the bytes of all connections; empty means that no client got a byte through.
    QByteArray request;

private:
    QByteArray m_answer;
};

// Connects the socket to the device through the proxy, a relay whose handshake this
// thread answers meanwhile; false when that fails.
bool connectThrough(QTcpSocket &socket, const QNetworkProxy &proxy, const QString &host, quint16 port)
{
    // The proxy has to be set before connecting. The socket then does the handshake itself and
    // reports `connected` once the relay has granted the request, not when it reaches the relay.
    socket.setProxy(proxy);
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    QSignalSpy failed(&socket, &QTcpSocket::errorOccurred);
    socket.connectToHost(host, port);
    // Waiting on both signals lets a refusal end the wait at once. After 5 seconds without either,
    // both counts are 0 and the result is false. A blocking waitForConnected() would not do, as
    // the relay needs this thread's event loop to answer.
    return QTest::qWaitFor([&] { return connected.count() + failed.count() > 0; }, 5000) && connected.count() == 1;
}

} // namespace

class TestDevicePageRelay : public QObject
{
    Q_OBJECT

private slots:
    // `cutAt`: at most what passes of an answer that is cut; 0 for one that passes whole.
    void answersPassWholeOrAreCut_data()
    {
        const QByteArray get = "GET / HTTP/1.1\r\n\r\n";
        const QByteArray body(1024 * 1024, 'b');
        // 40000 lines of 13 bytes make 520000 bytes with no blank line: past the header limit of
        // 262144 but well under the answer limit, so the header limit alone can cut it.
        const QByteArray endlessHeader = "HTTP/1.1 200 OK\r\n" + QByteArray("X-Pad: aaaa\r\n").repeated(40000);
        const QByteArray continued = "HTTP/1.1 100 Continue\r\n\r\n";
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("cutAt");
        QTest::newRow("CR LF lines") << get << "HTTP/1.1 200 OK\r\nServer: d\r\n\r\n" + body << qint64(0);
        QTest::newRow("LF lines") << get << "HTTP/1.0 200 OK\nServer: d\n\n" + body << qint64(0);
        // Blank lines ahead of the status line do not end the header; the search has to go on to
        // the one after it.
        QTest::newRow("white space before the status line") << get << "\r\n\r\nHTTP/1.1 200 OK\r\n\r\n" + body
                                                            << qint64(0);
        QTest::newRow("100 Continue first") << get << continued + "HTTP/1.1 200 OK\r\n\r\n" + body << qint64(0);
        QTest::newRow("endless header") << get << endlessHeader << headerLimit;
        // The interim answer is 25 bytes and ends in a blank line of its own. The header of the
        // real answer is counted afresh after it, so up to 262144 + 25 = 262169 bytes may pass.
        QTest::newRow("endless header after 100 Continue") << get << continued + endlessHeader
                                                           << headerLimit + continued.size();
        // Its header cannot be seen: only the limit of the whole answer holds.
        QTest::newRow("TLS") << QByteArray("\x16\x03\x01\x00\x05hello") << QByteArray(1024 * 1024, 'e') << qint64(0);
        // The header ends after 19 bytes, and the two bodies of 1 MiB then run past the 1.5 MiB of
        // the whole answer.
        QTest::newRow("over the answer limit") << get << "HTTP/1.1 200 OK\r\n\r\n" + body + body << answerLimit;
    }

    void answersPassWholeOrAreCut()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(qint64, cutAt);
        DevicePageRelay relay;
        relay.setAnswerLimits({headerLimit, answerLimit});
        // Far above any answer here, so that a cut can come only from the limits of the single
        // answer.
        relay.setLoadByteLimit(64 * 1024 * 1024);
        QSignalSpy cuts(&relay, &DevicePageRelay::answerCut);
        OneAnswerDevice device(answer);

        QTcpSocket client;
        QByteArray received;
        connect(&client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
        QSignalSpy closed(&client, &QTcpSocket::disconnected);
        QVERIFY(connectThrough(client, relay.proxy(), QStringLiteral("localhost"), device.serverPort()));
        client.write(request);
        // Nothing runs the event loop between the write and this wait, so the close cannot slip by
        // before the wait begins.
        QVERIFY(closed.wait(10000));
        // Bytes still in the socket's buffer can be read after the disconnect; without this an
        // answer that passed whole might look short.
        received += client.readAll();

        // The device sees the request alone, with nothing of the handshake before it.
        QCOMPARE(device.request, request);
        QCOMPARE(cuts.count(), cutAt > 0 ? 1 : 0);
        // An upper bound, not an exact size: bytes are checked before they are passed on, so the
        // piece that would cross the limit may be held back and less arrives.
        if (cutAt > 0)
            QVERIFY2(received.size() <= cutAt, QByteArray::number(received.size()));
        else
            QCOMPARE(received, answer);
    }

    void aLoadPastItsLimitCutsEveryConnection()
    {
        DevicePageRelay relay;
        // Each answer is about 700 KiB, far below this, so what cuts the connections is their sum:
        // two answers make 1400 KiB against a load limit of 1024 KiB.
        relay.setAnswerLimits({headerLimit, 16 * 1024 * 1024});
        relay.setLoadByteLimit(1024 * 1024);
        QSignalSpy reached(&relay, &DevicePageRelay::loadLimitReached);
        OneAnswerDevice device("HTTP/1.0 200 OK\r\n\r\n" + QByteArray(700 * 1024, 'b'));

        // All connected before any asks: the first answers alone pass the limit.
        QList<QTcpSocket *> clients;
        for (int i = 0; i < 3; ++i) {
            // The parent deletes the sockets if a failed check returns before the end of the test.
            auto *client = new QTcpSocket(this);
            connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
            QVERIFY(connectThrough(*client, relay.proxy(), QStringLiteral("127.0.0.1"), device.serverPort()));
            clients << client;
        }
        for (QTcpSocket *client : qAsConst(clients))
            client->write("GET / HTTP/1.0\r\n\r\n");
        // The limit is reported once for the load, however many connections it closes.
        QTRY_COMPARE_WITH_TIMEOUT(reached.count(), 1, 10000);
        for (QTcpSocket *client : qAsConst(clients))
            QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);

        // A new load is counted from nothing.
        relay.startLoad();
        QTcpSocket next;
        qint64 received = 0;
        connect(&next, &QTcpSocket::readyRead, &next, [&] { received += next.readAll().size(); });
        QVERIFY(connectThrough(next, relay.proxy(), QStringLiteral("127.0.0.1"), device.serverPort()));
        next.write("GET / HTTP/1.0\r\n\r\n");
        QTRY_COMPARE(next.state(), QAbstractSocket::UnconnectedState);
        // 19 bytes of header and 716800 of body, the whole answer. It fits in 1 MiB only if the
        // bytes of the load before are no longer counted.
        QCOMPARE(received, qint64(19 + 700 * 1024));
        QCOMPARE(reached.count(), 1);
        qDeleteAll(clients);
    }

    // No other program on the computer reaches anything through the relay.
    void aClientWithoutThePasswordIsRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << QString() << QString();
        QTest::newRow("another password") << QStringLiteral("sitrova") << QStringLiteral("0123456789abcdef");
    }

    void aClientWithoutThePasswordIsRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        DevicePageRelay relay;
        OneAnswerDevice device("HTTP/1.0 200 OK\r\n\r\n");
        QTcpSocket client;
        // Host, port and device are all good, so the password is the one reason left for a
        // refusal.
        QVERIFY(!connectThrough(client,
                                QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), relay.port(),
                                              user, password),
                                QStringLiteral("127.0.0.1"), device.serverPort()));
        QCOMPARE(device.request, QByteArray());
    }

    void aDeviceThatCannotBeReachedIsRefused()
    {
        DevicePageRelay relay;
        // Listening and closing again yields a port that was free a moment ago, where a connection
        // is refused at once instead of timing out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QTcpSocket client;
        QVERIFY(!connectThrough(client, relay.proxy(), QStringLiteral("127.0.0.1"), port));
        // The relay's reply carries the reason, which the client's socket turns into the error a
        // direct connection would give, not one about the proxy.
        QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);
    }
};

// Sockets and an event loop are all these tests need, so they run without a display.
QTEST_GUILESS_MAIN(TestDevicePageRelay)
#include "tst_devicepagerelay.moc"
