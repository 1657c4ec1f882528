/*
 * Tests how status, reservation and release requests are built and how their answers are
 * interpreted. Decoding tests build an answer in memory and pass it straight to the decoder, while
 * the wire tests send a request through AmbProtocol to a ScriptedPeer whose callback produces the
 * reply. Functions ending in _data fill a table, and Qt Test then runs the function of the same
 * base name once per row. The wire tests make their signal connections before sending and then run
 * the event loop, since the order in which signals arrive is part of what they check.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "ambreleaserequest.h"
#include "ambreserverequest.h"
#include "ambstatusrequest.h"
#include "support/scriptedpeer.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

// Lets the status description travel through a QVariant table column. The macro has to stand at
// namespace scope, ahead of the first fromValue or value call for the type.
Q_DECLARE_METATYPE(Answer::Status)

// Status, reservation and release requests and what their answers decode to.
class TestAmbSession : public QObject
{
    Q_OBJECT

private:
    // Goes from description to answer bytes to parsed message to record without a socket, so
    // decoding can be tested apart from the protocol. The answer is built as a reply to a request,
    // which is why a throwaway one with transaction number 1 is made.
    static AmbStatus decode(const Answer::Status &spec)
    {
        AmbMessage request;
        request.setTransactionNum(1);
        return AmbStatusFuture::decodeStatus(AmbMessage(Answer::status(request, spec)));
    }

private slots:
    // Qt Test runs this once before the first test. Registration must come that early because
    // QSignalSpy can record a signal argument only if its type is known to the meta-object system.
    void initTestCase()
    {
        qRegisterMetaType<AmbMessage>();
        qRegisterMetaType<AmbStatus>();
    }

    void statusAnswerDecodes_data()
    {
        QTest::addColumn<QVariant>("spec");
        QTest::addColumn<quint32>("numClients");
        QTest::addColumn<QList<bool>>("active");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<int>("protocolVersion");

        // activeBits is read from the lowest bit up, one bit per interface: 5 is binary 101, so
        // three interfaces give true, false, true. In payloadCapabilities 0x19 sets bits 0, 3 and
        // 4, which appear as l2_enet, udp and tcp.
        Answer::Status agent;
        agent.interfaces = 3;
        agent.activeBits = 5;
        agent.versionField = 0x03000801;
        agent.payloadCapabilities = 0x19;
        QTest::newRow("version 3") << QVariant::fromValue(agent) << 3u << QList<bool>{true, false, true}
                                   << QStringList{"reserved", "source", "l2_enet", "udp", "tcp"} << 3;

        // Leaves both capability words at the defaults of Answer::Status, so the expected names
        // depend on those defaults. Changing them there means changing this row.
        Answer::Status daskel;
        daskel.interfaces = 2;
        daskel.activeBits = 2;
        QTest::newRow("agent defaults") << QVariant::fromValue(daskel) << 2u << QList<bool>{false, true}
                                        << QStringList{"report", "loopback", "sink", "source", "reset", "if_report",
                                                       "l2_enet", "ip", "udp", "tcp"}
                                        << 3;

        // The copy still carries interfaces 3 and activeBits 5, yet a version 2 answer must report
        // no clients and an empty active list. The capability names stay the same as in the
        // version 3 row.
        Answer::Status old = agent;
        old.version2 = true;
        QTest::newRow("version 2 ignores the interface words") << QVariant::fromValue(old) << 0u << QList<bool>{}
                                                               << QStringList{"reserved", "source", "l2_enet", "udp", "tcp"} << 2;

        // Sets 32 interfaces with only the outermost bits on. 0x80000001 has bits 0 and 31 set, so
        // the loop below expects true at both ends and false between, which covers the top bit of
        // the word.
        Answer::Status every;
        every.versionField = 0x033FFFFF;
        every.payloadCapabilities = 0x1F;
        every.interfaces = 32;
        every.activeBits = 0x80000001;
        QList<bool> ends;
        for (int i = 0; i < 32; ++i)
            ends << (i == 0 || i == 31);
        // The expected order is part of the check, because the lists are compared element by
        // element. The last five names come from the payload word 0x1F, lowest bit first.
        const QStringList all{"reserved", "report", "loopback", "sink", "source", "reset", "auth", "mic",
                              "if_report", "ecosystem", "l2_enet", "l2_wlan", "ip", "udp", "tcp"};
        QTest::newRow("every capability, 32 interfaces") << QVariant::fromValue(every) << 32u << ends << all << 3;

        // The count is taken from the answer, so it must not decide how many entries are created.
        // 0xFFFFFFFF has to come out as 32, the number of bits in the activity word.
        Answer::Status hostile = every;
        hostile.interfaces = 0xFFFFFFFF;
        hostile.activeBits = 0xFFFFFFFF;
        QTest::newRow("absurd interface count is capped")
            << QVariant::fromValue(hostile) << 32u << QVector<bool>(32, true).toList() << all << 3;
    }

    void statusAnswerDecodes()
    {
        QFETCH(QVariant, spec);
        QFETCH(quint32, numClients);
        QFETCH(QList<bool>, active);
        QFETCH(QStringList, capabilities);
        QFETCH(int, protocolVersion);

        // Must be set up before decoding. ignoreMessage also makes the test fail if the warning
        // does not appear, so the capped row checks both the limit and the report of the original
        // count, 4294967295.
        if (spec.value<Answer::Status>().interfaces > 32) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("status answer reports 4294967295 interfaces; using the first 32$"));
        }
        const AmbStatus status = decode(spec.value<Answer::Status>());
        QCOMPARE(status.numClients(), numClients);
        QCOMPARE(status.activeList(), active);
        // Client indexes start at 1, not 0: three interfaces give 1, 2, 3. The list follows the
        // capped count, so its size is compared with numClients before the entries are.
        QCOMPARE(status.clientIndexList().size(), int(numClients));
        for (int i = 0; i < status.clientIndexList().size(); ++i)
            QCOMPARE(status.clientIndexList()[i], i + 1);
        QCOMPARE(status.capabilities(), capabilities);
        QCOMPARE(status.protocolVersion(), protocolVersion);
        // No row sets these two texts, so they are the defaults of Answer::Status.
        QCOMPARE(status.name(), QStringLiteral("lab agent"));
        QCOMPARE(status.buildVersion(), QStringLiteral("3.2.0, 2010.12.16.05"));
    }

    void statusTexts_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("expected");

        // The name's text and its stated length vary separately. The result ends at whichever
        // comes first: the stated length, a zero byte or the end of the 128-byte field. So length
        // 3 turns "lab agent" into "lab", and length 200 on a full field still yields 128
        // characters.
        QTest::newRow("length 0") << QByteArray("lab agent") << qint64(0) << QString();
        QTest::newRow("length 200, zero ends it") << QByteArray("lab agent") << qint64(200) << "lab agent";
        QTest::newRow("full field") << QByteArray(128, 'n') << qint64(200) << QString(128, 'n');
        QTest::newRow("length cuts") << QByteArray("lab agent") << qint64(3) << "lab";
        // Byte 0xE9 must become one character, as in Latin-1. Taken as UTF-8 it would be an
        // incomplete sequence and the comparison would fail.
        QTest::newRow("8-bit characters") << QByteArray("caf\xe9") << qint64(4) << QString::fromLatin1("caf\xe9");
    }

    void statusTexts()
    {
        QFETCH(QByteArray, name);
        QFETCH(qint64, length);
        QFETCH(QString, expected);

        Answer::Status spec;
        spec.name = name;
        spec.nameLength = length;
        // Owner and token are checked along with the name so that an odd name length is seen not
        // to disturb the other fields.
        spec.owner = "labpc:tester:4242:sv";
        spec.reserveToken = 0xABCD;
        const AmbStatus status = decode(spec);
        QCOMPARE(status.name(), expected);
        QCOMPARE(status.owner(), QStringLiteral("labpc:tester:4242:sv"));
        QCOMPARE(status.reserveToken(), 0xABCDu);
    }

    void shortStatusAnswerReadsZeros()
    {
        AmbMessage answer;
        answer.setControlWord(AmbControl::CTL_CAP_RESP);
        // Nine bytes: a complete first word with the value 1, which still gives l2_enet, then five
        // letters. Decoding must cope with the early end, giving an empty name despite those
        // letters and a client count of 0.
        answer.setPayload(QByteArray::fromHex("00000001") + "agent");
        const AmbStatus status = AmbStatusFuture::decodeStatus(answer);
        QCOMPARE(status.capabilities(), QStringList{"l2_enet"});
        QCOMPARE(status.name(), QString());
        QCOMPARE(status.numClients(), 0u);
    }

    void statusRecordIsACopyableValue()
    {
        Answer::Status spec;
        spec.interfaces = 2;
        const AmbStatus status = decode(spec);
        // Declared before the record that it owns, so the record is destroyed first and detaches
        // itself. In the reverse order the parent would try to delete an object on the stack.
        QObject parent;
        AmbStatus other(&parent);
        QVERIFY(other != status);
        other = status;
        QVERIFY(other == status);
        // Assignment copies the values but leaves the target's place in the object tree alone. The
        // copy constructed below has no parent.
        QCOMPARE(other.parent(), &parent);
        const AmbStatus copy(status);
        QVERIFY(copy.parent() == nullptr);
        QCOMPARE(copy.property("clientIndexList").value<QList<int>>(), (QList<int>{1, 2}));
        other.setProtocolVersion(2);
        QVERIFY(other != status);
    }

    void statusRequestOverTheWire()
    {
        ScriptedPeer peer;
        Answer::Status spec;
        spec.interfaces = 3;
        spec.activeBits = 5;
        // The callback holds spec by reference and runs when a request arrives, which happens
        // while the event loop is turning in the wait below.
        peer.answerAll([&](const AmbMessage &request) { return Answer::status(request, spec); });
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        AmbStatusRequest request;
        QSignalSpy decoded(request.concreteFuture(), &AmbStatusFuture::decoded);
        QStringList order;
        connect(request.concreteFuture(), &AmbStatusFuture::decoded, this, [&] { order << "decoded"; });
        connect(request.future(), &AmbFuture::completed, this, [&] { order << "completed"; });
        protocol.sendRequest(&request, 2000, 500);
        // wait only asks its event loop to stop when decoded is emitted. For the order check to
        // find both entries, completed must follow within the same round of event handling.
        QVERIFY(decoded.wait());
        QCOMPARE(order, (QStringList{"decoded", "completed"}));
        QCOMPARE(decoded[0][0].value<AmbStatus>().activeList(), (QList<bool>{true, false, true}));
        QCOMPARE(peer.received()[0].datagram.size(), 60);
        QCOMPARE(peer.received()[0].message.controlWord(), quint32(AmbControl::CTL_CAP_REQ));
    }

    void reservePayload()
    {
        AmbReserveRequest request;
        request.setBindingTag(QStringLiteral("labpc:tester:4242:sv"));
        request.setBrokerAddress(0x0A000001);
        request.setBrokerService(18100);
        const QByteArray payload = request.toByteArray();
        // The 204 bytes are 128 for the tag, three big-endian words for tag length, address and
        // service, and 64 zeros. Here the words are 20 (0x14), 0x0A000001 and 18100 (0x46B4).
        QCOMPARE(payload.size(), 204);
        QCOMPARE(payload.left(20), QByteArray("labpc:tester:4242:sv"));
        QCOMPARE(payload.mid(20, 108), QByteArray(108, '\0'));
        QCOMPARE(payload.mid(128, 12), QByteArray::fromHex("00000014" "0A000001" "000046B4"));
        QCOMPARE(payload.mid(140), QByteArray(64, '\0'));

        // A tag longer than its field is cut to 128 bytes with no closing zero, while the length
        // word still states the full 200. The payload size does not change.
        request.setBindingTag(QString(200, 'x'));
        const QByteArray longTag = request.toByteArray();
        QCOMPARE(longTag.size(), 204);
        QCOMPARE(longTag.left(128), QByteArray(128, 'x'));
        QCOMPARE(qFromBigEndian<quint32>(longTag.constData() + 128), 200u);
    }

    void reserveTokenIsOneValuePerProcess()
    {
        AmbReserveRequest first;
        AmbReserveRequest second;
        // Zero is excluded as a token, and separate requests in one process must agree on the
        // value.
        QVERIFY(first.reserveToken() != 0);
        QCOMPARE(second.reserveToken(), first.reserveToken());
        QCOMPARE(first.reserveToken(), AmbReserveRequest::processReserveToken());
        QCOMPARE(first.controlWord(), quint32(AmbControl::CTL_RSRV_REQ));
    }

    void bindingTag_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QByteArray>("logname");
        QTest::addColumn<QString>("expected");

        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString host = QHostInfo::localHostName();
        // An explicit tag replaces both host and user. Otherwise the user part is taken from
        // USERNAME, then LOGNAME, then the word nobody, with an empty variable treated as absent.
        QTest::newRow("tag") << QByteArray("site7") << QByteArray("tester") << QByteArray("other")
                             << "site7:" + pid + ":sv";
        QTest::newRow("username") << QByteArray() << QByteArray("tester") << QByteArray("other")
                                  << host + ":tester:" + pid + ":sv";
        QTest::newRow("logname") << QByteArray() << QByteArray() << QByteArray("other")
                                 << host + ":other:" + pid + ":sv";
        QTest::newRow("nobody") << QByteArray() << QByteArray() << QByteArray() << host + ":nobody:" + pid + ":sv";
    }

    void bindingTag()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, username);
        QFETCH(QByteArray, logname);
        QFETCH(QString, expected);

        // Every row writes all three variables, so nothing is left over from the row before or
        // from the environment the test was started in.
        qputenv("NV_BINDING_TAG", tag);
        qputenv("USERNAME", username);
        qputenv("LOGNAME", logname);
        AmbReserveRequest request;
        QCOMPARE(request.bindingTag(), expected);
        request.setBindingTag(QStringLiteral("mine"));
        QCOMPARE(request.bindingTag(), QStringLiteral("mine"));
        // A null string does not become an empty tag; it removes the override and brings back the
        // tag derived from the environment.
        request.setBindingTag(QString());
        QCOMPARE(request.bindingTag(), expected);
    }

    void reserveAnswer_data()
    {
        QTest::addColumn<qint32>("code");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("accepted") << 0 << true;
        QTest::newRow("already in use") << -819 << false;
    }

    void reserveAnswer()
    {
        QFETCH(qint32, code);
        QFETCH(bool, reserved);

        ScriptedPeer peer;
        peer.answerAll([&](const AmbMessage &request) {
            QByteArray answer = Answer::commandResponse(request, code);
            // Overwrites four bytes at offset 32 of the answer with 0x77, big-endian. The accepted
            // row expects reserved to deliver that number, which shows that the token is read from
            // the answer.
            qToBigEndian(quint32(0x77), answer.data() + 32);
            return answer;
        });
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        AmbReserveRequest request;
        protocol.setToken(request.reserveToken());
        QStringList order;
        quint32 token = 0;
        connect(request.concreteFuture(), &AmbReserveFuture::reserved, this, [&](quint32 t) { order << "reserved"; token = t; });
        connect(request.future(), &AmbFuture::completed, this, [&] { order << "completed"; });
        connect(request.future(), &AmbFuture::deviceError, this, [&] { order << "deviceError"; });
        connect(request.future(), &AmbFuture::error, this, [&] { order << "error"; });
        protocol.sendRequest(&request, 2000, 500);
        // Waits on the state instead of one signal because the rows end differently: code 0 gives
        // reserved then completed, and -819 gives deviceError then error.
        QVERIFY(QTest::qWaitFor([&] { return request.future()->state() != AmbFuture::Active; }));
        QCOMPARE(peer.received()[0].message.reserveToken(), request.reserveToken());
        QCOMPARE(peer.received()[0].message.payloadLength(), 204u);
        if (reserved) {
            QCOMPARE(order, (QStringList{"reserved", "completed"}));
            QCOMPARE(token, 0x77u);
        } else {
            QCOMPARE(order, (QStringList{"deviceError", "error"}));
        }
    }

    void releaseCompletesOnTheCommandResponse()
    {
        ScriptedPeer peer;
        // A plain command response with code 0 is enough to complete a release, and the request
        // itself carries no payload.
        peer.answerAll([](const AmbMessage &request) { return Answer::commandResponse(request, 0); });
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        AmbReleaseRequest request;
        QSignalSpy completed(request.future(), &AmbFuture::completed);
        protocol.sendRequest(&request, 2000, 500);
        QVERIFY(completed.wait());
        QCOMPARE(peer.received()[0].message.controlWord(), quint32(AmbControl::CTL_RLS_REQ));
        QCOMPARE(peer.received()[0].message.payloadLength(), 0u);
    }
};

// Supplies a main with a QCoreApplication, which the sockets and waits need for their event loop,
// without requiring a display. The moc include after it is needed because a Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestAmbSession)
#include "tst_ambsession.moc"
