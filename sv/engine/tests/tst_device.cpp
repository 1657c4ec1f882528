/*
 * Drives Device through attaching, reserving, releasing, resynchronising and losing its agent,
 * against a real agent process on loopback. The tests share one agent but create a Device each,
 * and they follow it through its state signals, its captured requests and separate status queries
 * that bypass it. Since the agent remembers who reserved it, a test that leaves it in other hands
 * must restart it for the next one.
 */
#include "client.h"
#include "device.h"
#include "support/capturedrequests.h"
#include "testsupport/agentprocess.h"

#include "agentproto/ambprotocol.h"
#include "agentproto/ambreleaserequest.h"
#include "agentproto/ambreserverequest.h"
#include "agentproto/ambstatusrequest.h"
#include "agentproto/packetwriter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Words = QList<quint32>;
using States = QList<Device::State>;

// Another program's reservation: its own token and binding tag.
class RivalReserveRequest : public AmbReserveRequest
{
public:
    RivalReserveRequest() { setBindingTag(QStringLiteral("rival desk")); }
    // XOR with a non-zero constant can never give back the same token, so the agent sees a
    // different holder although both reservations come from this one process.
    quint32 reserveToken() const override { return AmbReserveRequest::processReserveToken() ^ 0x5A5A0F0Fu; }
};

// Sessions with a real agent on loopback.
class TestDevice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    AgentProcess *m_agent = nullptr;
    quint16 m_port = 0;

    Device *newDevice(const QString &address, quint16 port)
    {
        // The test object is the parent, so a device is still freed when a failed check leaves the
        // test before its delete.
        auto *device = new Device(this);
        device->setAlias(QStringLiteral("agent"));
        device->setAddress(address);
        device->setService(QString::number(port));
        device->setRequestTimeouts(4000, 3000, 300);
        return device;
    }

    // True once there is a client for each interface index in the agent's status and each has a
    // known type, which it gets only from its own interface query. Being Reserved is not enough,
    // as those queries are still under way then. A device without a status counts as unanswered.
    static bool allClientsAnswered(const Device &device)
    {
        const ClientList clients = device.clients();
        if (!device.status() || clients.size() != device.status()->clientIndexList().size())
            return false;
        for (Client *client : clients) {
            if (client->type() == AmbClient::Unknown)
                return false;
        }
        return true;
    }

    // Asks the agent over a protocol of its own, so the answer shows what the agent holds and not
    // what the tested device believes, and the device's session and capture stay untouched.
    // Without an answer the result is a default AmbStatus.
    static AmbStatus agentStatus(quint16 port)
    {
        AmbProtocol protocol;
        protocol.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        AmbStatusRequest request;
        AmbStatus status;
        // The lambda runs inside the wait below, while the local status it fills is still alive.
        connect(request.concreteFuture(), &AmbStatusFuture::decoded, [&](const AmbStatus &s) { status = s; });
        protocol.sendRequest(&request, 4000, 300);
        // The wait outlasts the 4000 ms handed to sendRequest(), so the request has time to end by
        // itself before the locals go.
        if (!QTest::qWaitFor([&] { return request.future()->state() != AmbFuture::Active; }, 5000))
            qWarning("status request still active");
        return status;
    }

