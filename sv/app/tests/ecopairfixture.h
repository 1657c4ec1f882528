/*
 * Builds the whole surroundings of an ecosystem controller for a test, with the emulator in place
 * of real devices. The constructor fills the configuration, derives the setup from it and hooks
 * the flow numbers and setup into the controller; a test then calls startDevices(), startPair()
 * and waitRunning() in that order, and waitEnded() once the pair is to end. Notices, the requested
 * profile and released flow numbers are recorded on the way for the test to check. The waits run
 * the event loop, so the sessions and the controller make progress in them.
 */
#pragma once

// A device pair run against the console emulator: a configuration with the
// ecosystem type "Ward" (two host types) and four traffic SLAs, two ecosystem
// device sessions logged into the emulator's boxes, the real flow-number allocator
// and the ecosystem controller.

#include "ecoconsoleprocess.h"

#include "base/notice.h"
#include "document/config.h"
#include "document/ecosystemtype.h"
#include "document/trafficsla.h"
#include "ecopairsetupsource.h"

#include "ecosystem/ecodevice.h"
#include "ecosystem/ecosystem.h"
#include "ecosystem/ecosystemdrain.h"
#include "ecosystem/ecotimings.h"
#include "engine/flowmanager.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

class EcoPairFixture
{
public:
    static constexpr const char *WiFiAlias = "Ward-3 WiFi";
    static constexpr const char *EthernetAlias = "Ward-3 ETH";

    EcoPairFixture() : router(&notifications)
    {
        // Installed before anything else is set up, so that notices raised by the steps below can
        // reach the list.
        router.install();
        QObject::connect(&notifications, &Notifications::notify, &owner,
                         [this](const Notice &notice) { notices << notice.message(); });
        // The timings are shared by the whole process: they are first put back to their defaults,
        // then two are shortened to keep the tests quick. Fixtures must not overlap, since the
        // destructor of one resets the values for the other.
        EcoTimings::current() = EcoTimings();
        EcoTimings::current().cleanUpPause = 100;
        EcoTimings::current().quitWait = 2000;
        EcosystemType *ward = config.createEcosystemType(QStringLiteral("Ward"));
        addRow(ward, QStringLiteral("Laptop"), QStringLiteral("2"), QStringLiteral("10"));
        addRow(ward, QStringLiteral("Patient Monitor"), QStringLiteral("1"), QStringLiteral("12"));
        addSla(QStringLiteral("Laptop"), QStringLiteral("TCP"), QStringLiteral("Upstream"), QStringLiteral("Data"),
               QStringLiteral("1456"), QStringLiteral("2"));
        addSla(QStringLiteral("Laptop"), QStringLiteral("UDP"), QStringLiteral("Downstream"), QStringLiteral("Voice"),
               QStringLiteral("256"), QStringLiteral("0.1"));
        addSla(QStringLiteral("Patient Monitor"), QStringLiteral("UDP"), QStringLiteral("Upstream"),
               QStringLiteral("Voice"), QStringLiteral("256"), QStringLiteral("0.1"));
        addSla(QStringLiteral("Laptop"), QStringLiteral("TCP"), QStringLiteral("Downstream"), QStringLiteral("Data"),
               QStringLiteral("1456"), QStringLiteral("3"));
        // Derived after the last addSla(); rows or SLAs added to config later need a new call to
        // get into setup.
        setup = ecoPairSetupFrom(&config, QStringLiteral("Ward"));
        ecosystem.setFlowNumbers({&flows, [this](int n) { return flows.allocate(n); },
                                  [this](const QVariant &runs) {
                                      // Recorded before the numbers go back to the allocator, so a
                                      // test can compare what was released with what was
                                      // allocated.
                                      releases << runs.toHash();
                                      flows.deallocateEcosystemFlowNumbers(runs);
                                  }});
        // Delivers within the call itself, and the same setup whatever profile is asked for; the
        // name is kept so that a test can check it.
        ecosystem.setSetupSource([this](const QString &profile, std::function<void(const EcoPairSetup &)> deliver) {
            requestedProfile = profile;
            deliver(setup);
        });
    }

    ~EcoPairFixture() { EcoTimings::current() = EcoTimings(); }

    // Starts the emulator and logs both sessions in; false when anything fails.
    bool startDevices(const QStringList &emulatorArguments = QStringList())
    {
        if (!console.start(emulatorArguments))
            return false;
        // The ports are known only after console.start() has succeeded. The WiFi session carries
        // the profile "Ward", while the Ethernet one has none and is tied to it as its associated
        // device.
        wifi = session(QString::fromLatin1(WiFiAlias), console.wifiPort(), QStringLiteral("Ward"));
        ethernet = session(QString::fromLatin1(EthernetAlias), console.ethernetPort(), QString());
        wifi->setAssociatedDevice(ethernet);
        // Both sessions must be reserved within 10 s; either one alone is not enough for
        // startPair().
        return QTest::qWaitFor([this] { return wifi->isReserved() && ethernet->isReserved(); }, 10000);
    }

    void startPair() { ecosystem.onDeviceReady(wifi, ethernet); }

    bool waitRunning(int ms = 60000)
    {
        // The list must hold exactly the WiFi alias: the pair is listed under that name alone, and
        // a further entry would make the wait fail.
        return QTest::qWaitFor(
            [this] { return ecosystem.runningDevices() == QStringList{QString::fromLatin1(WiFiAlias)}; }, ms);
    }

    bool waitEnded(int ms = 60000)
    {
        // Also true at once if no machine was ever created, so wait for the running state first
        // when the end itself is under test.
        return QTest::qWaitFor([this] { return !ecosystem.hasMachines(); }, ms);
    }

    const EcoTrafficSla &sla(int i) const { return setup.trafficSlas.at(i); }

    // Members are destroyed in reverse order, so the owner, declared first, goes last: the
    // controller and the emulator are gone before it.
    QObject owner;
    Notifications notifications;
    NoticeRouter router;
    QStringList notices;
    Config config;
    EcoPairSetup setup;
    FlowManager flows;
    Ecosystem ecosystem;
    EcoConsoleProcess console;
    EcoDevice *wifi = nullptr;
    EcoDevice *ethernet = nullptr;
    QString requestedProfile;
    // Every hash of runs the machines handed back, in order.
    QList<QVariantHash> releases;

private:
    static void addRow(EcosystemType *type, const QString &hostType, const QString &count, const QString &power)
    {
        auto *row = new EcosystemDetail(type);
        row->setHostType(hostType);
        row->setTargetClient(count);
        row->setPower(power);
    }

    void addSla(const QString &hostType, const QString &protocol, const QString &direction, const QString &application,
                const QString &packetSize, const QString &targetRate)
    {
        TrafficSla *sla = config.createTrafficSla();
        sla->setHostType(hostType);
        sla->setProtocol(protocol);
        sla->setDirection(direction);
        sla->setApplication(application);
        sla->setPacketSize(packetSize);
        sla->setTargetRate(targetRate);
        sla->setEnabled(true);
        sla->setOptional(false);
    }

    EcoDevice *session(const QString &alias, quint16 port, const QString &profile)
    {
        auto *device = new EcoDevice(&owner);
        device->setAlias(alias);
        device->setAddress(QStringLiteral("127.0.0.1"));
        device->setService(QString::number(port));
        device->setProfile(profile);
        // Comes after the address, port and profile are set, so the session has them when it is
        // attached.
        device->attach();
        return device;
    }
};
