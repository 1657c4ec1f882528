/*
 * Checks the repository messages byte by byte in both directions: requests are serialized and
 * compared at fixed offsets, and scripted answers are fed straight to the result futures, whose
 * state and signals are then examined. The offsets rest on an address record of 24 bytes, made of
 * a 4-byte length, 16 address bytes and a 4-byte port. Eight such slots are laid out for private
 * addresses whether they are used or not, so what follows them stays at a fixed place.
 */
#include "ambcontrolwords.h"
#include "amblistendptrequest.h"
#include "ambregisterendptrequest.h"
#include "ambunregisterendptrequest.h"
#include "support/reposscript.h"

#include <QHostInfo>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

using namespace ReposAnswer;

// Reads four bytes with no bounds check, so the tests compare the payload size before they call
// it. The offset need not be aligned.
static quint32 be32(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// The message a protocol would build from the request.
static AmbMessage messageOf(const AmbRequest &request)
{
    AmbMessage message;
    message.setControlWord(request.controlWord());
    message.setPayload(request.toByteArray());
    return message;
}

// Supplies the request that the scripted answer builders reply to; only its transaction number is
// set.
static AmbMessage requestWithNumber(quint32 number)
{
    AmbMessage request;
    request.setTransactionNum(number);
    return request;
}

class TestReposMessages : public QObject
{
    Q_OBJECT

private slots:
    // The payload is a 128-byte tag, the type at 128, the private count at 132, eight 24-byte
    // slots from 136 to 328, and 60 closing bytes, 388 in all. There is no public pair in it.
    void registerRequestLayout()
    {
        AmbRegisterEndptRequest request;
        request.setBindingTag(QStringLiteral("labpc"));
        request.setEndptType(5); // never on the wire
        request.setPrivateAddress(QHostAddress("192.168.1.2"));
        request.setPrivatePort(18100);
        const AmbMessage message = messageOf(request);
        QCOMPARE(message.controlWord(), 56u);
        QCOMPARE(message.reserveToken(), 0u);
        QCOMPARE(message.flowNum(), 0u);
        // The datagram adds 60 bytes to the payload: 388 + 60 = 448. The other two layouts keep
        // the same difference, 416 + 60 = 476 and 68 + 60 = 128.
        QCOMPARE(message.toDatagram().size(), 448);

        const QByteArray p = message.payload();
        QCOMPARE(p.size(), 388);
        // The explicit length keeps the terminating zero in the comparison; without it the array
        // would stop at the c.
        QCOMPARE(p.left(6), QByteArray("labpc\0", 6));
        QCOMPARE(p.mid(5, 123), QByteArray(123, '\0'));
        QCOMPARE(be32(p, 128), 0u); // type
        QCOMPARE(be32(p, 132), 1u); // private count
        QCOMPARE(be32(p, 136), 4u);
        QCOMPARE(p.mid(140, 4), QByteArray("\xc0\xa8\x01\x02", 4));
        QCOMPARE(p.mid(144, 12), QByteArray(12, '\0'));
        QCOMPARE(be32(p, 156), 18100u);
        // The first slot ends at 136 + 24 = 160. The remaining 228 bytes are seven empty slots
        // (168) and the closing 60, and all must be zero.
        QCOMPARE(p.mid(160), QByteArray(388 - 160, '\0'));
    }

    // Each row gives the first 20 bytes of a record, length and address; the test appends the
    // port. An IPv4 address fills the first 4 of the 16 address bytes and the rest stay zero,
    // while IPv6 fills all 16.
    void addressRecords_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("ipv4") << "10.0.0.5"
                              << QByteArray("\0\0\0\x04\x0a\0\0\x05", 8) + QByteArray(12, '\0');
        QTest::newRow("null") << QString() << QByteArray("\0\0\0\x04", 4) + QByteArray(16, '\0');
        QTest::newRow("ipv6") << "fe80::1"
                              << QByteArray("\0\0\0\x10\xfe\x80", 6) + QByteArray(13, '\0') + QByteArray("\x01", 1);
    }

    void addressRecords()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, record);
        AmbRegisterEndptRequest request;
        request.setPrivateAddress(QHostAddress(address));
        request.setPrivatePort(7);
        QCOMPARE(request.toByteArray().mid(136, 24), record + QByteArray("\0\0\0\x07", 4));
    }

    // A tag of 200 characters is cut to 127, so byte 127 remains a zero and the fields after the
    // tag do not move.
    void longTagKeepsItsTerminator()
    {
        AmbRegisterEndptRequest request;
        request.setBindingTag(QString(200, QLatin1Char('x')));
        const QByteArray p = request.toByteArray();
        QCOMPARE(p.left(127), QByteArray(127, 'x'));
        QCOMPARE(p.at(127), '\0');
        QCOMPARE(p.size(), 388);
    }

    // An empty value in a row means that the variable is unset for the test. USERNAME wins over
    // LOGNAME, and with neither the user part is the word nobody.
    void defaultBindingTag_data()
    {
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QByteArray>("logname");
        QTest::addColumn<QString>("user");
        QTest::newRow("USERNAME first") << QByteArray("win") << QByteArray("posix") << "win";
        QTest::newRow("LOGNAME next") << QByteArray() << QByteArray("posix") << "posix";
        QTest::newRow("nobody") << QByteArray() << QByteArray() << "nobody";
    }

    void defaultBindingTag()
    {
        QFETCH(QByteArray, username);
        QFETCH(QByteArray, logname);
        QFETCH(QString, user);
        const QByteArray savedUser = qgetenv("USERNAME"), savedLog = qgetenv("LOGNAME");
        username.isEmpty() ? qunsetenv("USERNAME") : qputenv("USERNAME", username);
        logname.isEmpty() ? qunsetenv("LOGNAME") : qputenv("LOGNAME", logname);
        const QString expected = QHostInfo::localHostName() + ':' + user;
        AmbRegisterEndptRequest request;
        // Built while the row's variables are in force but compared after they have been put back,
        // so it also shows that the default tag is fixed at construction.
        AmbUnRegisterEndptRequest unregister;
        const QString fresh = request.bindingTag();
        request.setBindingTag(QStringLiteral("x"));
        // Setting an empty tag after a real one brings the default back instead of leaving the tag
        // blank.
        request.setBindingTag(QString());
        // This comes before the comparisons because a failing QCOMPARE returns at once and would
        // leave the row's values in the environment for later tests.
        qputenv("USERNAME", savedUser);
        qputenv("LOGNAME", savedLog);
        QCOMPARE(fresh, expected);
        QCOMPARE(request.bindingTag(), expected);
        QCOMPARE(unregister.bindingTag(), expected);
    }

    // Unlike the registration, this payload has the id at 128, ahead of type and count, so the
    // private slots start at 140 and end at 332, where the public pair follows. With the closing
    // 60 bytes that makes 356 + 60 = 416.
    void unregisterRequestLayout()
    {
        AmbUnRegisterEndptRequest request;
        // An unregister request offers no future to wait on.
        QCOMPARE(request.future(), nullptr);
        request.setBindingTag(QStringLiteral("labpc"));
        request.setReposId(9);
        request.setPrivateAddress(QHostAddress("10.0.0.5"));
        request.setPrivatePort(5000);
        request.setPublicAddress(QHostAddress("203.0.113.9"));
        request.setPublicPort(40009);
        const AmbMessage message = messageOf(request);
        QCOMPARE(message.controlWord(), 54u);
        QCOMPARE(message.toDatagram().size(), 476);
        const QByteArray p = message.payload();
        QCOMPARE(p.size(), 416);
        QCOMPARE(be32(p, 128), 9u);
        QCOMPARE(be32(p, 132), 0u);
        QCOMPARE(be32(p, 136), 1u);
        QCOMPARE(p.mid(140, 24), address(EndptAddrPort(QHostAddress("10.0.0.5"), 5000)));
        // Seven unused private slots, 7 * 24 = 168 bytes, lie between the one in use and the
        // public pair.
        QCOMPARE(p.mid(164, 168), QByteArray(168, '\0'));
        QCOMPARE(p.mid(332, 24), address(EndptAddrPort(QHostAddress("203.0.113.9"), 40009)));
        QCOMPARE(p.mid(356), QByteArray(60, '\0'));
    }

    void listRequestLayout()
    {
        AmbListEndptRequest request;
        request.setStartIndex(3);
        request.setEndIndex(10);
        const AmbMessage message = messageOf(request);
        QCOMPARE(message.controlWord(), 58u);
        QCOMPARE(message.toDatagram().size(), 128);
        // Start and end index take 8 bytes and zeros fill the other 60.
        QCOMPARE(message.payload(), QByteArray("\0\0\0\x03\0\0\0\x0a", 8) + QByteArray(60, '\0'));
    }

    void registerAnswerDecodes()
    {
        AmbRegisterEndptResultFuture future;
        QSignalSpy decoded(&future, &AmbRegisterEndptResultFuture::decoded);
        QSignalSpy completed(&future, &AmbFuture::completed);
        // Two private addresses out of eight slots: the decoded list must stop at the count of 2
        // and not include the empty slots.
        Endpoint own{"labpc", 9, 0, {EndptAddrPort(QHostAddress("10.0.0.5"), 5000),
                                     EndptAddrPort(QHostAddress("192.168.1.7"), 5000)},
                     EndptAddrPort(QHostAddress("203.0.113.9"), 40009)};
        future.startTransaction();
        future.decodeMessage(AmbMessage(registerAnswer(requestWithNumber(1), own)));
        QCOMPARE(future.state(), AmbFuture::Complete);
        QCOMPARE(decoded.count(), 1);
        QCOMPARE(completed.count(), 1);
        const EndptArxEntry entry = decoded[0][0].value<AmbRegisterEndptResult>().endptArxEntry();
        QCOMPARE(entry.bindingTag(), QStringLiteral("labpc"));
        QCOMPARE(entry.endptId(), 9u);
        QCOMPARE(entry.endptType(), 0u);
        QCOMPARE(entry.privateAddrPorts(), own.privates);
        QCOMPARE(entry.publicAddrPort(), own.publicPair);
    }

    // Either sign is enough for a refusal: the refusing version field, even when the id is 4, or
    // an id of 0, even when the version field is the normal one.
    void refusedRegistrationIsAnError_data()
    {
        QTest::addColumn<quint32>("versionField");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("table full") << RefusedRegister << 0u
                                    << "PROTOCOL ERROR: the Reservation & Relay Server refused the registration "
                                       "(status -850)";
        QTest::newRow("stored with a bad address") << RefusedRegister << 4u
                                                   << "PROTOCOL ERROR: the Reservation & Relay Server refused the "
                                                      "registration (status -850)";
        QTest::newRow("id 0") << ServerVersion << 0u
                              << "PROTOCOL ERROR: the Reservation & Relay Server refused the registration (status 0)";
    }

    void refusedRegistrationIsAnError()
    {
        QFETCH(quint32, versionField);
        QFETCH(quint32, id);
        QFETCH(QString, text);
        AmbRegisterEndptResultFuture future;
        QSignalSpy decoded(&future, &AmbRegisterEndptResultFuture::decoded);
        QSignalSpy errors(&future, &AmbFuture::error);
        Endpoint own;
        own.id = id;
        future.startTransaction();
        const AmbMessage answer(registerAnswer(requestWithNumber(1), own, versionField));
        // The refusal arrives as a well-formed message, so it has to be recognised from the
        // answer's content and not from its validity.
        QVERIFY(answer.isValid());
        future.decodeMessage(answer);
        QCOMPARE(future.state(), AmbFuture::Error);
        // A refused registration must end in exactly one error and no result, so a listener never
        // sees both.
        QCOMPARE(decoded.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), text);
    }

    void endpointRecordEdges()
    {
        // A private count of 12 reads 8 records and keeps the public pair aligned;
        // an address of length 0 is no address.
        QByteArray rec = record(Endpoint{"odd", 3, 1, {}, EndptAddrPort(QHostAddress("203.0.113.1"), 4)});
        // The count field is overwritten with 12, more than the eight slots can hold. Reading 12
        // records would run over the public pair at 332 and past the end of the 356-byte record.
        qToBigEndian<quint32>(12, rec.data() + 136);
        for (int i = 0; i < 8; ++i)
            rec.replace(140 + 24 * i, 24, address(EndptAddrPort(QHostAddress(QStringLiteral("10.0.0.%1").arg(i)), 1)));
        // Slot 0 gets length 0 but port 9. It must still take up a place in the list, with a null
        // address and its port kept, so that the later entries keep their positions.
        rec.replace(140, 24, QByteArray(20, '\0') + QByteArray("\0\0\0\x09", 4));
        AmbRegisterEndptResultFuture future;
        QSignalSpy decoded(&future, &AmbRegisterEndptResultFuture::decoded);
        AmbMessage answer = AmbMessage(registerAnswer(requestWithNumber(1), Endpoint()));
        answer.setPayload(rec + QByteArray(60, '\0'));
        // No transaction was started on this future; decoding does not depend on it.
        future.decodeMessage(answer);
        QCOMPARE(decoded.count(), 1);
        const EndptArxEntry entry = decoded[0][0].value<AmbRegisterEndptResult>().endptArxEntry();
        QCOMPARE(entry.privateAddrPorts().size(), 8);
        QVERIFY(entry.privateAddrPorts()[0].address().isNull());
        QCOMPARE(entry.privateAddrPorts()[0].port(), 9u);
        QCOMPARE(entry.privateAddrPorts()[7].address(), QHostAddress("10.0.0.7"));
        QCOMPARE(entry.publicAddrPort(), EndptAddrPort(QHostAddress("203.0.113.1"), 4));
    }

    // The number of entries is the smaller of the claimed count and the whole records that
    // arrived: a claim of 5 with 3 sent gives 3, and a claim of 3 with 1 sent gives 1.
    void listAnswerDecodes_data()
    {
        QTest::addColumn<quint32>("claimedCount");
        QTest::addColumn<int>("recordsSent");
        QTest::addColumn<int>("expected");
        QTest::newRow("three") << 3u << 3 << 3;
        QTest::newRow("none") << 0u << 0 << 0;
        QTest::newRow("count above a page") << 5u << 3 << 3;
        QTest::newRow("count above what came") << 3u << 1 << 1;
    }

    void listAnswerDecodes()
    {
        QFETCH(quint32, claimedCount);
        QFETCH(int, recordsSent);
        QFETCH(int, expected);
        QList<Endpoint> endpoints;
        for (int i = 1; i <= 3; ++i)
            endpoints << Endpoint{"agent-" + QByteArray::number(i), quint32(i), 1,
                                  {EndptAddrPort(QHostAddress("10.0.0.5"), 18100)},
                                  EndptAddrPort(QHostAddress::LocalHost, 30000 + i)};
        AmbMessage answer(listAnswer(requestWithNumber(2), 7, endpoints));
        QByteArray payload = answer.payload();
        // Total and count take 8 bytes, then come three records and the closing bytes: 8 + 3 * 356
        // + 60 = 1136.
        QCOMPARE(payload.size(), 1136);
        qToBigEndian<quint32>(claimedCount, payload.data() + 4);
        // Cuts right after the last record to be sent, which drops the closing 60 bytes as well.
        // One record leaves 8 + 356 = 364 bytes.
        payload.truncate(8 + 356 * recordsSent);
        answer.setPayload(payload);

        AmbListEndptResultFuture future;
        QSignalSpy decoded(&future, &AmbListEndptResultFuture::decoded);
        future.decodeMessage(answer);
        QCOMPARE(future.state(), AmbFuture::Complete);
        QCOMPARE(decoded.count(), 1);
        const AmbListEndptResult result = decoded[0][0].value<AmbListEndptResult>();
        // The total is the server's own figure and stays 7 however many entries this page holds.
        QCOMPARE(result.totalEntries(), 7u);
        QCOMPARE(result.endptArxEntries().size(), expected);
        for (int i = 0; i < expected; ++i) {
            QCOMPARE(result.endptArxEntries()[i].bindingTag(), QStringLiteral("agent-%1").arg(i + 1));
            QCOMPARE(result.endptArxEntries()[i].publicAddrPort().port(), quint32(30001 + i));
        }
    }

    // A general command response in place of a listing must end the future with one error, so its
    // caller is not left waiting.
    void commandResponseStillEndsTheFutures()
    {
        AmbListEndptResultFuture future;
        QSignalSpy errors(&future, &AmbFuture::error);
        future.decodeMessage(AmbMessage(Answer::commandResponse(requestWithNumber(1), -811)));
        QCOMPARE(future.state(), AmbFuture::Error);
        QCOMPARE(errors.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestReposMessages)
#include "tst_reposmessages.moc"
