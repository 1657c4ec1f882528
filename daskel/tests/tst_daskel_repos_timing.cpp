// The reservation & relay server's timings at their real lengths: an agent renews its
// registration every 45 s, and an entry that is not renewed is gone 120 s after its last
// registration while the renewed one stays.
#include "agent_harness.h"
#include "repos_messages.h"

#include <QtTest>

using namespace harness;
using namespace reposmsg;

namespace {
// Server and agent run on the same host, so each needs its own pair of ports.
constexpr quint16 SERVER_PORT = 19460;
constexpr quint16 SERVER_REPOS_PORT = 19461;
constexpr quint16 AGENT_PORT = 19462;
constexpr quint16 AGENT_REPOS_PORT = 19463;
constexpr qint64 RENEW_MS = 45000;
constexpr qint64 EXPIRY_MS = 120000;
} // namespace

// This runs on the real clock and takes a little over two minutes. The agent's entry is kept alive
// by its renewals, while the tester's is left to run out beside it.
class TestDaskelReposTiming : public QObject
{
    Q_OBJECT

    Agent server, agent;
    Peer tester;
    quint32 tn = 0;

    // The answer carries the entry count at byte 48 and 356-byte records from byte 52. At most
    // three are read, whatever the count says.
    QList<Record> listAll()
    {
        tester.send(request(58, ++tn, 0, 0, listPayload(0, 7)), SERVER_PORT);
        QByteArray answer = tester.receiveWord(59);
        QList<Record> all;
        for (quint32 i = 0; i < be32(answer, 48) && i < 3; ++i)
            all << readRecord(answer, 52 + int(i) * 356);
        return all;
    }

    static QList<QByteArray> names(const QList<Record> &records)
    {
        QList<QByteArray> n;
        for (const Record &r : records)
            n << r.name;
        return n;
    }

    // Waiting in slices of at most 500 ms with qWait keeps the event loop running. The last slice
    // is shortened to the time left, and a time already past returns at once.
    static void waitUntil(const QElapsedTimer &clock, qint64 ms)
    {
        while (clock.elapsed() < ms)
            QTest::qWait(int(qMin<qint64>(500, ms - clock.elapsed())));
    }

private slots:
    void renewalAndExpiry()
    {
        // QProcess hands over its environment at launch, so this must come before start().
        server.process().setProcessEnvironment(agentEnvironment(SERVER_REPOS_PORT));
        QVERIFY(server.start({"-y", "-a", QString::number(SERVER_PORT)}));
        agent.process().setProcessEnvironment(agentEnvironment(AGENT_REPOS_PORT));
        QVERIFY(
            agent.start({"-a", QString::number(AGENT_PORT), "-z", QStringLiteral("127.0.0.1:%1").arg(SERVER_PORT)}));
        const QString host = QString(hostName());
        // Waiting for this line fixes the order of registration: the agent holds index 1 before
        // the tester asks, so "quiet" gets 2.
        QVERIFY(server.waitForError(QStringLiteral("Repository entry added for %1: at index 1.").arg(host)));
        QElapsedTimer sinceAgent;
        sinceAgent.start();

        // The tester registers once and never again.
        tester.send(request(56, ++tn, 0, 0, registerPayload("quiet", 0, {})), SERVER_PORT);
        QCOMPARE(readRecord(tester.receiveWord(57), 44).id, 2u);
        QElapsedTimer sinceTester;
        sinceTester.start();

        const QString renewed = QStringLiteral("Repository entry exists for %1 at index 1.").arg(host);
        QVERIFY(server.waitForError(renewed, int(RENEW_MS + 5000)));
        // The clock started only after the log line was seen, slightly later than the registration
        // itself, so the measured interval may fall a little short of 45 s.
        QVERIFY2(sinceAgent.elapsed() >= RENEW_MS - 500, qPrintable(QString::number(sinceAgent.elapsed())));

        // 115 s after its only registration "quiet" must still be listed.
        waitUntil(sinceTester, EXPIRY_MS - 5000);
        QCOMPARE(names(listAll()), QList<QByteArray>({hostName(), "quiet"}));

        // Two seconds past the expiry leave time for the sweep. The agent's entry, last renewed at
        // about 90 s, lasts until about 210 s.
        waitUntil(sinceTester, EXPIRY_MS + 2000);
        QCOMPARE(names(listAll()), QList<QByteArray>({hostName()}));
        QVERIFY(server.standardError().contains("Repository entry for quiet at index 2 expired."));
        // The third renewal would come at 135 s, after this check at about 122 s, so the count is
        // exactly two.
        QCOMPARE(server.standardError().count(renewed), 2); // at 45 s and 90 s

        QCOMPARE(agent.stop(), 0);
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelReposTiming)
#include "tst_daskel_repos_timing.moc"
