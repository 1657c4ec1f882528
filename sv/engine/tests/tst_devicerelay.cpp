#include "client.h"
#include "device.h"
#include "testsupport/agentprocess.h"

#include "agentproto/ambrelayprotocol.h"
#include "agentproto/repository.h"

#include <QHostInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A reservation & relay server (daskel -y) with an agent registered under this
// host's name: when the agent's direct address gives no answer, the device
// reaches it through a relayed protocol.
class TestDeviceRelay : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    AgentProcess *m_server = nullptr;
    AgentProcess *m_agent = nullptr;
    QObject m_worker; // holds the Repository and the devices, as the worker does
    Repository *m_repository = nullptr;

    static QByteArray fileText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        const quint16 serverPort = AgentProcess::unusedUdpPort();
        m_server = new AgentProcess(m_dir.path(), QStringLiteral("server"));
        m_server->setEnvironmentValue(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(AgentProcess::unusedUdpPort()));
        QVERIFY(m_server->start(serverPort, {QStringLiteral("-y")}));
        QTest::qWait(300); // the agent registers at once and only again 45 s later
        m_agent = new AgentProcess(m_dir.path(), QStringLiteral("relayed agent"));
        m_agent->setEnvironmentValue(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(AgentProcess::unusedUdpPort()));
        QVERIFY(m_agent->start(AgentProcess::unusedUdpPort(),
                               {QStringLiteral("-z"), QStringLiteral("127.0.0.1:%1").arg(serverPort)}));
        const QByteArray added = "Repository entry added for " + QHostInfo::localHostName().toLatin1();
        QVERIFY(QTest::qWaitFor([&] { return fileText(m_dir.filePath("server.log")).contains(added); }, 5000));

        m_repository = new Repository(&m_worker);
        QSignalSpy updated(m_repository, &Repository::updated);
        m_repository->attach(QString::number(serverPort), QStringLiteral("127.0.0.1"));
        QVERIFY(updated.wait(5000));
    }

    void cleanupTestCase()
    {
        delete m_repository;
        delete m_agent;
        delete m_server;
    }

    // The server lists the agent under the host name; the device talks on its own
    // service port, where nothing answers, and then takes the relay.
    void relayAfterSilentAddresses()
    {
        const quint16 silentPort = AgentProcess::unusedUdpPort();
        auto *device = new Device(&m_worker);
        device->setAddress(QHostInfo::localHostName());
        device->setService(QString::number(silentPort));
        device->setRequestTimeouts(800, 3000, 200);
        QSignalSpy errors(device, &Device::error);
        device->reserve();
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Reserved, 10000);
        QVERIFY(errors.isEmpty());
        QVERIFY(qobject_cast<AmbRelayProtocol *>(device->protocol()));
        QCOMPARE(device->status()->name(), QStringLiteral("relayed agent"));
        QTRY_VERIFY_WITH_TIMEOUT(!device->clients().isEmpty() &&
                                     device->clients().size() == device->status()->clientIndexList().size(),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isPending(), 5000);
        device->detach();
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Detached, 5000);
        delete device;
    }

    // A name the server does not know and DNS cannot resolve: no relay either.
    void unknownNameFailsWithoutRelay()
    {
        auto *device = new Device(&m_worker);
        device->setAddress(QStringLiteral("unregistered.invalid"));
        device->setRequestTimeouts(800, 800, 200);
        QSignalSpy errors(device, &Device::error);
        device->attach();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        QCOMPARE(device->state(), Device::Detached);
        delete device;
    }
};

QTEST_GUILESS_MAIN(TestDeviceRelay)
#include "tst_devicerelay.moc"
