// The fixed repository port 18200 as the agent opens it without the test seam. These tests
// hold the port, so CTest runs them one at a time (a resource lock).
#include "agent_harness.h"
#include "repos_messages.h"

#include <QtTest>

using namespace harness;
using namespace reposmsg;

namespace {
constexpr quint16 FIXED_REPOS_PORT = 18200;
constexpr quint16 SERVER_PORT = 19480;
constexpr quint16 AGENT_PORT = 19482;
constexpr quint16 OTHER_AGENT_PORT = 19484;

// Starts from the test's own environment and takes out the one variable, so the agent opens the
// fixed port even when whoever runs the tests has it set.
QProcessEnvironment withoutSeams()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DASKEL_REPOS_PORT"));
    return env;
}
} // namespace

class TestDaskelReposPort : public QObject
{
    Q_OBJECT

private slots:
    void serverServesTheFixedPort()
    {
        Agent server;
        server.process().setProcessEnvironment(withoutSeams());
        QVERIFY(server.start({"-y", "-a", QString::number(SERVER_PORT)}));
        Peer endpoint;
        quint16 from = 0;
        // The registration carries no private addresses and goes straight to the repository port.
        // The answer must come back from that same port, which the sender port stored in from
        // proves.
        endpoint.send(request(56, 1, 0, 0, registerPayload("on-18200", 0, {})), FIXED_REPOS_PORT);
        QByteArray answer = endpoint.receive(2000, &from);
        QCOMPARE(be32(answer, 28), 57u);
        QCOMPARE(from, FIXED_REPOS_PORT);
        // A freshly started server has an empty table, so the first registration gets id 1.
        QCOMPARE(readRecord(answer, 44).id, 1u);
        QCOMPARE(server.stop(), 0);
    }

    // Both modes are tried with 18200 as the control port: as a server with -y and as a client
    // with -z.
    void controlPortClash_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("server") << QStringList{"-y", "-a", "18200"};
        QTest::newRow("client") << QStringList{"-a", "18200", "-z", "127.0.0.1:19489"};
    }

    void controlPortClash()
    {
        QFETCH(QStringList, args);
        Agent agent;
        agent.process().setProcessEnvironment(withoutSeams());
        // The refusal also ends with exit code 0, so only the text on standard error tells it from
        // an ordinary run.
        QCOMPARE(agent.run(args), 0);
        QVERIFY2(agent.standardError().contains(
                     "ERROR: Control port 18200 is same as repository port 18200. Choose a different control port."),
                 qPrintable(agent.standardError()));
    }

    void secondClientCannotOpenTheFixedPort()
    {
        // This peer only lends a bound port and answers nothing, so the first agent has to start
        // without a confirmed registration.
        Peer server;
        const QString serverText = QStringLiteral("127.0.0.1:%1").arg(server.port());
        Agent first, second;
        first.process().setProcessEnvironment(withoutSeams());
        second.process().setProcessEnvironment(withoutSeams());
        QVERIFY(first.start({"-a", QString::number(AGENT_PORT), "-z", serverText}));
        // The control ports differ, so the repository port is the only thing the two agents can
        // clash over. The first agent must still be running here.
        QCOMPARE(second.run({"-a", QString::number(OTHER_AGENT_PORT), "-z", serverText}), 0);
        QVERIFY(second.standardError().contains("ERROR: Cannot open Repository network interface"));
        QCOMPARE(first.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelReposPort)
#include "tst_daskel_repos_port.moc"
