#include "ecosystem/ecodevice.h"

#include "base/notice.h"
#include "consoleemulator.h"
#include "ecomanager.h"

#include <QSignalSpy>
#include <QtTest>

using Pair = QPair<EcoDevice *, EcoDevice *>;

// The ecosystem manager pairs WiFi and Ethernet sessions logged in to console
// emulators of each type; whichever of a pair is ready second announces it.
class TestEcoPairing : public QObject
{
    Q_OBJECT

    ConsoleEmulator m_wifiConsole;
    ConsoleEmulator m_ethConsole;
    ConsoleEmulator m_otherConsole;
    EcoManager *m_manager = nullptr;
    QList<Pair> m_pairs;

    // Leaves the login to the caller, so a test decides which side of a pair is ready first. The
    // partner is a plain QObject pointer, which lets a test pass something that is no EcoDevice.
    EcoDevice *session(ConsoleEmulator &console, const QString &alias, QObject *partner = nullptr)
    {
        EcoDevice *device = m_manager->createDevice();
        device->setAlias(alias);
        device->setAddress(QStringLiteral("127.0.0.1"));
        device->setService(QString::number(console.port()));
        device->setAssociatedDevice(partner);
        return device;
    }

    // Spins the event loop while waiting, since the login needs it to progress; false means the
    // session was not reserved within 5 seconds.
    static bool reserve(EcoDevice *device)
    {
        device->attach();
        return QTest::qWaitFor([device] { return device->isReserved(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        m_ethConsole.setDeviceType(QStringLiteral("Ethernet"));
        m_otherConsole.setDeviceType(QStringLiteral("Toaster"));
        QVERIFY(m_wifiConsole.listen());
        QVERIFY(m_ethConsole.listen());
        QVERIFY(m_otherConsole.listen());
    }

    void init()
    {
        m_manager = new EcoManager(this);
        // The test object lives through the whole run, so pairs from the previous test would still
        // be here.
        m_pairs.clear();
        connect(m_manager, &EcoManager::deviceReady, this,
                [this](EcoDevice *wifi, EcoDevice *eth) { m_pairs << Pair(wifi, eth); });
    }

    void cleanup()
    {
        delete m_manager;
    }

    void wifiReadyAfterItsEthernetPartner()
    {
        EcoDevice *eth = session(m_ethConsole, QStringLiteral("box A"));
        QVERIFY(reserve(eth));
        EcoDevice *wifi = session(m_wifiConsole, QStringLiteral("box A wifi"), eth);
        QVERIFY(reserve(wifi));
        QCOMPARE(m_pairs, (QList<Pair>{Pair(wifi, eth)}));
        QCOMPARE(m_manager->devices(), (EcoDeviceList{eth, wifi}));
    }

    // The Ethernet box is announced by its host's bridge; it names every reserved
    // WiFi box that chose it, in creation order.
    void ethernetReadyAfterItsWifiPartners()
    {
        EcoDevice *eth = session(m_ethConsole, QStringLiteral("box B"));
        // A second Ethernet box, so that "wifi 2" is reserved but has chosen another partner and
        // must be left out of box B's pairs.
        EcoDevice *elsewhere = session(m_ethConsole, QStringLiteral("box C"));
        EcoDevice *first = session(m_wifiConsole, QStringLiteral("wifi 1"), eth);
        EcoDevice *unrelated = session(m_wifiConsole, QStringLiteral("wifi 2"), elsewhere);
        EcoDevice *second = session(m_wifiConsole, QStringLiteral("wifi 3"), eth);
        QVERIFY(reserve(first));
        QVERIFY(reserve(unrelated));
        QVERIFY(reserve(second));
        QVERIFY(m_pairs.isEmpty());

        QVERIFY(reserve(eth));
        // Reserving the Ethernet side alone announces nothing; the explicit call below stands in
        // for the bridge.
        QVERIFY(m_pairs.isEmpty());
        m_manager->onDeviceReady(eth);
        QCOMPARE(m_pairs, (QList<Pair>{Pair(first, eth), Pair(second, eth)}));
    }

    // A pair is announced only once both sessions are reserved: a WiFi box still
    // logging in has no console the machines could follow, and announces the pair
    // itself when it is ready.
    void ethernetReadyBeforeItsWifiPartnerIsReserved()
    {
        ConsoleEmulator slowWifi;
        slowWifi.setSilent(true);
        QVERIFY(slowWifi.listen());
        EcoDevice *eth = session(m_ethConsole, QStringLiteral("box D"));
        EcoDevice *wifi = session(slowWifi, QStringLiteral("wifi 4"), eth);
        // attach() is called directly because reserve() would wait out its 5 seconds on the silent
        // console and return false.
        wifi->attach();
        QVERIFY(reserve(eth));
        m_manager->onDeviceReady(eth);
        QVERIFY(!wifi->isReserved());
        QVERIFY(m_pairs.isEmpty());
    }

    void wifiWithoutAnEcosystemPartner()
    {
        QObject notASession;
        EcoDevice *wifi = session(m_wifiConsole, QStringLiteral("lonely"), &notASession);
        QVERIFY(reserve(wifi));
        QVERIFY(m_pairs.isEmpty());
    }

    void unknownBoxIsNotConfigured()
    {
        Notifications notifications;
        // The router has to be installed and the spy connected before onDeviceReady(), or the
        // warning would be missed.
        NoticeRouter router(&notifications);
        router.install();
        QSignalSpy notices(&notifications, &Notifications::notify);

        EcoDevice *other = session(m_otherConsole, QStringLiteral("mystery box"));
        QVERIFY(reserve(other));
        m_manager->onDeviceReady(other);
        QVERIFY(m_pairs.isEmpty());
        QCOMPARE(notices.count(), 1);
        const Notice notice = notices.first().first().value<Notice>();
        QCOMPARE(notice.types(), Notice::Types(Notice::Warning));
        QCOMPARE(notice.message(), QStringLiteral("Device mystery box has not been configured to run Ecosystem traffic."));
    }
};

QTEST_GUILESS_MAIN(TestEcoPairing)
#include "tst_ecopairing.moc"
