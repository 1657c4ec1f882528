/*
 * Checks the statistics request end to end and the decoding of its answer field by field. A full
 * payload is built with values derived from each field's offset, so a value read from the wrong
 * place or cut to 32 bits differs from the expected one. One route goes through ScriptedPeer and
 * AmbProtocol to see the request bytes, the signal order and the error path. The other hands the
 * payload straight to AmbStatFuture::decodeStat() to try flag words, state words and truncated
 * answers without a network. The same offset table drives building and checking.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "ambstatrequest.h"
#include "support/scriptedpeer.h"
#include "support/statanswer.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>
#include <functional>

// The statistics request and what the agent's 724-byte answer decodes to.
class TestAmbStat : public QObject
{
    Q_OBJECT

private:
    // The property is read by name through QObject::property(); the offset counts from the start
    // of the whole answer, header included, so a payload position is the offset minus
    // StatAnswer::HeaderSize.
    struct Field
    {
        const char *property;
        int answerOffset;
    };
    // Every 64-bit value of the record at its offset in the agent's answer.
    static const QList<Field> &valueFields()
    {
        // The table leaves out what is not a single 64-bit value: the words at 44, 48 and 52, the
        // skipped bytes 184 to 215, and the eight time stamps from 216 to 279.
        static const QList<Field> fields = {
            {"rxDataPkts", 56},          {"rxDataBytes", 64},         {"rxPktRate", 72},
            {"rxByteRate", 80},          {"txDataPkts", 88},          {"txDataBytes", 96},
            {"txPktRate", 104},          {"txByteRate", 112},         {"loopPkts", 120},
            {"loopBytes", 128},          {"rxCtlPkts", 136},          {"rxCtlBytes", 144},
            {"txCtlPkts", 152},          {"txCtlBytes", 160},         {"unknownCmds", 168},
            {"snap", 176},               {"minLclDelta", 280},        {"maxLclDelta", 288},
            {"avgLclDelta", 296},        {"minRemDelta", 304},        {"maxRemDelta", 312},
            {"avgRemDelta", 320},        {"rx1PacketLossNumber", 328}, {"rx2PacketLossNumber", 336},
            {"rx3PacketLossNumber", 344}, {"rx4PacketLossNumber", 352}, {"rx5PacketLossNumber", 360},
            {"rxOutOfSequencePackets", 368}, {"rxMeanLatency", 376},  {"rxMinLatency", 384},
            {"rxMaxLatency", 392},       {"jitter", 400},             {"delayFactor", 408},
            {"mediaLossRate", 416},      {"txStartTstamp", 424},      {"txEndTstamp", 432},
            {"rxStartTstamp", 440},      {"rxEndTstamp", 448},        {"latencySum", 456},
            {"latencyCount", 464},       {"txFlowStopTstamp", 472},
        };
        return fields;
    }
    static constexpr int TimeStampOffset = 216;
    static constexpr int UnreadStart = 480; // up to the trailer at 712

    // A distinct value per offset, with both 32-bit halves in use and the top bit set.
    static quint64 valueAt(int answerOffset)
    {
        // The cast binds before the shift, and the shift before the or. Offset 56 (0x38) gives
        // 0x800000380000F038; the largest offset, 472, is far too small to carry out of the low
        // half.
        return quint64(0x80000000u | quint32(answerOffset)) << 32 | (0xF000u + quint32(answerOffset));
    }

    // An answer with every field set, and bytes the decoder must not read filled with 0xEE.
    static QByteArray fullPayload()
    {
        // 29 is 0x1D: 0x1C yields ip, udp and tcp, as a data row below shows, and bit 0 adds
        // l2_enet. The words at 48 and 52 then select Ready and Established.
        QByteArray payload = StatAnswer::payload(29);
        StatAnswer::putWord(payload, 48, 1);
        StatAnswer::putWord(payload, 52, 4);
        for (const Field &field : valueFields())
            StatAnswer::putValue(payload, field.answerOffset, valueAt(field.answerOffset));
        for (int i = 0; i < 8; ++i)
            StatAnswer::putValue(payload, TimeStampOffset + 8 * i, valueAt(TimeStampOffset + 8 * i));
        // Fills 184 to 215, between the end of snap and the first time stamp at 216. Both fills
        // replace equal lengths, so the payload keeps its size and later fields do not shift.
        payload.replace(184 - StatAnswer::HeaderSize, 32, QByteArray(32, char(0xEE)));
        payload.replace(UnreadStart - StatAnswer::HeaderSize, 712 - UnreadStart, QByteArray(712 - UnreadStart, char(0xEE)));
        return payload;
    }

    // The names of the 64-bit values that differ from the expected ones.
    static QStringList wrongValues(const AmbStat &stat, const std::function<quint64(int answerOffset)> &expected)
    {
        QStringList wrong;
        for (const Field &field : valueFields()) {
            // An unknown property name gives an invalid QVariant, which reads as 0. No valueAt()
            // result is 0, so a name that does not match the class shows up when the full answer
            // is checked.
            const quint64 value = stat.property(field.property).toULongLong();
            if (value != expected(field.answerOffset))
                wrong << QStringLiteral("%1=%2").arg(QLatin1String(field.property)).arg(value, 0, 16);
        }
        return wrong;
    }

    static AmbStat decode(const QByteArray &payload, quint32 versionField = 0x03101F00)
    {
        AmbMessage request;
        request.setTransactionNum(1);
        return AmbStatFuture::decodeStat(AmbMessage(StatAnswer::to(request, payload, versionField)));
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<AmbStat>();
    }

    void requestAndExactAnswerThroughProtocol()
    {
        ScriptedPeer peer;
        peer.answerAll([](const AmbMessage &request) { return StatAnswer::to(request, fullPayload()); });
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());

        AmbStatRequest request;
        request.setFlowNum(7);
        QCOMPARE(request.controlWord(), 0x21u);
        QVERIFY(request.toByteArray().isEmpty());
        // Both handlers append to one list, which fixes the order: whoever reacts to completed can
        // count on the decoded value having been delivered already.
        QStringList order;
        AmbStat stat;
        connect(request.concreteFuture(), &AmbStatFuture::decoded, [&](const AmbStat &s) {
            stat = s;
            order << "decoded";
        });
        connect(request.future(), &AmbFuture::completed, [&] { order << "completed"; });
        protocol.sendRequest(&request);
        QVERIFY(QTest::qWaitFor([&] { return request.future()->state() == AmbFuture::Complete; }, 3000));
        QCOMPARE(order, (QStringList{"decoded", "completed"}));

        const QByteArray sent = peer.received().at(0).datagram;
        QCOMPARE(sent.size(), 60);
        QCOMPARE(qFromBigEndian<quint32>(sent.constData() + 20), 0u);    // payload length
        QCOMPARE(qFromBigEndian<quint32>(sent.constData() + 28), 0x21u); // control word
        QCOMPARE(qFromBigEndian<quint32>(sent.constData() + 36), 7u);    // flow number

        // 44 bytes of header, 668 of payload and 12 of trailer, from 712 on, make up the 724.
        QCOMPARE(StatAnswer::to(peer.received().at(0).message, fullPayload()).size(), 724);
        QCOMPARE(stat.capabilities(), (QStringList{"report", "loopback", "sink", "source", "reset", "if_report",
                                                   "l2_enet", "ip", "udp", "tcp"}));
        QCOMPARE(stat.appState(), AmbStat::Ready);
        QCOMPARE(stat.tcpState(), AmbStat::Established);
        QCOMPARE(wrongValues(stat, [](int offset) { return valueAt(offset); }), QStringList());
        QList<quint64> stamps;
        for (int i = 0; i < 8; ++i)
            stamps << valueAt(TimeStampOffset + 8 * i);
        QCOMPARE(stat.tstmpArray(), stamps);
    }

    void capabilitiesAndStates_data()
    {
        QTest::addColumn<quint32>("versionField");
        QTest::addColumn<quint32>("payloadWord");
        QTest::addColumn<quint32>("appWord");
        QTest::addColumn<quint32>("tcpWord");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<AmbStat::AppState>("appState");
        QTest::addColumn<AmbStat::TcpState>("tcpState");

        // In 0x03000E01 bit 0 gives reserved and 0x0E00 gives loopback, sink and source; 0x1C in
        // the payload word gives ip, udp and tcp. The expected list fixes the order too: version
        // field first, then payload word.
        QTest::newRow("capability order") << 0x03000E01u << 0x1Cu << 1u << 4u
                                          << QStringList{"reserved", "loopback", "sink", "source", "ip", "udp", "tcp"}
                                          << AmbStat::Ready << AmbStat::Established;
        // With the 24 low bits of the version field and all 32 of the payload word set, 14 names
        // come out, so bits without a name must add nothing. 10 is the highest TCP state accepted;
        // the next row shows 11 falling back to Closed.
        QTest::newRow("every named bit") << 0x03FFFFFFu << 0xFFFFFFFFu << 0u << 10u
                                         << QStringList{"reserved", "report", "loopback", "sink", "source", "reset",
                                                        "auth", "mic", "if_report", "l2_enet", "l2_wlan", "ip",
                                                        "udp", "tcp"}
                                         << AmbStat::Idle << AmbStat::TimeWait;
        QTest::newRow("state words out of range") << 0x03000000u << 0u << 2u << 11u << QStringList()
                                                  << AmbStat::Idle << AmbStat::Closed;
        // Read as a signed int this word is -1, which a check against the upper limit alone would
        // let through.
        QTest::newRow("all ones") << 0x03000000u << 0u << 0xFFFFFFFFu << 0xFFFFFFFFu << QStringList()
                                  << AmbStat::Idle << AmbStat::Closed;
        QTest::newRow("listen") << 0x03000000u << 0u << 1u << 1u << QStringList() << AmbStat::Ready
                                << AmbStat::Listen;
    }

    void capabilitiesAndStates()
    {
        QFETCH(quint32, versionField);
        QFETCH(quint32, payloadWord);
        QFETCH(quint32, appWord);
        QFETCH(quint32, tcpWord);
        QByteArray payload = StatAnswer::payload(payloadWord);
        StatAnswer::putWord(payload, 48, appWord);
        StatAnswer::putWord(payload, 52, tcpWord);
        const AmbStat stat = decode(payload, versionField);
        QTEST(stat.capabilities(), "capabilities");
        QTEST(stat.appState(), "appState");
        QTEST(stat.tcpState(), "tcpState");
    }

    void shortAnswersReadMissingFieldsAsZero_data()
    {
        // Lengths are payload bytes, so with a 44-byte header a 64-bit field at offset n needs n -
        // 44 + 8 bytes. For 435 the last value, at 472, needs 436 and must read 0; 436 is the
        // first length that holds all decoded fields.
        QTest::addColumn<int>("length");
        QTest::newRow("no payload") << 0;
        QTest::newRow("inside the capability word") << 3;
        QTest::newRow("states only") << 12;
        QTest::newRow("six counters") << 60;
        QTest::newRow("a counter cut short") << 63;
        QTest::newRow("inside the skipped stretch") << 150;
        QTest::newRow("three time stamps") << 196;
        QTest::newRow("up to the jitter") << 364;
        QTest::newRow("last value cut short") << 435;
        QTest::newRow("what the decoder reads") << 436;
        QTest::newRow("whole answer") << 668;
    }

    void shortAnswersReadMissingFieldsAsZero()
    {
        QFETCH(int, length);
        // A field counts as present only when its last byte is inside the payload. At length 63,
        // txDataBytes at 96 needs 60 and is read, while txPktRate at 104 needs 68 and has to be 0
        // rather than a partial value.
        const auto present = [&](int answerOffset, int size) {
            return answerOffset - StatAnswer::HeaderSize + size <= length;
        };
        const AmbStat stat = decode(fullPayload().left(length));

        // These come from the version field in the header, so they survive even an empty payload;
        // the other four need the payload's first word.
        QStringList capabilities{"report", "loopback", "sink", "source", "reset", "if_report"};
        if (present(44, 4))
            capabilities << QStringList{"l2_enet", "ip", "udp", "tcp"};
        QCOMPARE(stat.capabilities(), capabilities);
        QCOMPARE(stat.appState(), present(48, 4) ? AmbStat::Ready : AmbStat::Idle);
        QCOMPARE(stat.tcpState(), present(52, 4) ? AmbStat::Established : AmbStat::Closed);
        QCOMPARE(wrongValues(stat, [&](int offset) { return present(offset, 8) ? valueAt(offset) : 0; }),
                 QStringList());
        QCOMPARE(stat.tstmpArray().size(), 8);
        for (int i = 0; i < 8; ++i) {
            const int offset = TimeStampOffset + 8 * i;
            QCOMPARE(stat.tstmpArray().at(i), present(offset, 8) ? valueAt(offset) : 0);
        }
        // From 436 bytes on the result equals that of the whole answer, so the 0xEE tail has no
        // influence.
        if (length >= 436)
            QVERIFY(stat == decode(fullPayload()));
    }

    void commandResponseInsteadOfAnswerIsDeviceError()
    {
        ScriptedPeer peer;
        peer.answerAll([](const AmbMessage &request) { return Answer::commandResponse(request, -812); });
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        AmbStatRequest request;
        request.setFlowNum(99);
        QSignalSpy decoded(request.concreteFuture(), &AmbStatFuture::decoded);
        QSignalSpy errors(request.future(), &AmbFuture::error);
        protocol.sendRequest(&request);
        QVERIFY(errors.wait(3000));
        QCOMPARE(errors[0][0].toString(), QStringLiteral("DEVICE ERROR: invalid flow identifer in the Daskel [error=-812]"));
        QCOMPARE(decoded.count(), 0);
        QCOMPARE(request.future()->state(), AmbFuture::Error);
    }

    void copiesAreValuesWithoutParent()
    {
        // Declared before source, so source is destroyed first and detaches itself; in the other
        // order owner would delete an object on the stack.
        QObject owner;
        AmbStat source(&owner);
        // Assignment takes the values but leaves the target under its own parent, while the copy
        // constructor below gives an object with none.
        source = decode(fullPayload());
        QCOMPARE(source.parent(), &owner);

        const AmbStat copy(source);
        QCOMPARE(copy.parent(), nullptr);
        QVERIFY(copy == source);
        for (const Field &field : valueFields())
            QCOMPARE(copy.property(field.property), source.property(field.property));
        QCOMPARE(copy.tstmpArray(), source.tstmpArray());
        QCOMPARE(copy.capabilities(), source.capabilities());

        AmbStat assigned;
        assigned = copy;
        assigned.setJitter(1);
        QVERIFY(assigned != copy);
        QCOMPARE(copy.jitter(), valueAt(400));

        // A default-constructed AmbStat has an empty time stamp list, unlike one decoded from an
        // empty payload, which holds eight zeros.
        const AmbStat empty;
        QCOMPARE(empty.rxDataPkts(), 0u);
        QVERIFY(empty.tstmpArray().isEmpty());
        QVERIFY(empty.capabilities().isEmpty());
        QCOMPARE(empty.appState(), AmbStat::Idle);
        QCOMPARE(empty.tcpState(), AmbStat::Closed);
    }
};

QTEST_GUILESS_MAIN(TestAmbStat)
#include "tst_ambstat.moc"
