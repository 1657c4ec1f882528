/*
 * Checks how AmbMessage turns into a datagram and back, without a network. Messages are built with
 * the setters or their encoded bytes are edited, and the tests compare bytes, decoded fields,
 * version, validity and text form. The layout relied on is a 16-byte signature, seven big-endian
 * words (magic at offset 16, payload length at 20, control word at 28, version field at 40), the
 * payload at 44 and 16 closing zero bytes. QtTest runs a slot once per row of the slot with the
 * same name plus _data, so the column names there and the QFETCH names must agree.
 */
#include "ambcontrolwords.h"
#include "ambmessage.h"

#include <QDataStream>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

// Writes a big-endian word into a datagram, bypassing the validated setters.
static QByteArray patched(QByteArray datagram, int offset, quint32 value)
{
    // The datagram came in by value, so data() detaches it and the caller's array keeps its bytes;
    // many rows can start from one plain message. The offset is not checked: four bytes must
    // follow it, as they do for 40 in a 60-byte datagram and for 20 in a 44-byte header.
    qToBigEndian(value, datagram.data() + offset);
    return datagram;
}

static QByteArray patchedByte(QByteArray datagram, int offset, char value)
{
    // Offsets 0 and 15 are the first and last signature bytes. setSignature refuses unknown values
    // there, so a message that carries them has to be made on the encoded bytes.
    datagram[offset] = value;
    return datagram;
}

// The payload length is not set by hand; it follows from the 68 payload bytes. In the text form
// the control word is hexadecimal and the length decimal, which gives cw=24 and pl=68.
static AmbMessage interfaceInfoRequest()
{
    AmbMessage message;
    message.setControlWord(AmbControl::CTL_IF_INFO_REQ);
    message.setTransactionNum(7);
    message.setPayload(QByteArray(68, '\0'));
    return message;
}

class TestAmbMessage : public QObject
{
    Q_OBJECT

private slots:
    void defaultMessageEncodesToSixtyBytes()
    {
        // Fixed bytes pin the wire format, which a round trip cannot do: an encoder and a decoder
        // that both swapped two words would still agree. The size is 16 + 7 * 4 + 16 = 60.
        const QByteArray expected = QByteArray::fromHex(
            "CC0000000000000000000000000000E2"
            "1F87C3A5" "00000000" "00000000" "00000080" "00000000" "00000000" "03000000"
            "00000000000000000000000000000000");
        QCOMPARE(AmbMessage().toDatagram(), expected);
    }

    void decodingTheEncodingGivesTheSameFields_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<quint32>("magic");
        QTest::addColumn<quint32>("transactionNum");
        QTest::addColumn<quint32>("controlWord");
        QTest::addColumn<quint32>("reserveToken");
        QTest::addColumn<quint32>("flowNum");
        QTest::addColumn<quint32>("versionField");
        QTest::addColumn<QByteArray>("payload");