private slots:
    void initTestCase()
    {
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        // QSignalSpy keeps signal arguments as QVariants, for which the meta-type system must know
        // these types.
        qRegisterMetaType<Device::State>();
        qRegisterMetaType<Client *>();
        m_agent = new AgentProcess(m_dir.path(), QStringLiteral("session agent"));
        m_port = AgentProcess::unusedUdpPort();
        QVERIFY(m_agent->start(m_port));
    }

    void cleanupTestCase() { delete m_agent; }

    void attach_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("literal address") << QStringLiteral("127.0.0.1");
        QTest::newRow("host name through DNS") << QStringLiteral("localhost");
    }

    // Attaching yields the agent's status but no clients; those come only with a reservation.
    // After detaching, status() still returns an object, now with an empty name.
    void attach()
    {
        QFETCH(QString, address);
        Device *device = newDevice(address, m_port);
        QSignalSpy states(device, &Device::stateChanged);
        device->attach();
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Attached, 8000);
        QCOMPARE(device->link(), Device::Active);
        QCOMPARE(device->status()->name(), QStringLiteral("session agent"));
        QVERIFY(device->clients().isEmpty());
        QCOMPARE(states.first().at(0).value<Device::State>(), Device::Attaching);
        device->detach();
        QTRY_COMPARE(device->state(), Device::Detached);
        QVERIFY(device->status()->name().isEmpty());
        delete device;
    }

    // Nothing listens on the unused port, so the shortened timeouts run out. That gives one error,
    // and the device is back in Detached with its link Ready.
    void noReplyFromHost()
    {
        Device *device = newDevice(QStringLiteral("127.0.0.1"), AgentProcess::unusedUdpPort());
        device->setRequestTimeouts(800, 800, 200);
        QSignalSpy errors(device, &Device::error);
        device->attach();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 5000);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("No reply from host"));
        QCOMPARE(device->state(), Device::Detached);
        QCOMPARE(device->link(), Device::Ready);
        delete device;
    }

    void unknownHostName()
    {
        // The top-level domain "invalid" is reserved and never resolves. Only the presence of an
        // error text is checked, not its wording.
        Device *device = newDevice(QStringLiteral("no-such-host.invalid"), m_port);
        QSignalSpy errors(device, &Device::error);
        device->attach();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        QVERIFY(!errors.first().first().toString().isEmpty());
        QCOMPARE(device->state(), Device::Detached);
        delete device;
    }

    void settersRefusedUnlessDetached()
    {
        Device *device = newDevice(QStringLiteral("127.0.0.1"), m_port);
        // The device is still Detached here, so these are refused for their value: 0 and 70000 lie
        // outside the ports 1 to 65535, and "abc" is no number.
        for (const QString &bad : {QStringLiteral("0"), QStringLiteral("70000"), QStringLiteral("abc")}) {
            device->setService(bad);
            QCOMPARE(device->service(), QString::number(m_port));
        }
        // The device leaves Detached within this call, before any reply. From here on the address
        // and role are locked, while the alias can still change.
        device->attach();
        device->setAddress(QStringLiteral("10.9.9.9"));
        device->setRole(Device::Stationary);
        device->setAlias(QStringLiteral("renamed"));
        QCOMPARE(device->address(), QStringLiteral("127.0.0.1"));
        QCOMPARE(device->role(), Device::Survey);
        QCOMPARE(device->alias(), QStringLiteral("renamed"));
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Attached, 8000);
        delete device;
    }

    // From Detached: status, release, reserve, then the refresh's status and one
    // interface query per interface, as the capture shows.
    void reserveFromDetached()
    {
        // The capture is attached before the first request, so it holds the whole exchange.
        const QString capturePath = m_dir.filePath("reserve.cap");
        auto *capture = new PacketWriter(capturePath, this);
        Device *device = newDevice(QStringLiteral("127.0.0.1"), m_port);
        device->setPacketWriter(capture);
        QSignalSpy states(device, &Device::stateChanged);
        device->reserve();
        device->attach(); // refused: the reservation runs undisturbed
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Reserved, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(allClientsAnswered(*device), 8000);
        QVERIFY(!device->isPending());

        States seen;
        for (const QList<QVariant> &args : states)
            seen << args.at(0).value<Device::State>();
        // Attached appears twice because the release that precedes a reservation passes through
        // Releasing and back before Reserving begins.
        QCOMPARE(seen, (States{Device::Attaching, Device::Attached, Device::Releasing, Device::Attached,
                               Device::Reserving, Device::Reserved}));

        const int interfaces = device->status()->clientIndexList().size();
        QVERIFY(interfaces >= 1);
        bool wireless = false;
        for (Client *client : device->clients())
            wireless = wireless || client->type() == AmbClient::Wireless;
        QVERIFY(wireless);

        QString error;
        const Words words = capturedRequests(capturePath, m_port, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Status 0x80, release 0x84, reserve 0x82 and the refresh's status 0x80, then one
        // interface query 0x24 per interface. Two interfaces give 80 84 82 80 24 24.
        Words expected{0x80, 0x84, 0x82, 0x80};
        for (int i = 0; i < interfaces; ++i)
            expected << 0x24;
        QCOMPARE(words, expected);

        // From Attached a reservation costs exactly one release and one reserve.
        device->release();
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Attached, 5000);
        QVERIFY(device->clients().isEmpty());
        QVERIFY(device->status()->owner().isEmpty());
        // Skips the requests compared above and the one that release() has just sent. With two
        // interfaces that is 6 + 1 = 7, so the list taken below starts at the first request of the
        // new reserve().
        const int before = words.size() + 1;
        device->reserve();
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Reserved, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(allClientsAnswered(*device), 8000);
        const Words after = capturedRequests(capturePath, m_port, &error).mid(before);
        // Only the first two are compared, since the refresh's own requests follow them.
        QCOMPARE(after.mid(0, 2), (Words{0x84, 0x82}));
        delete device;
    }

    // The agent restarts and forgets the reservation: the refresh sees token 0, the
    // resync reserves again and re-creates the interfaces.
    void restartedAgentIsResynchronised()
    {
        Device *device = newDevice(QStringLiteral("127.0.0.1"), m_port);
        device->reserve();
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Reserved, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(allClientsAnswered(*device), 8000);
        const int interfaces = device->clients().size();
        // QPointers turn null when their object is destroyed, which is how the test later sees
        // that the old clients are gone.
        QList<QPointer<Client>> old;
        for (Client *client : device->clients())
            old << client;

        // The device is not told of the restart: it stays Reserved until refresh() asks the agent.
        QVERIFY(m_agent->restart());
        QSignalSpy resynced(device, qOverload<Client *>(&Device::resync));
        QSignalSpy finished(device, &Device::resyncFinished);
        QSignalSpy errors(device, &Device::error);
        device->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        // One resync signal per interface, each carrying the new client, as checked against the
        // device's list below.
        QCOMPARE(resynced.count(), interfaces);
        QCOMPARE(device->state(), Device::Reserved);
        QVERIFY(errors.isEmpty());
        QTRY_VERIFY(std::all_of(old.cbegin(), old.cend(), [](const QPointer<Client> &c) { return c.isNull(); }));
        QCOMPARE(device->clients().size(), interfaces);
        for (const QList<QVariant> &args : resynced)
            QVERIFY(device->clients().contains(args.first().value<Client *>()));
        // The agent itself confirms that it is reserved again under this device's token.
        QCOMPARE(agentStatus(m_port).reserveToken(), device->protocol()->token());

        // A resync of a device with nothing changed ends at once without reserving.
        device->resync();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000);
        // The count has not moved, so no client was re-created the second time.
        QCOMPARE(resynced.count(), interfaces);
        delete device;
    }

    // A refused resync still emits resyncFinished, and does so within the call: the counts are
    // compared without running the event loop. Code that waits for the signal therefore gets it in
    // either case.
    void resyncRefusedWhilePending()
    {
        Device *device = newDevice(QStringLiteral("127.0.0.1"), m_port);
        QSignalSpy finished(device, &Device::resyncFinished);
        device->resync(); // not reserved
        QCOMPARE(finished.count(), 1);
        device->reserve();
        device->resync(); // pending
        QCOMPARE(finished.count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Reserved, 10000);
        delete device;
    }

    // Another program reserves the agent: the next refresh reports it and detaches.
    void takenByAnotherProgram()
    {
        Device *device = newDevice(QStringLiteral("127.0.0.1"), m_port);
        device->reserve();
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Reserved, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(allClientsAnswered(*device), 8000);

        AmbProtocol rival;
        rival.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
        // Like any back end, the rival releases before it reserves.
        AmbReleaseRequest release;
        rival.sendRequest(&release, 4000, 300);
        QTRY_COMPARE_WITH_TIMEOUT(release.future()->state(), AmbFuture::Complete, 5000);
        RivalReserveRequest reserve;
        rival.sendRequest(&reserve, 4000, 300);
        QTRY_COMPARE_WITH_TIMEOUT(reserve.future()->state(), AmbFuture::Complete, 5000);
        // Read from the agent, so that the expected error text names the owner exactly as the
        // agent reports it.
        const QString owner = agentStatus(m_port).owner();
        QVERIFY(!owner.isEmpty());

        QSignalSpy errors(device, &Device::error);
        device->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(device->state(), Device::Detached, 10000);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("agent was taken by %1").arg(owner));
        // Detaching must leave the rival's reservation in place, so the owner is still the same.
        QCOMPARE(agentStatus(m_port).owner(), owner);
        delete device;
        // Clears the rival's reservation from the agent that the other tests share.
        QVERIFY(m_agent->restart());
    }

    void namesCountUp()
    {
        Device first;
        Device second;
        // "device" has six letters, so the number starts at position 6. Earlier tests have used up
        // numbers, so only the step is checked: device12 is followed by device13.
        const int n = first.objectName().mid(6).toInt();
        QVERIFY(first.objectName().startsWith(QLatin1String("device")));
        QCOMPARE(second.objectName(), QStringLiteral("device%1").arg(n + 1));
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
