/*
 * Checks the capture files that PacketWriter produces, both when it is called directly and when an
 * AmbSocket feeds it. readCapture() splits a file into the 24-byte global header and its records,
 * and the tests then compare fields at fixed offsets in each frame. A frame is a made-up Ethernet
 * header of 14 bytes, an IPv4 header of 20 and a UDP header of 8, so the datagram starts at byte
 * 42. The last test hands a file to tshark for an independent reading.
 */
#include "ambsocket.h"
#include "packetwriter.h"
#include "support/scriptedpeer.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

namespace {

// capturedLength is the number of frame bytes stored in the file, wireLength the full frame size;
// they differ when a frame was cut.
struct Record
{
    quint32 seconds;
    quint32 micros;
    quint32 capturedLength;
    quint32 wireLength;
    QByteArray frame; // synthetic headers and datagram as captured
};

struct Capture
{
    QByteArray globalHeader;
    QList<Record> records;
    int trailingBytes = 0;
};

// Reads the whole file afresh on each call, while the writer is usually still open, so the tests
// also depend on records reaching the file as soon as they are written. A file that cannot be
// opened gives an empty Capture, which a check on the record count will catch.
Capture readCapture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    Capture capture;
    capture.globalHeader = bytes.left(24);
    int at = 24;
    // Goes on while a full 16-byte record header is left.
    while (at + 16 <= bytes.size()) {
        Record record;
        record.seconds = qFromBigEndian<quint32>(bytes.constData() + at);
        record.micros = qFromBigEndian<quint32>(bytes.constData() + at + 4);
        record.capturedLength = qFromBigEndian<quint32>(bytes.constData() + at + 8);
        record.wireLength = qFromBigEndian<quint32>(bytes.constData() + at + 12);
        record.frame = bytes.mid(at + 16, int(record.capturedLength));
        at += 16 + int(record.capturedLength);
        capture.records.append(record);
    }
    // Zero means that the records fill the file exactly. Up to 15 stray bytes give a positive
    // value, and a last frame shorter than its header claims gives a negative one, because the
    // position has moved past the end.
    capture.trailingBytes = bytes.size() - at;
    return capture;
}

// Offsets count from the start of the frame, and the frame must be long enough, as there is no
// check.
quint16 word16(const QByteArray &frame, int offset)
{
    return qFromBigEndian<quint16>(frame.constData() + offset);
}

quint32 word32(const QByteArray &frame, int offset)
{
    return qFromBigEndian<quint32>(frame.constData() + offset);
}

// Used with offset 26 for the source address and 30 for the destination.
QString ipv4At(const QByteArray &frame, int offset)
{
    return QHostAddress(word32(frame, offset)).toString();
}

} // namespace