        const QByteArray control = AmbMessage().signature();
        QTest::newRow("default") << control << AmbMessage::Magic << 0u << 0x80u << 0u << 0u << 0x03000000u << QByteArray();
        // The payload contains a zero byte, so its length 4 is passed along; taken from the bare
        // literal, the array would end after two bytes.
        QTest::newRow("all fields") << control << AmbMessage::Magic << 0xFFFFFFFEu << 0x8Fu << 0xDEADBEEFu
                                    << 12u << 0x0300101Fu << QByteArray("\x01\x02\x00\x03", 4);
        // The 14 inner signature bytes differ from each other, so shifting or clearing them would
        // show. With 1400 payload bytes the datagram is 1460 bytes long.
        QTest::newRow("data signature, v2 magic")
            << QByteArray::fromHex("DD0102030405060708090A0B0C0D0EE2") << AmbMessage::MagicV2 << 3u << 1u << 0u << 9u
            << 0u << QByteArray(1400, 'x');
    }

    void decodingTheEncodingGivesTheSameFields()
    {
        QFETCH(QByteArray, signature);
        QFETCH(quint32, magic);
        QFETCH(quint32, transactionNum);
        QFETCH(quint32, controlWord);
        QFETCH(quint32, reserveToken);
        QFETCH(quint32, flowNum);
        QFETCH(quint32, versionField);
        QFETCH(QByteArray, payload);

        AmbMessage message;
        // These two setters can refuse a value. Checking their results first keeps a refused row
        // from being reported as a decoding difference further down.
        QVERIFY(message.setSignature(signature));
        QVERIFY(message.setMagic(magic));
        message.setTransactionNum(transactionNum);
        message.setControlWord(controlWord);
        message.setReserveToken(reserveToken);
        message.setFlowNum(flowNum);
        message.setVersionField(versionField);
        message.setPayload(payload);

        const QByteArray datagram = message.toDatagram();
        QCOMPARE(datagram.size(), 60 + payload.size());
        // The closing zeros are checked here because none of the decoded fields compared below
        // covers them.
        QVERIFY(datagram.endsWith(QByteArray(16, '\0')));

        const AmbMessage decoded(datagram);
        QCOMPARE(decoded.signature(), signature);
        QCOMPARE(decoded.magic(), magic);
        QCOMPARE(decoded.transactionNum(), transactionNum);
        QCOMPARE(decoded.controlWord(), controlWord);
        QCOMPARE(decoded.reserveToken(), reserveToken);
        QCOMPARE(decoded.flowNum(), flowNum);
        QCOMPARE(decoded.versionField(), versionField);
        QCOMPARE(decoded.payload(), payload);
        QCOMPARE(decoded.payloadLength(), quint32(payload.size()));

        // Encoding the copy again compares all encoded fields in one step. The copy has no parent,
        // so no other object deletes it.
        const AmbMessage copy(decoded);
        QCOMPARE(copy.toDatagram(), datagram);
        QVERIFY(copy.parent() == nullptr);
    }

    // One datagram per row: what validation says, its trace, and the text form.
    void validationAndTextForm_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");

        // This message is valid, so a row that changes a single word or byte of it shows the
        // effect of that change alone.
        const QByteArray plain = AmbMessage().toDatagram();
        AmbMessage full;
        full.setControlWord(AmbControl::CMD_RESPONSE_MSG);
        full.setTransactionNum(1);
        full.setReserveToken(0xDEADBEEF);
        full.setFlowNum(5);
        full.setPayload("abcd");

        QTest::newRow("default") << plain << 3 << QString() << "AmbMessage(3,OK,cw=80)";
        QTest::newRow("interface info") << interfaceInfoRequest().toDatagram() << 3 << QString()
                                        << "AmbMessage(3,OK,cw=24,tn=7,pl=68)";
        // The four optional parts are non-zero here and appear in the text. The default row has
        // them at zero and prints just the control word.
        QTest::newRow("every optional field") << full.toDatagram() << 3 << QString()
                                              << "AmbMessage(3,OK,cw=8f,tn=1,rt=deadbeef,fi=5,pl=4)";
        QTest::newRow("data kind") << patchedByte(plain, 0, char(0xDD)) << 3 << QString() << "AmbMessage(3,OK,cw=80)";
        QTest::newRow("bad kind") << patchedByte(plain, 0, char(0xCD)) << 3 << "signature magic A is not valid"
                                  << "AmbMessage(3,XX,cw=80)";
        QTest::newRow("bad signature end") << patchedByte(plain, 15, char(0xE3)) << 3
                                           << "signature magic B is not valid" << "AmbMessage(3,XX,cw=80)";
        // The version comes from the top byte of the word at 40, but the version 2 magic takes
        // precedence: the field still says 3 and the result is 2.
        QTest::newRow("v2 magic, v3 field") << patched(plain, 16, AmbMessage::MagicV2) << 2 << QString()
                                            << "AmbMessage(2,OK,cw=80)";
        QTest::newRow("v2 magic, zero field") << patched(patched(plain, 16, AmbMessage::MagicV2), 40, 0) << 2
                                              << QString() << "AmbMessage(2,OK,cw=80)";
        // Now the field says 2 under the version 3 magic, and the pair is refused. The reason
        // prints the magic in decimal: 528991141 is 0x1F87C3A5.
        QTest::newRow("v3 magic, v2 field") << patched(plain, 40, 0x02000000) << 2
                                            << "v2 magic is not valid version 2 magic 528991141"
                                            << "AmbMessage(2,XX,cw=80)";
        QTest::newRow("v3 magic, v4 field") << patched(plain, 40, 0x04000000) << 4 << QString()
                                            << "AmbMessage(4,OK,cw=80)";
        QTest::newRow("foreign magic") << patched(plain, 16, 0x12345678) << 3
                                       << "magic is not valid version 3 magic 305419896" << "AmbMessage(3,XX,cw=80)";
        QTest::newRow("control word 0") << patched(plain, 28, 0) << 3 << "control word is not valid"
                                        << "AmbMessage(3,XX,cw=0)";
        // Cut at 28, the datagram keeps its magic but has no control word or version field. Absent
        // words read as zero, hence version 0 and cw=0. The next row is cut at 16, so there the
        // magic reads as zero too.
        QTest::newRow("header cut before the control word") << plain.left(28) << 0
                                                            << "v2 magic is not valid version 0 magic 528991141"
                                                            << "AmbMessage(0,XX,cw=0)";
        QTest::newRow("signature only") << plain.left(16) << 0 << "v2 magic is not valid version 0 magic 0"
                                        << "AmbMessage(0,XX,cw=0)";
        // Without any bytes the signature is what gets reported, ahead of the magic and the
        // version.
        QTest::newRow("empty datagram") << QByteArray() << 0 << "signature magic A is not valid"
                                        << "AmbMessage(0,XX,cw=0)";
    }

    void validationAndTextForm()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, version);
        QFETCH(QString, reason);
        QFETCH(QString, text);

        const AmbMessage message(datagram);
        QCOMPARE(message.version(), version);
        QCOMPARE(message.text(), text);
        if (!reason.isEmpty()) {
            // ignoreMessage hides the expected trace and also fails the test when the trace does
            // not come, so this is how the reason is checked. It must be registered before isValid
            // runs. Escaping and the closing $ keep a longer or merely similar message from
            // matching.
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(
                                                 QStringLiteral("AMBMESSAGE AmbMessage::isValid %1$")
                                                     .arg(QRegularExpression::escape(reason))));
        }
        QCOMPARE(message.isValid(), reason.isEmpty());
        QCOMPARE(message.property("isValid").toBool(), reason.isEmpty());

        QString traced;
        // The temporary QDebug writes straight into the string. Its automatic spacing leaves one
        // blank after the item, which the comparison below adds to the expected text.
        QDebug(&traced) << message;
        QCOMPARE(traced, text + QLatin1Char(' '));
    }

    void payloadFollowsTheDeclaredLength_data()
    {
        QTest::addColumn<quint32>("declared");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("expected");

        QTest::newRow("exact") << 10u << 10 << 10;
        QTest::newRow("declared longer than received") << 10u << 6 << 6;
        QTest::newRow("declared shorter: rest unread") << 4u << 10 << 4;
        // Read as a signed 32-bit number this length would be -1, so the row catches a decoder
        // that converts the length before limiting it to the bytes at hand.
        QTest::newRow("huge declaration") << 0xFFFFFFFFu << 3 << 3;
        QTest::newRow("header only") << 8u << 0 << 0;
    }

    void payloadFollowsTheDeclaredLength()
    {
        QFETCH(quint32, declared);
        QFETCH(int, present);
        QFETCH(int, expected);

        QByteArray bytes;
        for (int i = 0; i < present; ++i)
            bytes.append(char('a' + i));
        // left(44) drops the 16 closing zeros, so the appended bytes are all that follows the
        // header. With the zeros kept, a declared length of 10 over 6 bytes would yield 10 instead
        // of 6.
        const QByteArray datagram = patched(AmbMessage().toDatagram().left(44), 20, declared) + bytes;
        const AmbMessage message(datagram);
        QCOMPARE(message.payload(), bytes.left(expected));
        QCOMPARE(message.controlWord(), 0x80u);
    }

    void validatedSettersKeepTheOldValue_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QString>("fault");

        QTest::newRow("data kind") << QByteArray::fromHex("DD0000000000000000000000000000E2") << QString();
        // Both size rows keep CC and E2 at the ends, so the length alone causes the refusal.
        QTest::newRow("15 bytes") << QByteArray::fromHex("CC00000000000000000000000000E2")
                                  << "signature size is not 16 bytes";
        QTest::newRow("17 bytes") << QByteArray::fromHex("CC0000000000000000000000000000E200")
                                  << "signature size is not 16 bytes";
        QTest::newRow("kind") << QByteArray::fromHex("CE0000000000000000000000000000E2")
                              << "signature magic A is not valid";
        QTest::newRow("end") << QByteArray::fromHex("CC0000000000000000000000000000E1")
                             << "signature magic B is not valid";
    }

    void validatedSettersKeepTheOldValue()
    {
        QFETCH(QByteArray, signature);
        QFETCH(QString, fault);

        AmbMessage message;
        const QByteArray old = message.signature();
        // Only a refused row may announce a trace. Announced for the accepted row, it would never
        // arrive and the row would fail.
        if (!fault.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("AMBMESSAGE AmbMessage::setSignature %1$").arg(fault)));
        QCOMPARE(message.setSignature(signature), fault.isEmpty());
        QCOMPARE(message.signature(), fault.isEmpty() ? signature : old);
    }

    void setMagicAcceptsOnlyTheTwoMagics()
    {
        AmbMessage message;
        QVERIFY(message.setMagic(AmbMessage::MagicV2));
        QCOMPARE(message.version(), 2);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("AMBMESSAGE AmbMessage::setMagic magic is not valid$"));
        // This differs from the version 3 magic 0x1F87C3A5 in one hex digit. The version 2 magic
        // is in force at this point, so a setter that fell back to the default on refusal would be
        // noticed.
        QVERIFY(!message.setMagic(0x2F87C3A5));
        QCOMPARE(message.magic(), AmbMessage::MagicV2);
        QVERIFY(message.setMagic(AmbMessage::Magic));
        QCOMPARE(message.version(), 3);
    }

    void travelsThroughQueuedSignals()
    {
        // A queued connection copies its arguments through the metatype system. Passing through a
        // QVariant uses the same copying, so the test needs no second thread and no event loop.
        qRegisterMetaType<AmbMessage>();
        const QVariant value = QVariant::fromValue(interfaceInfoRequest());
        QCOMPARE(value.value<AmbMessage>().text(), QStringLiteral("AmbMessage(3,OK,cw=24,tn=7,pl=68)"));
    }
};

// The guiless main creates a QCoreApplication and needs no display. The class is defined in this
// .cpp, so its meta-object code is included after it; without that include the test would not
// link.
QTEST_GUILESS_MAIN(TestAmbMessage)
#include "tst_ambmessage.moc"
