// A running agent under a burst of random, truncated and oversized datagrams keeps serving.
#include "agent_harness.h"

#include <QtTest>

#include <random>

using namespace harness;

namespace {
constexpr quint16 PORT = 19230;
constexpr quint32 TOKEN = 0x600D;
} // namespace

class TestDaskelRobustness : public QObject
{
    Q_OBJECT

private slots:
    void burstOfBadDatagrams()
    {
        Agent agent;
        QVERIFY(agent.start({"-a", QString::number(PORT), "-n", "steady"}));
        UdpClient client;
        QCOMPARE(client.exchange(request(0x82, 1, TOKEN, 0, reservePayload("holder")), PORT).status, 0);

        std::mt19937 rng(20101216);
        auto byte = [&rng]() { return char(rng() & 0xFF); };
        // Every request but the release (which anyone may send) in random forms.
        const QList<quint32> words = {0x80, 0x82, 0x85, 0x86, 0x87, 0x88, 0x89, 0x24, 0x25, 0x23, 0x26, 0x40,
                                      0x41, 0x8A, 0x20, 0x22, 0x21, 0x11, 0x12, 0x38, 0x3E, 0x8B, 0x01};
        UdpClient noise;
        for (int i = 0; i < 3000; ++i) {
            QByteArray d;
            switch (i % 4) {
            case 0: // random bytes of random length
                d.resize(int(rng() % 1500));
                for (char &c : d)
                    c = byte();
                break;
            case 1: { // a valid request cut short
                QByteArray payload(int(rng() % 300), '\0');
                for (char &c : payload)
                    c = byte();
                d = request(words[int(rng() % words.size())], rng(), rng() % 2 ? TOKEN : rng(), rng() % 4, payload);
                d.truncate(int(rng() % (d.size() + 1)));
                break;
            }
            case 2: { // a valid header with random fields and a lying payload length
                d = request(words[int(rng() % words.size())], rng(), TOKEN, rng() % 3,
                            QByteArray(int(rng() % 80), 'p'));
                putBe32(d, 20, rng());
                d[int(rng() % 16)] = byte();
                break;
            }
            default: // larger than the agent's buffer
                d = QByteArray(4097 + int(rng() % 4000), byte());
                break;
            }
            noise.send(d, PORT);
        }
        noise.drain();

        // Still alive, still reserved by the holder, and a status answer byte-correct.
        QByteArray s = client.exchange(request(0x80, 2), PORT).bytes;
        QCOMPARE(s.size(), 540);
        QCOMPARE(onesSum(s), quint16(0x3704));
        QCOMPARE(s.mid(48, 6), QByteArray("steady"));
        QCOMPARE(be32(s, 32), TOKEN);
        QCOMPARE(be32(s, 40) & 0xFF, 1u);
        QCOMPARE(agent.process().state(), QProcess::Running);
        QCOMPARE(client.exchange(request(0x84, 3), PORT).status, 0);
        QCOMPARE(agent.stop(), 0);
    }

