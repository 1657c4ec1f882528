/*
 * Runs the bridge through its life in one process: starting values, attach, detach, a silent
 * server, then the pass-on signals and the setters. Qt Test calls the slots in the order they are
 * declared, and all of them share one SvModel and its bridge, so a slot finds the state that the
 * one before it left. Set-up starts the server and an agent as child processes and waits until the
 * server's log shows the agent's entry. The tests then compare the bridge's signals, its getters,
 * the server's log and the debug log.
 */
#include "base/debuglog.h"
#include "model.h"
#include "repobridge.h"
#include "worker.h"

#include "agentproto/repository.h"

#include <QHostInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

// The GUI thread's bridge to the worker's Repository, against a real reservation &
// relay server (daskel -y) with a real agent registered at it, on loopback.
class TestRepoBridge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both are members, so they keep running between the test slots until cleanupTestCase stops
    // them.
    QProcess m_server;
    QProcess m_agent;
    quint16 m_serverPort = 0;
    quint16 m_agentPort = 0;
    SvModel *m_model = nullptr;

    // Binding to port 0 makes the system pick a free port. The socket closes on leaving the scope,
    // so the port is free for daskel, but the system may then hand it out again; the list of taken
    // ports keeps the results distinct.
    static quint16 unusedUdpPort(QList<quint16> &taken)
    {
        for (;;) {
            QUdpSocket socket;
            socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
            const quint16 port = socket.localPort();
            if (!taken.contains(port)) {
                taken << port;
                return port;
            }
        }
    }

    // Returns true once the process is running, which does not yet mean that it listens on its
    // port. The environment and output files are set before start() because a running process no
    // longer picks them up.
    bool startDaskel(QProcess &process, quint16 reposPort, const QStringList &arguments, const QString &log)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each daskel gets its own value here, so that the server and the agent do not share one.
        env.insert("DASKEL_REPOS_PORT", QString::number(reposPort));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(SV_BIN_DIR "/daskel", arguments + QStringList{"-L", m_dir.filePath(log)});
        return process.waitForStarted();
    }

    // Asks first and forces only after 5 seconds, so a daskel that ends in an orderly way can
    // still sign off. In the worst case this takes about 7 seconds.
    static void stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    // Gives an empty array while the log does not exist yet, so callers can poll it with
    // contains() from the start.
    QByteArray serverLog() const
    {
        QFile file(m_dir.filePath("server.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Reads the whole log afresh on each call, so a list taken earlier does not show later lines.
    static QStringList debugLines()
    {
        QFile file(debugLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    RepoBridge *bridge() const { return m_model->repoBridge(); }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the test slots too, since none can work without the
        // program.
        if (!QFileInfo(SV_BIN_DIR "/daskel").isExecutable())
            QSKIP("daskel is not built");
        QList<quint16> taken;
        m_serverPort = unusedUdpPort(taken);
        m_agentPort = unusedUdpPort(taken);
        const quint16 serverReposPort = unusedUdpPort(taken), agentReposPort = unusedUdpPort(taken);
        QVERIFY(startDaskel(m_server, serverReposPort, {"-y", "-a", QString::number(m_serverPort)}, "server.log"));
        // waitForStarted() only covers the launch, so this leaves the server some time to open its
        // port before the agent contacts it.
        QTest::qWait(300);
        QVERIFY(startDaskel(m_agent, agentReposPort,
                            {"-a", QString::number(m_agentPort), "-z",
                             QString("127.0.0.1:%1").arg(m_serverPort), "-n", "bridge lab agent"},
                            "agent.log"));
        const QByteArray added = "Repository entry added for " + QHostInfo::localHostName().toLatin1();
        // The attach test expects the agent in the list, so no test may begin before the server
        // has registered it. On failure the log is printed as the reason.
        QVERIFY2(QTest::qWaitFor([&] { return serverLog().contains(added); }, 5000), serverLog().constData());
        m_model = new SvModel;
    }

    void cleanupTestCase()
    {
        // The model goes first, while the server it may still be attached to is running. It is
        // still null if set-up was skipped, and deleting null does nothing.
        delete m_model;
        stop(m_agent);
        stop(m_server);
    }

    void initialValues()
    {
        // The number is left open here. The attach test uses the full name to pick this bridge's
        // lines out of the debug log.
        QVERIFY(QRegularExpression("^repobridge\\d+$").match(bridge()->objectName()).hasMatch());
        QCOMPARE(bridge()->parent(), m_model);
        // The attach test relies on this default: attaching to the same address changes only the
        // service, hence a single changed signal there.
        QCOMPARE(bridge()->address(), QStringLiteral("127.0.0.1"));
        QCOMPARE(bridge()->service(), QStringLiteral("18100"));
        QVERIFY(!bridge()->isPending());
        QVERIFY(bridge()->hash().isEmpty());
    }

    void attachListsTheRegisteredAgents()
    {
        RepoBridge *repo = bridge();
        QSignalSpy updated(repo, &RepoBridge::updated);
        QSignalSpy changed(repo, &RepoBridge::changed);
        QSignalSpy sent(repo, &RepoBridge::z_attach);
        repo->attach(QString::number(m_serverPort), "127.0.0.1");
        QVERIFY(repo->isPending());
        QCOMPARE(repo->service(), QString::number(m_serverPort));
        QCOMPARE(changed.count(), 1); // the address was already 127.0.0.1
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0), (QList<QVariant>{QString::number(m_serverPort), "127.0.0.1"}));

        // One request at a time: everything else is refused until the answer.
        repo->attach("18999", "10.0.0.1");
        repo->detach();
        repo->setAddress("10.0.0.2");
        repo->setService("18998");
        QCOMPARE(repo->address(), QStringLiteral("127.0.0.1"));
        QCOMPARE(repo->service(), QString::number(m_serverPort));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(changed.count(), 1);
        // Each refused call must have logged its own warning exactly once, under this bridge's
        // name.
        const QStringList debug = debugLines();
        for (const QString &warning : {QStringLiteral("ARX refresh is pending, ignoring attach request"),
                                       QStringLiteral("ARX refresh is pending, ignoring detach request"),
                                       QStringLiteral("ARX refresh is pending, address was not set to \"10.0.0.2\""),
                                       QStringLiteral("ARX refresh is pending, service was not set to \"18998\"")})
            QVERIFY2(debug.filter("REPOBRIDGE WARNING: \"" + repo->objectName() + "\" " + warning).size() == 1,
                     qPrintable(warning));

        // Nothing since attach() has run the event loop, so the worker's answer cannot have been
        // delivered before this wait starts.
        QVERIFY(updated.wait(10000));
        QVERIFY(!repo->isPending());
        const EndptArxEntryHash hash = updated.at(0).at(0).value<EndptArxEntryHash>();
        const EndptAddrPort agentPair(QHostAddress(QHostAddress::LocalHost), m_agentPort);
        QVERIFY(hash.contains(agentPair));
        // The tag is the host name, not the text that was given to the agent with -n.
        QCOMPARE(hash.value(agentPair).bindingTag(), QHostInfo::localHostName());
        QCOMPARE(hash.value(agentPair).endptType(), 1u);
        QCOMPARE(hash.size(), 2); // the agent and this program
        QCOMPARE(repo->hash(), hash);
        QVERIFY(!debugLines().filter("\"" + repo->objectName() + "\" AMB repository updated").isEmpty());

        // A second attach while connected refreshes the list.
        repo->attach(QString::number(m_serverPort), "127.0.0.1");
        QVERIFY(repo->isPending());
        QVERIFY(updated.wait(10000));
        QCOMPARE(updated.at(1).at(0).value<EndptArxEntryHash>(), hash);
    }

    void detachEmptiesTheList()
    {
        RepoBridge *repo = bridge();
        // Needs the list that the attach test left behind, so this slot cannot pass when run
        // alone.
        QVERIFY(!repo->hash().isEmpty());
        QSignalSpy detached(repo, &RepoBridge::detached);
        repo->detach();
        QVERIFY(repo->isPending());
        QVERIFY(detached.wait(5000));
        QVERIFY(!repo->isPending());
        QVERIFY(repo->hash().isEmpty());
        const QByteArray removed = "Removed repository entry for " + QHostInfo::localHostName().toLatin1();
        QVERIFY2(QTest::qWaitFor([&] { return serverLog().contains(removed); }, 3000), serverLog().constData());
    }

    void aServerThatDoesNotAnswerEndsInAnError()
    {
        RepoBridge *repo = bridge();
        Repository *repository = m_model->worker()->repository();
        // The repository lives in the worker's thread, so its settings are changed there. The
        // blocking call returns only when both are set, so the attach below already uses the short
        // timeout.
        QMetaObject::invokeMethod(repository, [repository] {
            repository->setRequestTimeout(300);
            repository->setKeepAliveInterval(200);
        }, Qt::BlockingQueuedConnection);
        // A list that came before stays through the error.
        const EndptArxEntryHash before = repo->hash();
        // Seeding the list with both ports in use keeps the silent port from being that of the
        // running server or agent.
        QList<quint16> taken{m_serverPort, m_agentPort};
        const quint16 silentPort = unusedUdpPort(taken);
        QSignalSpy errors(repo, &RepoBridge::error);
        QSignalSpy updated(repo, &RepoBridge::updated);
        // Starts with a made-up entry that no server sends. The comparison with the earlier list,
        // empty after the detach test, can then only succeed if the error handler really ran.
        EndptArxEntryHash hashAtError{{EndptAddrPort(QHostAddress("10.1.1.1"), 1), EndptArxEntry()}};
        // The list is read inside the handler because it is emptied soon after the error; reading
        // it after the wait could be too late.
        connect(repo, &RepoBridge::error, this, [&] { hashAtError = repo->hash(); });
        repo->attach(QString::number(silentPort), "127.0.0.1");
        QVERIFY(errors.wait(10000));
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("No response from Reservation & Relay Server"));
        QCOMPARE(hashAtError, before);
        QVERIFY(!repo->isPending());
        QTRY_COMPARE(updated.count(), 1); // the Repository then reports its empty list
        QVERIFY(repo->hash().isEmpty());
    }

    void createRequestsArePassedOnOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("fixed") << 0;
        QTest::newRow("mobile") << 1;
        QTest::newRow("ecosystem") << 2;
    }
    void createRequestsArePassedOnOnce()
    {
        QFETCH(int, kind);
        RepoBridge *repo = bridge();
        QSignalSpy fixed(repo, &RepoBridge::createFixedDeviceFromEndpt);
        QSignalSpy mobile(repo, &RepoBridge::createMobileDeviceFromEndpt);
        QSignalSpy ecosystem(repo, &RepoBridge::createEcosystemDeviceFromEndpt);
        EndptArxEntry entry;
        entry.setBindingTag("lab:nobody");
        entry.setPublicAddrPort(EndptAddrPort(QHostAddress("192.0.2.7"), 18100));
        // The second entry is left at its defaults, to show that the list is passed on whole,
        // blank entries included.
        const EndptArxEntryValues list{entry, EndptArxEntry()};
        if (kind == 0)
            repo->onCreateFixedDeviceFromEndpt(list);
        else if (kind == 1)
            repo->onCreateMobileDeviceFromEndpt(list);
        else
            repo->onCreateEcosystemDeviceFromEndpt(list);
        QCOMPARE(fixed.count(), kind == 0 ? 1 : 0);
        QCOMPARE(mobile.count(), kind == 1 ? 1 : 0);
        QCOMPARE(ecosystem.count(), kind == 2 ? 1 : 0);
        // All three are objects of the same type, so the choice yields a reference and no spy is
        // copied.
        const QSignalSpy &fired = kind == 0 ? fixed : kind == 1 ? mobile : ecosystem;
        QCOMPARE(fired.at(0).at(0).value<EndptArxEntryValues>(), list);
    }

    void settersEmitOnlyOnChange()
    {
        RepoBridge *repo = bridge();
        // While a request is pending the setters refuse new values, which would make the counts
        // below meaningless.
        QVERIFY(!repo->isPending());
        QSignalSpy changed(repo, &RepoBridge::changed);
        repo->setAddress(repo->address());
        repo->setService(repo->service());
        QCOMPARE(changed.count(), 0);
        repo->setAddress("192.0.2.1");
        repo->setService("18111");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(repo->address(), QStringLiteral("192.0.2.1"));
        QCOMPARE(repo->service(), QStringLiteral("18111"));
    }
};

// The class is declared in a .cpp file, so its moc code has to be included here, after the class.
QTEST_MAIN(TestRepoBridge)
#include "tst_repobridge.moc"
