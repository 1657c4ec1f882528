/*
 * Tests the flow requests in two steps: the payload each set of property writes encodes to, and
 * the datagram an AmbProtocol makes of a request when it is sent to a ScriptedPeer. The set-up
 * rows hold functions that write to a fresh request, so a row can also test the order of writes
 * and repeated writes. The sending tests read the peer's recorded datagram at fixed offsets, or
 * check how a refusal reaches the request's future. Requests must outlive the exchange, since
 * their futures belong to them.
 */
#include "ambflowrequests.h"
#include "ambflowsetuprequest.h"
#include "ambprotocol.h"
#include "support/scriptedpeer.h"

#include <QtEndian>
#include <QtTest>
#include <functional>
#include <memory>

using SetupWrites = std::function<void(AmbFlowSetupRequest &)>;
using RequestFactory = std::function<AmbFlowRequest *()>;
// A test table stores its columns by metatype, so function types need this declaration before
// addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(SetupWrites)
Q_DECLARE_METATYPE(RequestFactory)

// The flow requests' header fields and payloads, byte for byte.
class TestAmbFlowRequests : public QObject
{
    Q_OBJECT

private:
    // 68 bytes written as hexadecimal words, then the 64 zero bytes every set-up ends with.
    static QByteArray setupPayload(const char *hexWords)
    {
        // fromHex() skips the blanks, so words can be written apart and string pieces joined
        // freely. Seventeen words make 68 bytes, 132 with the zeros.
        return QByteArray::fromHex(hexWords) + QByteArray(64, '\0');
    }