    // Rejected messages are logged a few per second and reason; the rest only as a count, so
    // that a flood from anyone who reaches the port cannot fill the disk.
    void rejectionsAreLoggedWithinALimit_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("count"); // what the agent's receive buffer holds
        QByteArray badMagic = request(0x80, 1);
        putBe32(badMagic, 16, 0x12345678);
        QTest::newRow("wrong magic") << badMagic << "amb_check_header: wrong nv_magic\n"
                                     << "wrong nv_magic" << 500;
        QTest::newRow("wrong token") << request(0x24, 1, 0xBAD, 0, indexPayload(1))
                                     << "amb_check_header: wrong reservation token 2989\n"
                                     << "wrong reservation token" << 500;
        QTest::newRow("short") << QByteArray(20, 'x') << "handle_pkt: message of 20 bytes is shorter than a header"
                               << "short message" << 500;
        QTest::newRow("oversized") << QByteArray(5000, 'x') << "ERROR: bad payload length 5000 in received UDP packet\n"
                                   << "bad length" << 150;
    }

    void rejectionsAreLoggedWithinALimit()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, line);
        QFETCH(QString, reason);
        QFETCH(int, count);
        Agent agent;
        QVERIFY(agent.start({"-a", QString::number(PORT + 2)}));
        UdpClient noise;
        for (int i = 0; i < count; ++i)
            QVERIFY(noise.send(datagram, PORT + 2));
        // A status request behind them: all of them were handled when it is answered.
        UdpClient client;
        QCOMPARE(client.exchange(request(0x80, 1), PORT + 2).bytes.size(), 540);
        const int logged = agent.standardError().count(line);
        QVERIFY2(logged >= 1 && logged <= 5 * 3, qPrintable(QString::number(logged))); // a window may turn meanwhile
        QVERIFY(agent.standardError().size() < 5000);
        // The next such message after a second brings the count of those left out.
        QTest::qWait(1100);
        QVERIFY(noise.send(datagram, PORT + 2));
        QVERIFY(agent.waitForError(" more messages rejected for " + reason + " were not logged\n"));
        const QRegularExpression summary("handle_pkt: (\\d+) more messages rejected for " + reason);
        int leftOut = 0;
        for (auto it = summary.globalMatch(agent.standardError()); it.hasNext();)
            leftOut += it.next().captured(1).toInt();
        QCOMPARE(logged + leftOut, count);
        QCOMPARE(agent.stop(), 0);
    }

    // Valid requests are as easy to flood with: of each kind, the lines of a few per
    // second are logged, the rest only as a count.
    void validRequestsAreLoggedWithinALimit()
    {
        Agent agent;
        QVERIFY(agent.start({"-a", QString::number(PORT + 3)}));
        const int before = agent.standardError().size();
        UdpClient client;
        const int count = 300;
        for (int i = 0; i < count; ++i)
            QCOMPARE(client.exchange(request(0x80, quint32(i + 1)), PORT + 3).bytes.size(), 540);
        const QString line = QStringLiteral("handle_pkt: CTL_CAP_REQ called \n");
        const int logged = agent.standardError().count(line);
        QVERIFY2(logged >= 1 && logged < count / 2, qPrintable(QString::number(logged)));
        QVERIFY(agent.standardError().size() - before < 100 * logged + 5000);
        QTest::qWait(1100);
        QCOMPARE(client.exchange(request(0x80, quint32(count + 1)), PORT + 3).bytes.size(), 540);
        QVERIFY(agent.waitForError(" more requests with ctrl_word 128 were handled without their log lines\n"));
        const QRegularExpression summary("handle_pkt: (\\d+) more requests with ctrl_word 128 were handled");
        int leftOut = 0;
        for (auto it = summary.globalMatch(agent.standardError()); it.hasNext();)
            leftOut += it.next().captured(1).toInt();
        QCOMPARE(agent.standardError().count(line) + leftOut, count + 1);
        QCOMPARE(agent.stop(), 0);
    }

    // The interface listing each status request of a free agent makes, and the one of a
    // reservation, are details: in the log only when DASKEL_LOG_DETAIL=1. The listing at
    // start is always there.
    void interfaceListingPerRequestIsADetail_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("listedPerRequest");
        QTest::newRow("unset") << QString() << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
    }

    void interfaceListingPerRequestIsADetail()
    {
        QFETCH(QString, detail);
        QFETCH(bool, listedPerRequest);
        Agent agent;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DASKEL_LOG_DETAIL"));
        if (!detail.isNull())
            environment.insert(QStringLiteral("DASKEL_LOG_DETAIL"), detail);
        agent.process().setProcessEnvironment(environment);
        QVERIFY(agent.start({"-a", QString::number(PORT + 4)}));
        const QString listing = QStringLiteral("Total number of interfaces = ");
        QVERIFY(agent.waitForError(listing));
        const int atStart = agent.standardError().count(listing);
        UdpClient client;
        for (quint32 tn = 1; tn <= 3; ++tn)
            QCOMPARE(client.exchange(request(0x80, tn), PORT + 4).bytes.size(), 540);
        QCOMPARE(agent.standardError().count(QStringLiteral("handle_pkt: CTL_CAP_REQ called \n")), 3);
        QCOMPARE(agent.standardError().count(listing) - atStart, listedPerRequest ? 3 : 0);
        for (quint32 tn = 4; tn <= 8; tn += 2) {
            QCOMPARE(client.exchange(request(0x82, tn, TOKEN, 0, reservePayload("flood")), PORT + 4).status, 0);
            QCOMPARE(client.exchange(request(0x84, tn + 1), PORT + 4).status, 0);
        }
        QCOMPARE(agent.standardError().count(listing) - atStart, listedPerRequest ? 6 : 0);
        QCOMPARE(agent.standardError().count(QStringLiteral("amb_send_cap_resp_msg: numInterfaces = ")),
                 listedPerRequest ? 3 : 0);
        QCOMPARE(agent.stop(), 0);
    }

    // The log file is set aside as "<file>.old" once it passes its limit (DASKEL_LOG_LIMIT
    // bytes here), so a flood of valid requests takes at most twice the limit on disk.
    void theLogFileIsBoundedByRotation()
    {
        const qint64 limit = 4096;
        Agent agent;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DASKEL_LOG_DETAIL"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DASKEL_LOG_LIMIT"), QString::number(limit));
        agent.process().setProcessEnvironment(environment);
        const QString log = agent.workDir() + QStringLiteral("/agent.log");
        QVERIFY(agent.start({"-a", QString::number(PORT + 5), "-L", log}));
        UdpClient client;
        QElapsedTimer clock;
        clock.start();
        quint32 tn = 0;
        while (!QFile::exists(log + ".old") && clock.elapsed() < 30000)
            QCOMPARE(client.exchange(request(0x80, ++tn), PORT + 5).bytes.size(), 540);
        QVERIFY2(QFile::exists(log + ".old"), "the log was never set aside");
        // Long enough for another turn past the limit.
        for (const qint64 end = clock.elapsed() + 2500; clock.elapsed() < end;)
            QCOMPARE(client.exchange(request(0x80, ++tn), PORT + 5).bytes.size(), 540);
        QCOMPARE(agent.stop(), 0);
        // A turn of the loop may write past the limit before the file is set aside: a
        // request's lines at most.
        const qint64 slack = 4096;
        QVERIFY2(QFileInfo(log + ".old").size() >= limit && QFileInfo(log + ".old").size() < limit + slack,
                 qPrintable(QString::number(QFileInfo(log + ".old").size())));
        QVERIFY2(QFileInfo(log).size() < limit + slack, qPrintable(QString::number(QFileInfo(log).size())));
        QFile current(log);
        QVERIFY(current.open(QIODevice::ReadOnly));
        QVERIFY(current.readLine().endsWith(": log continued from " + QFile::encodeName(log) + ".old\n"));
    }

    void oversizedDatagramIsDropped()
    {
        Agent agent;
        QVERIFY(agent.start({"-a", QString::number(PORT + 1)}));
        UdpClient client;
        // A status request padded beyond 4096 bytes is not handled; the next one is.
        QVERIFY(!client.exchange(request(0x80, 1) + QByteArray(5000, '\0'), PORT + 1, 300).received);
        QVERIFY(agent.waitForError("ERROR: bad payload length 5060 in received UDP packet\n"));
        QCOMPARE(client.exchange(request(0x80, 2) + QByteArray(4036, '\0'), PORT + 1).bytes.size(), 540);
        QCOMPARE(agent.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelRobustness)
#include "tst_daskel_robustness.moc"
