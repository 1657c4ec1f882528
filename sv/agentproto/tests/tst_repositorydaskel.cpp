/*
 * Checks the client against real processes instead of scripted answers. Setup starts the server,
 * then the agent, waits until the server's log shows the agent's entry, and registers three more
 * endpoints from this process. The single test then attaches, compares the listed hash with those
 * known endpoints, sends status requests through a relay and signs off. The order in setup
 * matters, since the counts in the test rest on every endpoint being registered beforehand. The
 * server's log file serves as evidence of what the server did.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "ambregisterendptrequest.h"
#include "ambrelayprotocol.h"
#include "ambstatusrequest.h"
#include "repository.h"
#include "support/reposscript.h"
#include "testsupport/daskelprocess.h"

#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>

// A real reservation & relay server (daskel -y) and a real agent registered
// with it (-z) on loopback; the client registers, lists, finds the agent and
// talks to it through a relayed protocol.
class TestRepositoryDaskel : public QObject
{
    Q_OBJECT

private:
    // Together with the agent and the client this makes five entries, which the server spreads
    // over two pages.
    static constexpr int FakeEndpoints = 3;

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_agent;
    quint16 m_serverPort = 0;
    quint16 m_agentPort = 0;
    // Keeps the protocols, and with them their sockets, alive for the whole run; the test reads a
    // local port from the first one.
    std::vector<std::unique_ptr<AmbProtocol>> m_fakes;

    // Draws again while the port is one already handed out, so the ports in one list differ even
    // if the helper returns the same number twice.
    static quint16 freePort(QList<quint16> &taken)
    {
        quint16 port = 0;
        do
            port = unusedUdpPort();
        while (taken.contains(port));
        taken << port;
        return port;
    }

    bool start(QProcess &process, quint16 reposPort, const QStringList &arguments, const QString &log)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each process gets its own value here, so that server and agent do not compete for one
        // port on the same machine.
        env.insert(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(reposPort));
        process.setProcessEnvironment(env);
        return DaskelProcess::start(process, m_dir.path(), arguments + QStringList{"-L", m_dir.filePath(log)},
                                    m_dir.filePath(log + ".err"));
    }

    // Reads the whole log afresh on each call, as the server keeps appending. A file that cannot
    // be opened gives an empty array, so polling can begin before the log exists.
    QByteArray serverLog() const
    {
        QFile file(m_dir.filePath("server.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase() skips the whole test class, not just the setup.
        if (!DaskelProcess::isBuilt())
            QSKIP("daskel is not built");
        QList<quint16> taken;
        m_serverPort = freePort(taken);
        m_agentPort = freePort(taken);
        const quint16 serverReposPort = freePort(taken), agentReposPort = freePort(taken);
        QVERIFY(start(m_server, serverReposPort, {"-y", "-a", QString::number(m_serverPort)}, "server.log"));
        QTest::qWait(300); // the agent registers at once and only again 45 s later
        QVERIFY(start(m_agent, agentReposPort,
                      {"-a", QString::number(m_agentPort), "-z", QStringLiteral("127.0.0.1:%1").arg(m_serverPort),
                       "-n", "relay lab agent"},
                      "agent.log"));
        // The agent registers under the host name, not under the name given with -n, which appears
        // later in the status reply. The text stops before the index, which the server chooses.
        const QByteArray added = "Repository entry added for " + QHostInfo::localHostName().toLatin1() + ": at index";
        QVERIFY2(QTest::qWaitFor([&] { return serverLog().contains(added); }, 5000), serverLog().constData());

        // More endpoints, so that the listing takes more than one page.
        for (int i = 1; i <= FakeEndpoints; ++i) {
            // Each endpoint needs a protocol with a socket of its own. The server then sees a
            // different public port for each, and the entries do not merge in the client's hash.
            m_fakes.emplace_back(new AmbProtocol);
            AmbProtocol &fake = *m_fakes.back();
            fake.connectToHost(QHostAddress(QHostAddress::LocalHost), m_serverPort);
            auto *request = new AmbRegisterEndptRequest(&fake);
            request->setBindingTag(QStringLiteral("fake-%1").arg(i));
            request->setPrivateAddress(QHostAddress(QStringLiteral("10.9.0.%1").arg(i)));
            request->setPrivatePort(1000);
            // The spy is created before the request is sent, so the completion cannot slip past
            // it. Waiting here also registers the endpoints one after another.
            QSignalSpy done(request->future(), &AmbFuture::completed);
            fake.sendRequest(request);
            QVERIFY(done.wait(3000));
        }
    }

    void cleanupTestCase()
    {
        // The clients go first and the server last, so that nothing is still talking to a server
        // already stopped.
        m_fakes.clear();
        DaskelProcess::stop(m_agent);
        DaskelProcess::stop(m_server);
    }

    void registersListsAndRelays()
    {
        Repository repo;
        QSignalSpy updated(&repo, &Repository::updated);
        QSignalSpy errors(&repo, &Repository::error);
        repo.attach(QString::number(m_serverPort), QStringLiteral("127.0.0.1"));
        QVERIFY(repo.protocol());
        QList<quint32> pageCounts;
        // Connected right after attach(), before the event loop has delivered an answer, so the
        // first page is counted too. The number of entries on a page is at offset 4 of the list
        // answer.
        connect(repo.protocol()->socket(), &AmbSocket::recvMessage, this, [&](const AmbMessage &m) {
            if (m.controlWord() == AmbControl::CTL_REPOS_LIST_RESP)
                pageCounts << qFromBigEndian<quint32>(m.payload().constData() + 4);
        });
        QVERIFY(updated.wait(5000));
        QCOMPARE(errors.count(), 0);
        // Allows a surplus update to arrive before the count is checked.
        QTest::qWait(200);
        QCOMPARE(updated.count(), 1);

        // The agent, the fakes and this program itself.
        const EndptArxEntryHash hash = updated[0][0].value<EndptArxEntryHash>();
        QCOMPARE(hash.size(), FakeEndpoints + 2);
        // Five entries arrive as a page of three and a page of two.
        QCOMPARE(pageCounts, (QList<quint32>{3, 2}));
        const EndptAddrPort agentPair(QHostAddress(QHostAddress::LocalHost), m_agentPort);
        QVERIFY(hash.contains(agentPair));
        const EndptArxEntry agent = hash.value(agentPair);
        QCOMPARE(agent.endptType(), 1u);
        QCOMPARE(agent.bindingTag(), QHostInfo::localHostName());
        QVERIFY(repo.ownEntry().endptId() != 0);
        QCOMPARE(hash.value(repo.ownEntry().publicAddrPort()).endptType(), 0u);
        QCOMPARE(hash.value(EndptAddrPort(QHostAddress(QHostAddress::LocalHost),
                                          m_fakes[0]->socket()->localPort())).privateAddrPort(),
                 EndptAddrPort(QHostAddress("10.9.0.1"), 1000));

        QCOMPARE(repo.resolveAddress(QHostAddress(QHostAddress::LocalHost), m_agentPort),
                 QList<EndptAddrPort>{agentPair});
        // Checks for containment rather than equality because this client registers under the same
        // host name as the agent, so the tag can match more than one entry.
        QVERIFY(repo.findHostAddresses(QHostInfo::localHostName(), 0).contains(agentPair));

        std::unique_ptr<AmbRelayProtocol> relay(
            repo.createRelayProtocol(nullptr, QStringLiteral("127.0.0.1"), m_agentPort));
        QVERIFY(relay);
        QCOMPARE(relay->destId(), agent.endptId());
        QCOMPARE(relay->srcId(), repo.ownEntry().endptId());

        struct Relayed
        {
            quint32 innerLength;
            AmbMessage inner;
        };
        QList<Relayed> answers;
        connect(repo.protocol()->socket(), &AmbSocket::recvMessage, this, [&](const AmbMessage &m) {
            // Renewals and other answers arrive on the same socket, so messages are picked by
            // control word and by this relay's id in the reserve token. The length of the wrapped
            // message is at payload offset 8, after the two endpoint ids.
            if (m.controlWord() == AmbControl::CTL_REPOS_RELAY_REQ && m.reserveToken() == relay->relayId())
                answers << Relayed{qFromBigEndian<quint32>(m.payload().constData() + 8), ReposAnswer::innerOf(m)};
        });
        AmbStatusRequest request;
        QSignalSpy decoded(request.concreteFuture(), &AmbStatusFuture::decoded);
        // The counter doubles as the expected inner transaction number: the relay counts its
        // requests from 1, apart from the numbers the client has used for registering and listing.
        for (quint32 n = 1; n <= 2; ++n) {
            relay->sendRequest(&request);
            QVERIFY(QTest::qWaitFor([&] { return decoded.count() == int(n); }, 7000));
            QCOMPARE(decoded.last().at(0).value<AmbStatus>().name(), QStringLiteral("relay lab agent"));
            QCOMPARE(answers.last().innerLength, 540u);
            QCOMPARE(answers.last().inner.transactionNum(), n);
            QCOMPARE(answers.last().inner.controlWord(), quint32(AmbControl::CTL_CAP_RESP));
        }
        QCOMPARE(errors.count(), 0);

        // The sign-off removes this program's entry, and only it.
        const QByteArray removed = QStringLiteral("Removed repository entry for %1 at index %2.")
                                       .arg(QHostInfo::localHostName())
                                       .arg(repo.ownEntry().endptId())
                                       .toLatin1();
        // The expected log line above takes the id before the detach, so it does not depend on
        // what ownEntry() holds afterwards.
        QSignalSpy detached(&repo, &Repository::detached);
        repo.detach();
        QCOMPARE(detached.count(), 1);
        // detached() fires without waiting for the server, so the removal has to be looked for in
        // the log.
        QVERIFY2(QTest::qWaitFor([&] { return serverLog().contains(removed); }, 3000), serverLog().constData());
        // Counts the text without name or index, so the removal of a fake or of the agent would
        // show up as a second match.
        QCOMPARE(serverLog().count("Removed repository entry"), 1);
    }
};

QTEST_GUILESS_MAIN(TestRepositoryDaskel)
#include "tst_repositorydaskel.moc"