    static quint32 wordAt(const QByteArray &bytes, int offset)
    {
        // The offset counts bytes, not words, and needs four bytes from there on.
        return qFromBigEndian<quint32>(bytes.constData() + offset);
    }

private slots:
    void setupPayloadEncodes_data()
    {
        QTest::addColumn<SetupWrites>("writes");
        QTest::addColumn<QByteArray>("payload");

        //                 rxFlow   mode     bindPort level    rPort    addrLen  address (16 bytes)
        //                 dscp     flags    index    payload  size     rate     frames
        QTest::newRow("defaults") << SetupWrites([](AmbFlowSetupRequest &) {})
                                  << setupPayload("00000000 00000000 00000000 00000003 00000000 00000004"
                                                  "00000000 00000000 00000000 00000000"
                                                  "00000000 00000000 00000000 00000000 00000000 00000000 00000000");
        QTest::newRow("IPv4 remote") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setRemoteAddress(QHostAddress("10.0.0.2"));
        }) << setupPayload("00000000 00000000 00000000 00000003 00000000 00000004"
                           "0A000002 00000000 00000000 00000000"
                           "00000000 00000000 00000000 00000000 00000000 00000000 00000000");
        // The length word changes to 0x10, as all 16 bytes are used. The zeros the text leaves out
        // with "::" are written in full.
        QTest::newRow("IPv6 remote") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setRemoteAddress(QHostAddress("2001:db8::1:2"));
        }) << setupPayload("00000000 00000000 00000000 00000003 00000000 00000010"
                           "20010DB8 00000000 00000000 00010002"
                           "00000000 00000000 00000000 00000000 00000000 00000000 00000000");
        // Gives the same bytes as a request whose address was never set.
        QTest::newRow("any address is no address") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setRemoteAddress(QHostAddress(QHostAddress::Any));
        }) << setupPayload("00000000 00000000 00000000 00000003 00000000 00000004"
                           "00000000 00000000 00000000 00000000"
                           "00000000 00000000 00000000 00000000 00000000 00000000 00000000");
        // Both settings share the mode word: Loopback with Client gives 0x0B, while Source with
        // Server gives 5 further down.
        QTest::newRow("loopback client") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setTrafficMode(AmbFlowSetupRequest::Loopback);
            r.setEndPoint(AmbFlowSetupRequest::Client);
        }) << setupPayload("00000000 0000000B 00000000 00000003 00000000 00000004"
                           "00000000 00000000 00000000 00000000"
                           "00000000 00000000 00000000 00000000 00000000 00000000 00000000");
        // Each setter has to clear its own bits before writing. The word goes from 0x0B to 6;
        // merely adding the new bits would leave 0x0F.
        QTest::newRow("modes rewritten") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setTrafficMode(AmbFlowSetupRequest::Loopback);
            r.setEndPoint(AmbFlowSetupRequest::Client);
            r.setTrafficMode(AmbFlowSetupRequest::Sink);
            r.setEndPoint(AmbFlowSetupRequest::Server);
        }) << setupPayload("00000000 00000006 00000000 00000003 00000000 00000004"
                           "00000000 00000000 00000000 00000000"
                           "00000000 00000000 00000000 00000000 00000000 00000000 00000000");
        // Writing false is not the same as writing nothing: the flags word becomes 2 where the
        // default is 0. Bit 1 records that a choice was made, and bit 2 holds the choice.
        QTest::newRow("chained false") << SetupWrites([](AmbFlowSetupRequest &r) { r.setChained(false); })
                                       << setupPayload("00000000 00000000 00000000 00000003 00000000 00000004"
                                                       "00000000 00000000 00000000 00000000"
                                                       "00000000 00000002 00000000 00000000 00000000 00000000 00000000");
        // Constant bit rate is bit 0 of the same word, so 2 becomes 3.
        QTest::newRow("chained false, constant bit rate") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setChained(false);
            r.setSchedulerMode(AmbFlowSetupRequest::ConstantBitRate);
        }) << setupPayload("00000000 00000000 00000000 00000003 00000000 00000004"
                           "00000000 00000000 00000000 00000000"
                           "00000000 00000003 00000000 00000000 00000000 00000000 00000000");
        QTest::newRow("chained true") << SetupWrites([](AmbFlowSetupRequest &r) { r.setChained(true); })
                                      << setupPayload("00000000 00000000 00000000 00000003 00000000 00000004"
                                                      "00000000 00000000 00000000 00000000"
                                                      "00000000 00000006 00000000 00000000 00000000 00000000 00000000");
        // Written in the opposite order to the row above it with false, to show that neither
        // setter disturbs the other's bits: 1 for the scheduler, then 1 + 6 = 7.
        QTest::newRow("chained true, constant bit rate") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setSchedulerMode(AmbFlowSetupRequest::ConstantBitRate);
            r.setChained(true);
        }) << setupPayload("00000000 00000000 00000000 00000003 00000000 00000004"
                           "00000000 00000000 00000000 00000000"
                           "00000000 00000007 00000000 00000000 00000000 00000000 00000000");
        // The flags word runs through 1, 7, 3 and 2. Taking back chaining clears bit 2 but keeps
        // bit 1, and the variable rate clears bit 0 alone.
        QTest::newRow("chained true, then false, variable rate") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setSchedulerMode(AmbFlowSetupRequest::ConstantBitRate);
            r.setChained(true);
            r.setChained(false);
            r.setSchedulerMode(AmbFlowSetupRequest::VariableBitRate);
        }) << setupPayload("00000000 00000000 00000000 00000003 00000000 00000004"
                           "00000000 00000000 00000000 00000000"
                           "00000000 00000002 00000000 00000000 00000000 00000000 00000000");
        // Each field gets a value that can be recognised in the hex, so swapped fields would show:
        // port 42222 is A4EE, port 40001 is 9C41, DSCP 46 is 2E, and size, rate and frames are
        // 4B0, 3E8 and 1388.
        QTest::newRow("every field") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setRxFlowNumber(0x01020304);
            r.setTrafficMode(AmbFlowSetupRequest::Source);
            r.setEndPoint(AmbFlowSetupRequest::Server);
            r.setBindPort(42222);
            r.setBindLevel(AmbFlowSetupRequest::Tcp);
            r.setRemotePort(40001);
            r.setRemoteAddress(QHostAddress("192.168.1.20"));
            r.setDscp(46);
            r.setChained(true);
            r.setIndex(3);
            r.setPayload(0xA5A5A5A5);
            r.setPayloadSize(1200);
            r.setRate(1000);
            r.setNumFrames(5000);
        }) << setupPayload("01020304 00000005 0000A4EE 00000004 00009C41 00000004"
                           "C0A80114 00000000 00000000 00000000"
                           "0000002E 00000006 00000003 A5A5A5A5 000004B0 000003E8 00001388");
        // Ports and DSCP are passed on as whole 32-bit words, neither masked nor limited:
        // 0xFFFFFFFF stays as it is, and a DSCP of 0x100 is not cut to a byte.
        QTest::newRow("raw IP, ports above 16 bits") << SetupWrites([](AmbFlowSetupRequest &r) {
            r.setBindLevel(AmbFlowSetupRequest::Ip);
            r.setBindPort(0x12345678);
            r.setRemotePort(0xFFFFFFFF);
            r.setDscp(0x100);
        }) << setupPayload("00000000 00000000 12345678 00000002 FFFFFFFF 00000004"
                           "00000000 00000000 00000000 00000000"
                           "00000100 00000000 00000000 00000000 00000000 00000000 00000000");
    }

    void setupPayloadEncodes()
    {
        QFETCH(SetupWrites, writes);
        QFETCH(QByteArray, payload);
        AmbFlowSetupRequest request;
        writes(request);
        QCOMPARE(request.toByteArray().size(), AmbFlowSetupRequest::PayloadSize);
        // Blanks between the bytes make it easier to find the differing word in a failure message.
        QCOMPARE(request.toByteArray().toHex(' '), payload.toHex(' '));
    }

    void setupPropertiesReadBack()
    {
        AmbFlowSetupRequest request;
        // Never written: the mode word reads 0, which reads back as Source and Client.
        QCOMPARE(request.trafficMode(), AmbFlowSetupRequest::Source);
        QCOMPARE(request.endPoint(), AmbFlowSetupRequest::Client);
        QCOMPARE(request.bindLevel(), AmbFlowSetupRequest::Udp);
        QCOMPARE(request.schedulerMode(), AmbFlowSetupRequest::VariableBitRate);
        QVERIFY(!request.chained());
        // No address reads back as null, even though the payload then gives an address length of
        // 4.
        QVERIFY(request.remoteAddress().isNull());

        // Reads the same as before the write; the difference between unset and false is visible
        // only in the encoded flags.
        request.setChained(false);
        QVERIFY(!request.chained());
        request.setChained(true);
        QVERIFY(request.chained());
        request.setTrafficMode(AmbFlowSetupRequest::Loopback);
        request.setEndPoint(AmbFlowSetupRequest::Server);
        QCOMPARE(request.trafficMode(), AmbFlowSetupRequest::Loopback);
        QCOMPARE(request.endPoint(), AmbFlowSetupRequest::Server);
        // Changing the traffic mode must leave the end point alone, although the two share a word;
        // Server is still expected afterwards.
        request.setTrafficMode(AmbFlowSetupRequest::Sink);
        QCOMPARE(request.trafficMode(), AmbFlowSetupRequest::Sink);
        QCOMPARE(request.endPoint(), AmbFlowSetupRequest::Server);

        // The properties reach the same fields through the meta-object.
        QVERIFY(request.setProperty("bindLevel", QVariant::fromValue(AmbFlowSetupRequest::Tcp)));
        QCOMPARE(request.bindLevel(), AmbFlowSetupRequest::Tcp);
        // setProperty() returns true only for a declared property that accepts the value. An
        // unknown name would create a dynamic property and return false, so the result itself is
        // worth checking.
        QVERIFY(request.setProperty("numFrames", 5000u));
        // Offset 64 is the last of the seventeen words, just before the zero block.
        QCOMPARE(wordAt(request.toByteArray(), 64), 5000u);
    }

    void startPayloadEncodes()
    {
        AmbFlowStartRequest request;
        QCOMPARE(request.controlWord(), 0x11u);
        QCOMPARE(request.flowNum(), 0u);
        // Unlike the set-up request, the start request has non-zero defaults: size 0x40 (64), rate
        // 0x64 (100) and 0x12C (300) frames, with a payload word of 0.
        QCOMPARE(request.toByteArray().toHex(' '),
                 (QByteArray::fromHex("00000000 00000040 00000064 0000012C") + QByteArray(64, '\0')).toHex(' '));

        request.setPayload(0xDEADBEEF);
        request.setPayloadSize(1200);
        request.setRate(1000);
        request.setNumFrames(5000);
        QCOMPARE(request.toByteArray().toHex(' '),
                 (QByteArray::fromHex("DEADBEEF 000004B0 000003E8 00001388") + QByteArray(64, '\0')).toHex(' '));
    }

    void datagramsCarryFlowNumberAndPayload_data()
    {
        QTest::addColumn<RequestFactory>("create");
        QTest::addColumn<quint32>("controlWord");
        QTest::addColumn<int>("payloadLength");

        // Each row creates a new request when it runs, and the test takes ownership of it. The
        // lengths are 68 + 64 = 132 for set-up and 16 + 64 = 80 for start; the other three send a
        // header and trailer with nothing between.
        QTest::newRow("set-up") << RequestFactory([] { return new AmbFlowSetupRequest; }) << 0x85u << 132;
        QTest::newRow("start") << RequestFactory([] { return new AmbFlowStartRequest; }) << 0x11u << 80;
        QTest::newRow("stop") << RequestFactory([] { return new AmbFlowStopRequest; }) << 0x12u << 0;
        QTest::newRow("disconnect") << RequestFactory([] { return new AmbFlowDisconnectRequest; }) << 0x88u << 0;
        QTest::newRow("destroy") << RequestFactory([] { return new AmbFlowDestroyRequest; }) << 0x86u << 0;
    }

    void datagramsCarryFlowNumberAndPayload()
    {
        QFETCH(RequestFactory, create);
        QFETCH(quint32, controlWord);
        QFETCH(int, payloadLength);

        ScriptedPeer peer;
        peer.answerAll([](const AmbMessage &request) { return Answer::commandResponse(request, 0); });
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        // The token is given to the protocol only. The request's own token is still 0 before
        // sending, so the 0x5EED found at offset 32 must have been filled in on the way out.
        protocol.setToken(0x5EED);

        const std::unique_ptr<AmbFlowRequest> request(create());
        QCOMPARE(request->controlWord(), controlWord);
        QCOMPARE(request->reserveToken(), 0u);
        // The future seen through the general accessor and the concrete one must be a single
        // object, or a caller could wait on one while the other is completed.
        QCOMPARE(request->future(), request->concreteFuture());
        // As a child of the request, the future is deleted with it and must not be used
        // afterwards.
        QCOMPARE(request->future()->parent(), request.get());
        request->setFlowNum(0x00ABCDEF);
        protocol.sendRequest(request.get());
        // Polls the state instead of waiting for a signal, so it also succeeds if the future is
        // complete already.
        QVERIFY(QTest::qWaitFor([&] { return request->future()->state() == AmbFuture::Complete; }, 3000));

        const QByteArray sent = peer.received().at(0).datagram;
        // 44 bytes come before the payload and 16 after it, so a set-up request makes 192 bytes
        // and a stop request 60.
        QCOMPARE(sent.size(), 60 + payloadLength);
        QCOMPARE(wordAt(sent, 20), quint32(payloadLength));
        QCOMPARE(wordAt(sent, 28), controlWord);
        QCOMPARE(wordAt(sent, 32), 0x5EEDu);
        QCOMPARE(wordAt(sent, 36), 0x00ABCDEFu);
        // Compares with a fresh encoding, so sending may not have changed the request's fields.
        QCOMPARE(sent.mid(44, payloadLength), request->toByteArray());
    }

    void refusalIsDeviceError()
    {
        ScriptedPeer peer;
        peer.answerAll([](const AmbMessage &request) {
            // The agent's own explanation is sent along to show that it does not replace or extend
            // the message built from code -811.
            return Answer::commandResponse(request, -811, 0, "avg_rate(0) or total frames(0) is zero");
        });
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        AmbFlowSetupRequest request;
        // Connected before sending, so the error cannot slip by unrecorded.
        QSignalSpy errors(request.future(), &AmbFuture::error);
        protocol.sendRequest(&request);
        QVERIFY(errors.wait(3000));
        QCOMPARE(errors[0][0].toString(),
                 QStringLiteral("DEVICE ERROR: the Daskel received a bad control message [error=-811]"));
    }
};

// Sets up a QCoreApplication without any GUI; the sockets need its event loop.
QTEST_GUILESS_MAIN(TestAmbFlowRequests)
#include "tst_ambflowrequests.moc"