class TestPacketWriter : public QObject
{
    Q_OBJECT

private:
    // One directory serves all tests of the class and is removed at the end, so each test uses a
    // file name of its own.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void globalHeaderIsClassicPcap()
    {
        PacketWriter writer(path("header.cap"));
        QFile file(path("header.cap"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Big-endian fields: the pcap magic number, version 2.4, two zero words for time zone and
        // accuracy, a snap length of 0xFFFF = 65535, and link type 1 for Ethernet. The header is
        // there as soon as the writer is constructed.
        QCOMPARE(file.readAll(), QByteArray::fromHex("A1B2C3D4" "0002" "0004" "00000000" "00000000"
                                                     "0000FFFF" "00000001"));
    }

    // A default message sent on a connected socket, and an answer received on it.
    void sentAndReceivedRecords()
    {
        ScriptedPeer peer;
        const QByteArray answer = AmbMessage().toDatagram();
        peer.answerAll([&](const AmbMessage &) { return answer; });
        // Declared before the socket that uses it, so it is still alive when the socket is
        // destroyed.
        PacketWriter writer(path("socket.cap"));
        AmbSocket socket;
        socket.setPacketWriter(&writer);
        QSignalSpy received(&socket, &AmbSocket::recvMessage);
        socket.connectToHost(peer.address(), peer.port());
        QVERIFY(socket.isConnected());

        const QDateTime before = QDateTime::currentDateTime();
        socket.sendMessage(AmbMessage());
        QVERIFY(received.wait());

        const Capture capture = readCapture(path("socket.cap"));
        QCOMPARE(capture.records.size(), 2);
        QCOMPARE(capture.trailingBytes, 0);
        QFile file(path("socket.cap"));
        // Each record takes a 16-byte header and a 102-byte frame, made of 42 bytes of headers and
        // the 60-byte default message.
        QCOMPARE(file.size(), 24 + 2 * 118);

        const Record sent = capture.records[0];
        QCOMPARE(sent.capturedLength, 102u);
        QCOMPARE(sent.wireLength, 102u);
        QVERIFY(qAbs(qint64(sent.seconds) * 1000 + sent.micros / 1000 - before.toMSecsSinceEpoch()) < 2000);
        // The time has millisecond resolution, so the microseconds are whole thousands.
        QCOMPARE(sent.micros % 1000, 0u);
        const QByteArray &frame = sent.frame;
        // The destination address is 02 02 and the source 02 01, each followed by the same four
        // bytes that identify the socket. Those bytes vary, so they are taken from the frame
        // itself and only checked to be non-zero.
        QCOMPARE(frame.left(6), QByteArray::fromHex("0202") + frame.mid(2, 4));
        QCOMPARE(frame.mid(6, 6), QByteArray::fromHex("0201") + frame.mid(2, 4));
        QVERIFY(word32(frame, 2) != 0);
        // From here on: EtherType IPv4, version 4 with a 20-byte header, total length 88 = 20 + 8
        // + 60, id 0, the don't-fragment flag, time to live 64 and protocol 17 for UDP. The header
        // checksum stays 0.
        QCOMPARE(word16(frame, 12), quint16(0x0800));
        QCOMPARE(word16(frame, 14), quint16(0x4500));
        QCOMPARE(word16(frame, 16), quint16(88));
        QCOMPARE(word16(frame, 18), quint16(0));
        QCOMPARE(word16(frame, 20), quint16(0x4000));
        QCOMPARE(quint8(frame[22]), quint8(64));
        QCOMPARE(quint8(frame[23]), quint8(17));
        QCOMPARE(word16(frame, 24), quint16(0));
        QCOMPARE(ipv4At(frame, 26), QStringLiteral("127.0.0.1"));
        QCOMPARE(ipv4At(frame, 30), QStringLiteral("127.0.0.1"));
        QCOMPARE(word16(frame, 34), socket.localPort());
        QCOMPARE(word16(frame, 36), peer.port());
        // The UDP length covers its own 8-byte header and the 60-byte message. A checksum of 0
        // means none was computed, which UDP over IPv4 permits.
        QCOMPARE(word16(frame, 38), quint16(68));
        QCOMPARE(word16(frame, 40), quint16(0));
        QCOMPARE(frame.mid(42), AmbMessage().toDatagram());

        const QByteArray &back = capture.records[1].frame;
        // For the answer, the 02 01 and 02 02 prefixes and the ports change places, while the four
        // identity bytes stay those of the socket.
        QCOMPARE(back.left(6), QByteArray::fromHex("0201") + frame.mid(2, 4));
        QCOMPARE(back.mid(6, 6), QByteArray::fromHex("0202") + frame.mid(2, 4));
        QCOMPARE(word16(back, 34), peer.port());
        QCOMPARE(word16(back, 36), socket.localPort());
        QCOMPARE(back.mid(42), answer);
    }

    void invalidDatagramIsCapturedButNotDelivered()
    {
        ScriptedPeer peer;
        const QByteArray garbage("not an agent message");
        peer.answerAll([&](const AmbMessage &) { return garbage; });
        PacketWriter writer(path("invalid.cap"));
        AmbSocket socket;
        socket.setPacketWriter(&writer);
        QSignalSpy received(&socket, &AmbSocket::recvMessage);
        socket.connectToHost(peer.address(), peer.port());
        socket.sendMessage(AmbMessage());
        // No signal tells that the bad datagram has come in, so the file is polled until it holds
        // both records. The short wait after that leaves time for a wrongful recvMessage to show
        // up.
        QVERIFY(QTest::qWaitFor([&] { return readCapture(path("invalid.cap")).records.size() == 2; }));
        QTest::qWait(50);
        QCOMPARE(received.count(), 0);
        QCOMPARE(readCapture(path("invalid.cap")).records[1].frame.mid(42), garbage);
    }

    void withoutSocketLoopbackOnTheAgentPort()
    {
        PacketWriter writer(path("nosocket.cap"));
        // Called without a socket, the writer fills in zero identity bytes, loopback addresses and
        // port 18100 on both sides. The 3-byte datagram below gives 3 + 42 = 45 bytes on the wire.
        writer.writeSent(QByteArray(60, '\x11'));
        writer.writeReceived(QByteArray(3, '\x22'));
        const Capture capture = readCapture(path("nosocket.cap"));
        QCOMPARE(capture.records.size(), 2);
        const QByteArray sent = capture.records[0].frame;
        QCOMPARE(sent.left(12), QByteArray::fromHex("020200000000" "020100000000"));
        QCOMPARE(ipv4At(sent, 26), QStringLiteral("127.0.0.1"));
        QCOMPARE(ipv4At(sent, 30), QStringLiteral("127.0.0.1"));
        QCOMPARE(word16(sent, 34), quint16(18100));
        QCOMPARE(word16(sent, 36), quint16(18100));
        const QByteArray received = capture.records[1].frame;
        QCOMPARE(received.left(12), QByteArray::fromHex("020100000000" "020200000000"));
        QCOMPARE(capture.records[1].wireLength, 45u);
    }

    void socketIdentitiesDifferBetweenSockets()
    {
        PacketWriter writer(path("identity.cap"));
        QUdpSocket a;
        QUdpSocket b;
        writer.writeSent("a1", &a);
        writer.writeSent("b1", &b);
        writer.writeReceived("a2", &a);
        const Capture capture = readCapture(path("identity.cap"));
        QCOMPARE(capture.records.size(), 3);
        const quint32 first = word32(capture.records[0].frame, 2);
        const quint32 second = word32(capture.records[1].frame, 2);
        QVERIFY(first != 0 && second != 0 && first != second);
        // The third record comes from the first socket again and must repeat its identity, even
        // though the other socket was used in between.
        QCOMPARE(word32(capture.records[2].frame, 2), first);
    }

    void oversizedDatagramIsCutAtTheSnapLength()
    {
        PacketWriter writer(path("big.cap"));
        writer.writeSent(QByteArray(70000, 'x'));
        const Capture capture = readCapture(path("big.cap"));
        QCOMPARE(capture.records.size(), 1);
        // The frame would be 70000 + 42 = 70042 bytes. That length is recorded, but only 65535
        // bytes are stored, and the next record would start right after them.
        QCOMPARE(capture.records[0].capturedLength, 65535u);
        QCOMPARE(capture.records[0].wireLength, 70042u);
        QCOMPARE(capture.records[0].frame.size(), 65535);
        QCOMPARE(capture.trailingBytes, 0);
    }

    void fileProblemsAreWarnings()
    {
        PacketWriter writer(path("first.cap"));
        // Has to be announced before the call that logs it. The second createFile() is refused and
        // the writer keeps its first file, where the next record lands.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PACKETWRITER WARNING: .*packet file already created$"));
        writer.createFile(path("second.cap"));
        writer.writeSent("x");
        QVERIFY(!QFile::exists(path("second.cap")));
        QCOMPARE(readCapture(path("first.cap")).records.size(), 1);

        PacketWriter none;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PACKETWRITER WARNING: .*packet file has not been created$"));
        none.writeSent("x");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PACKETWRITER WARNING: .*unable to open file for writing"));
        // The writer does not create missing folders; the constructor itself logs the warning.
        PacketWriter unwritable(m_dir.filePath("missing/folder/x.cap"));
    }

    void tsharkDecodesEveryRecordAsUdp()
    {
        const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
        // A machine without tshark fails this test instead of skipping it.
        if (tshark.isEmpty())
            QFAIL("tshark is not installed");

        ScriptedPeer peer;
        peer.answerAll([](const AmbMessage &request) { return Answer::commandResponse(request, 0); });
        PacketWriter writer(path("tshark.cap"));
        AmbSocket socket;
        socket.setPacketWriter(&writer);
        QSignalSpy received(&socket, &AmbSocket::recvMessage);
        socket.connectToHost(peer.address(), peer.port());
        QList<QByteArray> datagrams;
        for (quint32 n = 1; n <= 3; ++n) {
            AmbMessage message;
            message.setTransactionNum(n);
            // Payloads of 10, 20 and 30 bytes filled with 1, 2 and 3 make each datagram distinct.
            // Waiting for each answer before the next message keeps the records strictly
            // alternating between sent and received.
            message.setPayload(QByteArray(int(n) * 10, char(n)));
            socket.sendMessage(message);
            QVERIFY(received.wait());
            datagrams << message.toDatagram() << Answer::commandResponse(message, 0);
        }

        QProcess process;
        // Prints one line for each packet with six fields separated by semicolons, which the loop
        // below splits again.
        process.start(tshark, {QStringLiteral("-r"), path("tshark.cap"), QStringLiteral("-T"), QStringLiteral("fields"),
                               QStringLiteral("-E"), QStringLiteral("separator=;"), QStringLiteral("-e"),
                               QStringLiteral("ip.src"), QStringLiteral("-e"), QStringLiteral("ip.dst"),
                               QStringLiteral("-e"), QStringLiteral("udp.srcport"), QStringLiteral("-e"),
                               QStringLiteral("udp.dstport"), QStringLiteral("-e"), QStringLiteral("udp.length"),
                               QStringLiteral("-e"), QStringLiteral("udp.payload")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), datagrams.size());
        const QString local = QString::number(socket.localPort());
        const QString remote = QString::number(peer.port());
        for (int i = 0; i < lines.size(); ++i) {
            QStringList fields = lines[i].split(';');
            QCOMPARE(fields.size(), 6);
            // Even lines are requests and odd lines answers, so the two ports swap from line to
            // line.
            const bool sent = i % 2 == 0;
            QCOMPARE(fields[0], QStringLiteral("127.0.0.1"));
            QCOMPARE(fields[1], QStringLiteral("127.0.0.1"));
            QCOMPARE(fields[2], sent ? local : remote);
            QCOMPARE(fields[3], sent ? remote : local);
            QCOMPARE(fields[4], QString::number(datagrams[i].size() + 8));
            // Any colons between the hex bytes are removed first, so both ways of printing the
            // payload compare equal.
            QCOMPARE(QByteArray::fromHex(fields[5].remove(':').toLatin1()), datagrams[i]);
        }
    }
};

QTEST_GUILESS_MAIN(TestPacketWriter)
#include "tst_packetwriter.moc"
