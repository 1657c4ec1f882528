/*
 * Tests connecting and disconnecting a client at two levels: the payload bytes the request objects
 * produce, and the commands that send them through an AmbProtocol to a ScriptedPeer on loopback. A
 * command is given its protocol before execute() and ends as Complete, Error or Timeout, depending
 * on what the peer answers. Peer, protocol and command live in one thread, so the waits run the
 * event loop that serves both ends. Parameters have to be set while a command is Ready, which
 * reset() makes it again.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "connectclientcommand.h"
#include "disconnectclientcommand.h"
#include "support/scriptedpeer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

static SixOctetAddress address(const char *hex)
{
    SixOctetAddress a;
    a.setBytes(QByteArray::fromHex(hex));
    return a;
}

static QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// The connect payload from its parts.
static QByteArray payloadOf(const QByteArray &head, const QByteArray &ssidField, const QByteArray &ssidLength,
                                 const QByteArray &bssidSlots, const QByteArray &count, const QByteArray &tail)
{
    // The parts add up to 672 bytes: 12 + 32 + 4 + 96 + 4 + 12 + 512. The 96 bytes are sixteen
    // BSSID slots of six bytes.
    return head + ssidField + ssidLength + bssidSlots + count + tail + zeros(512);
}

class TestAmbConnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registration lets a signal argument of this type be queued or recorded by a QSignalSpy.
        qRegisterMetaType<AmbMessage>();
    }

    void connectPayload_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<SixOctetAddressValues>("bssids");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray head = QByteArray::fromHex("000000000000000100000002");
        // The defaults of the last three parameters: RSSI -50 (ffffffce), a timeout of 4000 (0fa0)
        // and 3 attempts.
        const QByteArray tail = QByteArray::fromHex("ffffffce00000fa000000003");
        QTest::newRow("defaults") << QString() << SixOctetAddressValues{}
                                  << payloadOf(head, zeros(32), zeros(4), zeros(96), zeros(4), tail);
        QTest::newRow("SSID lab") << "lab" << SixOctetAddressValues{}
                                  << payloadOf(head, QByteArray::fromHex("6c6162") + zeros(29),
                                                    QByteArray::fromHex("00000003"), zeros(96), zeros(4), tail);
        // Addresses are packed without gaps, so two fill 12 bytes and 84 zeros remain of the 96.
        QTest::newRow("two BSSIDs") << QString()
                                    << SixOctetAddressValues{address("001a2b3c4d5e"), address("0a0b0c0d0e0f")}
                                    << payloadOf(head, zeros(32), zeros(4),
                                                      QByteArray::fromHex("001a2b3c4d5e0a0b0c0d0e0f") + zeros(84),
                                                      QByteArray::fromHex("00000002"), tail);
        // The limit itself: the field is full with no terminating zero, and the length word 0x20
        // alone tells where the SSID ends. No warning is expected yet.
        QTest::newRow("SSID of exactly 32") << QString(32, 'x') << SixOctetAddressValues{}
                                            << payloadOf(head, QByteArray(32, 'x'),
                                                              QByteArray::fromHex("00000020"), zeros(96), zeros(4),
                                                              tail);
        // The length word gives the 32 bytes sent, not the 40 asked for; a reader trusting 40
        // would run into the BSSID slots.
        QTest::newRow("SSID of 40 is cut to 32") << QString(32, 'y') + "12345678" << SixOctetAddressValues{}
                                                 << payloadOf(head, QByteArray(32, 'y'),
                                                                   QByteArray::fromHex("00000020"), zeros(96),
                                                                   zeros(4), tail);
        SixOctetAddressValues seventeen;
        QByteArray filled;
        // The addresses differ in their last octet, 0 to 16. The seventeenth goes into the list
        // but not into the expected bytes, so the row shows that the first sixteen are kept, in
        // order, with a count of 0x10.
        for (int i = 0; i < 17; ++i) {
            SixOctetAddress a = address("020000000000");
            a.setOctet(5, i);
            seventeen << a;
            if (i < 16)
                filled += a.toBytes();
        }
        QTest::newRow("seventeen BSSIDs send sixteen") << QString() << seventeen
                                                       << payloadOf(head, zeros(32), zeros(4), filled,
                                                                         QByteArray::fromHex("00000010"), tail);
    }

    void connectPayload()
    {
        QFETCH(QString, ssid);
        QFETCH(SixOctetAddressValues, bssids);
        QFETCH(QByteArray, expected);
        AmbClientConnectRequest request;
        QCOMPARE(request.controlWord(), quint32(AmbControl::CTL_CLNT_CONNECT));
        request.setSsid(ssid);
        request.setBssids(bssids);
        // The warning comes from toByteArray(), not from the setters, so it is announced just
        // before that call. An announced message that never appears fails the test, which makes
        // this a check that cutting is reported.
        if (ssid.size() > 32 || bssids.size() > 16)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("AMBCLIENTCONNECTREQUEST WARNING: "));
        const QByteArray payload = request.toByteArray();
        // The size goes first, so that a wrong length fails with two numbers rather than two long
        // hex strings.
        QCOMPARE(payload.size(), 672);
        QCOMPARE(payload.toHex(), expected.toHex());
    }

    void connectFieldsGoWhereTheAgentReadsThem()
    {
        AmbClientConnectRequest request;
        request.setIndex(2);
        request.setConnectFlag(AmbClientConnectRequest::NoFallback);
        request.setConnectType(AmbClientConnectRequest::Bssid);
        request.setRssi(-70);
        request.setConnectTimeout(30000);
        request.setAttempts(1);
        const QByteArray payload = request.toByteArray();
        // The values set above all differ from the defaults, so a setter that stored nothing would
        // show up here.
        QCOMPARE(payload.left(12), QByteArray::fromHex("000000020000000000000001"));
        // Offset 148 follows the head, SSID field, length, slots and count: 12 + 32 + 4 + 96 + 4.
        // The words are -70 in two's complement, 30000 (0x7530) and 1.
        QCOMPARE(payload.mid(148, 12), QByteArray::fromHex("ffffffba0000753000000001"));
    }

    void disconnectSendsIndexAndReason()
    {
        AmbClientDisconnectRequest request;
        QCOMPARE(request.controlWord(), quint32(AmbControl::CTL_CLNT_DISCONNECT));
        // An untouched request is index 0 and reason 0, and unlike the connect payload it has no
        // zero block behind its fields.
        QCOMPARE(request.toByteArray(), zeros(8));
        request.setIndex(3);
        request.setReason(0x01020304);
        QCOMPARE(request.toByteArray(), QByteArray::fromHex("0000000301020304"));
    }

    void connectEndsWithTheAgentsAnswer_data()
    {
        QTest::addColumn<int>("answer"); // status code, or 1 for silence
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");

        QTest::newRow("accepted") << 0 << int(Command::Complete) << "";
        // The peer sends the bare code with an empty text, so the wording expected here is chosen
        // on the receiving side from -811.
        QTest::newRow("refused") << -811 << int(Command::Error)
                                 << "DEVICE ERROR: the Daskel received a bad control message [error=-811]";
        QTest::newRow("not supported") << -822 << int(Command::Error)
                                       << "DEVICE ERROR: operation is not supported [error=-822]";
        // A timeout leaves the status text empty; only the state tells it from a running command.
        QTest::newRow("unanswered") << 1 << int(Command::Timeout) << "";
    }

    void connectEndsWithTheAgentsAnswer()
    {
        QFETCH(int, answer);
        ScriptedPeer peer;
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        peer.setScript([answer](const AmbMessage &request, int) {
            return answer == 1 ? QList<QByteArray>{} : QList<QByteArray>{Answer::commandResponse(request, answer)};
        });
        for (ProtocolCommand *command : std::initializer_list<ProtocolCommand *>{new ConnectClientCommand,
                                                                                new DisconnectClientCommand}) {
            // Deletes the command at the end of its round, also when a failed check returns early,
            // while the protocol it points to still exists.
            std::unique_ptr<ProtocolCommand> owned(command);
            command->setProtocol(&protocol);
            // Shortened so that the unanswered row ends well within the three seconds waited
            // below.
            command->setRequestTimeouts(300, 100);
            // Created before execute(), so that no finish can be missed.
            QSignalSpy finished(command, &Command::finished);
            command->execute();
            QVERIFY(finished.wait(3000));
            QTEST(int(command->state()), "state");
            QTEST(command->status(), "status");
        }
        // First and last are used instead of fixed positions, because an unanswered request may
        // reach the peer more than once.
        QCOMPARE(peer.received().first().message.controlWord(), quint32(AmbControl::CTL_CLNT_CONNECT));
        QCOMPARE(peer.received().first().message.payloadLength(), 672u);
        QCOMPARE(peer.received().last().message.controlWord(), quint32(AmbControl::CTL_CLNT_DISCONNECT));
        QCOMPARE(peer.received().last().message.payloadLength(), 8u);
    }

    void withoutProtocolTheCommandsFail()
    {
        ConnectClientCommand connectCommand;
        DisconnectClientCommand disconnectCommand;
        // Without a protocol the failure comes inside execute() itself, so the state is checked
        // straight away with no wait. The critical message has to be announced anew for each
        // command, since one announcement covers one message.
        for (Command *command : std::initializer_list<Command *>{&connectCommand, &disconnectCommand}) {
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("PROTOCOLCOMMAND ERROR: .*protocol is not set$"));
            command->execute();
            QCOMPARE(command->state(), Command::Error);
            QCOMPARE(command->status(), QStringLiteral("protocol is not set"));
        }
    }

    // Writes reach the request only while the command is Ready.
    void parametersAreTakenOnlyWhileReady()
    {
        ScriptedPeer peer;
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        // The script holds a reference to this flag, so the test can keep the command waiting
        // first and let it finish later without changing the script.
        bool answer = false;
        peer.setScript([&answer](const AmbMessage &request, int) {
            return answer ? QList<QByteArray>{Answer::commandResponse(request, 0)} : QList<QByteArray>{};
        });

        ConnectClientCommand command;
        command.setProtocol(&protocol);
        command.setSsid(QStringLiteral("lab"));
        command.setIndex(2);
        command.setConnectTimeout(30000);
        command.setAttempts(1);
        // The meta-object name is "timeout", although the setter is called setConnectTimeout().
        QCOMPARE(command.property("timeout").toUInt(), 30000u);
        QCOMPARE(command.property("ssid").toString(), QStringLiteral("lab"));
        QSignalSpy finished(&command, &Command::finished);
        command.execute();
        // From here on the request is on its way and the command is no longer Ready.
        QVERIFY(peer.waitForDatagrams(1));

        // Every setter is tried with a value unlike the current one. None may take effect: the
        // four parameters set earlier keep their values, and the other four still read as
        // defaults, such as -50 for the RSSI.
        command.setSsid(QStringLiteral("guest"));
        command.setIndex(5);
        command.setConnectType(AmbClientConnectRequest::Ssid);
        command.setConnectFlag(AmbClientConnectRequest::NoFallback);
        command.setBssids({address("001122334455")});
        command.setRssi(-90);
        command.setConnectTimeout(1);
        command.setAttempts(9);
        QCOMPARE(command.ssid(), QStringLiteral("lab"));
        QCOMPARE(command.index(), 2u);
        QCOMPARE(command.connectType(), AmbClientConnectRequest::Rssi);
        QCOMPARE(command.connectFlag(), AmbClientConnectRequest::FallbackOnFailure);
        QCOMPARE(command.bssids().size(), 0);
        QCOMPARE(command.rssi(), -50);
        QCOMPARE(command.connectTimeout(), 30000u);
        QCOMPARE(command.attempts(), 1u);

        // Affects only datagrams that arrive from now on. The first one has already been passed
        // over in silence, so the command completes through a resend.
        answer = true;
        QVERIFY(finished.wait(3000));
        QCOMPARE(command.state(), Command::Complete);
        command.setSsid(QStringLiteral("guest")); // finished, not Ready
        QCOMPARE(command.ssid(), QStringLiteral("lab"));

        // Makes the command Ready again but keeps its parameters: the second payload has the new
        // SSID at offset 12 and still index 2 in its first word.
        command.reset();
        command.setSsid(QStringLiteral("guest"));
        command.execute();
        QVERIFY(finished.wait(3000));
        const QByteArray payload = peer.received().last().message.payload();
        QCOMPARE(payload.mid(12, 5), QByteArray("guest"));
        QCOMPARE(payload.left(4), QByteArray::fromHex("00000002"));

        DisconnectClientCommand disconnectCommand;
        disconnectCommand.setIndex(2);
        disconnectCommand.setReason(7);
        disconnectCommand.setProtocol(&protocol);
        disconnectCommand.execute();
        // execute() leaves Ready before it returns, so this write is ignored although the event
        // loop has not run yet.
        disconnectCommand.setIndex(4);
        QCOMPARE(disconnectCommand.index(), 2u);
        // Creating the spy after execute() is early enough, because the answer can only be read
        // once wait() runs the event loop.
        QSignalSpy disconnected(&disconnectCommand, &Command::finished);
        QVERIFY(disconnected.wait(3000));
        QCOMPARE(peer.received().last().message.payload(), QByteArray::fromHex("0000000200000007"));
    }
};

QTEST_GUILESS_MAIN(TestAmbConnect)
#include "tst_ambconnect.moc"
