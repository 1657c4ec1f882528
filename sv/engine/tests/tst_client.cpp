/*
 * Checks Client, the engine's view of one agent interface, against a live agent that a Device has
 * reserved. The setup picks out the wireless interface, and most tests then share that one object.
 * Qt Test runs the slots in the order they are declared, and the last one releases the device and
 * so destroys the shared client.
 */
#include "client.h"
#include "device.h"
#include "flowmanager.h"
#include "testsupport/agentprocess.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The interfaces of a reserved real agent with a simulated WLAN adapter.
class TestClient : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    AgentProcess *m_agent = nullptr;
    QObject m_manager;
    Device *m_device = nullptr;
    Client *m_radio = nullptr;

private slots:
    void initTestCase()
    {
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        m_agent = new AgentProcess(m_dir.path(), QStringLiteral("client agent"));
        QVERIFY(m_agent->start(AgentProcess::unusedUdpPort()));
        m_device = new Device(&m_manager);
        m_device->setAlias(QStringLiteral("Laptop"));
        m_device->setAddress(QStringLiteral("127.0.0.1"));
        m_device->setService(QString::number(m_agent->port()));
        m_device->setProfile(QStringLiteral("Tablet"));
        m_device->reserve();
        QTRY_COMPARE_WITH_TIMEOUT(m_device->state(), Device::Reserved, 10000);
        // The macro evaluates its expression again on each poll, so the lambda rescans the clients
        // every time. That is needed because a client's type is Unknown until its interface record
        // has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                for (Client *client : m_device->clients()) {
                    if (client->type() == AmbClient::Wireless)
                        m_radio = client;
                }
                return m_radio != nullptr;
            }(),
            8000);
    }

    void cleanupTestCase()
    {
        // The device goes while its agent still runs. After a skipped setup both pointers are null
        // and the deletes do nothing.
        delete m_device;
        delete m_agent;
    }

    void readsTheInterfaceRecord()
    {
        QCOMPARE(m_radio->macAddress().toLower(), QStringLiteral("02:00:00:00:40:01"));
        QCOMPARE(m_radio->ipAddress(), QHostAddress(QStringLiteral("10.30.0.5")));
        QCOMPARE(m_radio->ssid(), QStringLiteral("lab"));
        QCOMPARE(m_radio->l3Status(), AmbClient::Connected);
        QVERIFY(m_radio->interfaceUp());
        QCOMPARE(m_radio->profile(), QStringLiteral("Tablet"));
        QCOMPARE(m_radio->service(), QString::number(m_agent->port()));
        QCOMPARE(m_radio->displayName(), QStringLiteral("Laptop [127.0.0.1:%1]").arg(m_agent->port()));
        QCOMPARE(m_radio->device(), m_device);
    }

    // Every answer is announced, also an unchanged one.
    void repeatedAnswersAreAnnounced()
    {
        QSignalSpy updated(m_radio, qOverload<const AmbClient &>(&Client::updated));
        m_radio->ifInfo();
        QVERIFY(updated.wait(5000));
        m_radio->ifInfo();
        QVERIFY(updated.wait(5000));
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.at(0).first().value<AmbClient>(), updated.at(1).first().value<AmbClient>());
    }

    // An unchanged change list is announced once.
    void changeListAnnouncedOnce()
    {
        QSignalSpy changes(m_radio, qOverload<const IfChangeValues &>(&Client::updated));
        for (int i = 0; i < 2; ++i) {
            m_radio->ifChangeInfo();
            // A fixed wait, because an unchanged answer gives no signal to wait for.
            QTest::qWait(300);
        }
        // No announcement at all is valid too, but only if the list is empty; the next comparison
        // ties the two together.
        QVERIFY(changes.count() <= 1);
        QCOMPARE(m_radio->ifChanges().isEmpty(), changes.isEmpty());
    }

    // A client without protocol or device swallows requests: neither an update nor an error
    // follows, and the getters give their defaults.
    void withoutProtocolNothingHappens()
    {
        Client client;
        QSignalSpy any(&client, qOverload<const AmbClient &>(&Client::updated));
        QSignalSpy failures(&client, &Client::error);
        client.ifInfo();
        client.scan();
        client.connectToSsid(QStringLiteral("lab"));
        QTest::qWait(100);
        QVERIFY(any.isEmpty());
        QVERIFY(failures.isEmpty());
        QCOMPARE(client.type(), AmbClient::Unknown);
        QCOMPARE(client.l3Status(), AmbClient::Uninitialized);
        QVERIFY(client.ipAddress().isNull());
        QVERIFY(client.bssidEntries().isEmpty());
        QVERIFY(client.oidValue().isEmpty());
        QVERIFY(client.profile().isEmpty());
        QVERIFY(!client.flowManager());
    }

    void flowManagerBesideTheDevice()
    {
        QVERIFY(!m_radio->flowManager());
        // The manager is found through the device's parent, so it must be a child of m_manager.
        // One set explicitly takes precedence over it.
        auto *flows = new FlowManager(&m_manager);
        QCOMPARE(m_radio->flowManager(), flows);
        FlowManager own;
        m_radio->setFlowManager(&own);
        QCOMPARE(m_radio->flowManager(), &own);
        // Drops the override before its target ends with this scope, as later tests still use
        // m_radio.
        m_radio->setFlowManager(nullptr);
        delete flows;
    }

    // Clients go when the device falls back to Attached.
    void releaseDropsClients()
    {
        // m_radio dangles once the device is released, so no test that uses it may follow this
        // one.
        QPointer<Client> radio = m_radio;
        m_device->release();
        QTRY_COMPARE_WITH_TIMEOUT(m_device->state(), Device::Attached, 5000);
        QVERIFY(m_device->clients().isEmpty());
        QTRY_VERIFY(radio.isNull());
    }
};

QTEST_GUILESS_MAIN(TestClient)
#include "tst_client.moc"
