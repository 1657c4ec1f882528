// The pieces the ecosystem machines share: waiting on the pair's variables, the
// machines' names, the clean-up's runs of flow numbers, a request that would break
// its line, and secrets kept out of the console traces.

#include "consoleemulator.h"

#include "bindings.h"
#include "ecoload.h"
#include "ecosystem.h"
#include "ecotimings.h"
#include "ethernetcleanupstate.h"
#include "state.h"
#include "tlxprotocol.h"
#include "tlxtracetext.h"

#include <QSignalSpy>
#include <QtTest>

// A first state that only hands over to the state under test.
class StartState : public State
{
public:
    explicit StartState(EcosystemStateMachine *machine) : State(QStringLiteral("StartState"), machine) {}
    void enter() override {}
    void stop() override {}
};

// Counts the wake-ups of a state's slot.
class Waiter : public State
{
    Q_OBJECT
public:
    explicit Waiter(EcosystemStateMachine *machine) : State(QStringLiteral("Waiter"), machine) {}
    void enter() override {}
    void stop() override {}
    void waitOn(const QString &name) { waitFor(name, &Waiter::woken); }
    void tryMove(State *next) { moveTo(next); }
    int wakeUps = 0;

private slots:
    void woken() { ++wakeUps; }
};

class TestEcoFramework : public QObject
{
    Q_OBJECT

private:
    static EcosystemStateMachine *machine(const QSharedPointer<Bindings> &bindings, QObject *parent)
    {
        return new EcosystemStateMachine(bindings, EcoPairSetup(), EcoFlowNumbers(), parent);
    }

private slots:
    void waitingOnAVariable()
    {
        QObject owner;
        QSharedPointer<Bindings> bindings(new Bindings);
        Waiter early(machine(bindings, &owner));
        early.setBindings(bindings.data());
        Waiter late(machine(bindings, &owner));
        late.setBindings(bindings.data());

        bindings->setValue(QStringLiteral("set before"), true);
        early.waitOn(QStringLiteral("set before"));
        QCOMPARE(early.wakeUps, 0); // from the event loop, never inside the call
        QTRY_COMPARE(early.wakeUps, 1);

        late.waitOn(QStringLiteral("set after"));
        bindings->setValue(QStringLiteral("set after"), QVariant()); // invalid: nobody wakes
        QCoreApplication::processEvents();
        QCOMPARE(late.wakeUps, 0);
        bindings->setValue(QStringLiteral("set after"), 1);
        QTRY_COMPARE(late.wakeUps, 1);

        // After remove, a new value of the name is a new variable.
        bindings->remove(QStringLiteral("set after"));
        bindings->setValue(QStringLiteral("set after"), 2);
        QCoreApplication::processEvents();
        QCOMPARE(late.wakeUps, 1);
    }

    void machineNames()
    {
        Ecosystem ecosystem;
        QSharedPointer<Bindings> bindings(new Bindings);
        QCOMPARE(ecosystem.machineName(QStringLiteral("Ward 3")), QStringLiteral("userWard3"));
        machine(bindings, &ecosystem)->setObjectName(QStringLiteral("userWard3"));
        const QString second = ecosystem.machineName(QStringLiteral("Ward-3"));
        QVERIFY(second.startsWith(QStringLiteral("userWard3")));
        QVERIFY(second != QStringLiteral("userWard3"));
        QCOMPARE(ecosystem.machineName(QStringLiteral("-- !")), QStringLiteral("user"));
    }

    // Runs continue after 65535 with 1; every "destroyFlow" is answered before the
    // next goes out, and the runs go in the order of their first numbers.
    void cleanUpDestroysRunsInOrder()
    {
        ConsoleEmulator device;
        device.setDeviceType(QStringLiteral("Ethernet"));
        QVERIFY(device.listen());
        EcoTimings::current().cleanUpPause = 10;
        QObject owner;
        QSharedPointer<Bindings> bindings(new Bindings);
        EcosystemStateMachine *m = machine(bindings, &owner);
        TlxProtocol console(m);
        QSignalSpy ready(&console, &TlxProtocol::ready);
        console.login(device.address(), device.port(), QStringLiteral("userTest"));
        QVERIFY(ready.wait(5000));
        bindings->setValue(
            QStringLiteral("EthSinkFlowNumberHash"),
            QVariantHash{{QStringLiteral("65534"), 3}, {QStringLiteral("40"), 2}, {QStringLiteral("17"), 1}});

        auto *start = new StartState(m);
        start->setProtocol(&console);
        start->setBindings(bindings.data());
        auto *cleanUp = new EthernetCleanUpState(start);
        QSignalSpy next(cleanUp, &State::nextState);
        cleanUp->enter();
        QVERIFY(next.wait(10000));
        QCOMPARE(device.lines(), (QList<QByteArray>{"1 destroyFlow ___17", "2 destroyFlow ___40", "3 destroyFlow ___41",
                                                    "4 destroyFlow ___65534", "5 destroyFlow ___65535",
                                                    "6 destroyFlow ___1", "7 purge clients"}));
        QVERIFY(bindings->value(QStringLiteral("EthernetCleanUpDone")).toBool());
        delete next.first().first().value<State *>();
        EcoTimings::current() = EcoTimings();
    }

    void lineBreakInARequestIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("LF in an argument") << "createEndpoint" << QStringList{QStringLiteral("a\n2 purge clients")};
        QTest::newRow("CR in an argument") << "associate" << QStringList{QStringLiteral("client\r")};
        QTest::newRow("LF in the command") << "list\nquit" << QStringList{QStringLiteral("ports")};
    }

    void lineBreakInARequestIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        ConsoleEmulator device;
        QVERIFY(device.listen());
        TlxProtocol console;
        QSignalSpy ready(&console, &TlxProtocol::ready);
        console.login(device.address(), device.port());
        QVERIFY(ready.wait(5000));
        QScopedPointer<TlxResponse> refused(console.send(TlxRequest(command, arguments)));
        QSignalSpy finished(refused.data(), &TlxResponse::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(refused->status(), QByteArray("fail_refused"));
        // The queue goes on, and the refused request took no id.
        QScopedPointer<TlxResponse> next(console.send(TlxRequest(QStringLiteral("list"), {QStringLiteral("ports")})));
        QSignalSpy nextFinished(next.data(), &TlxResponse::finished);
        QVERIFY(nextFinished.wait(5000));
        QVERIFY(next->isOk());
        QCOMPARE(device.lines(), QList<QByteArray>{"1 list ports"});
    }

    // 1000 clients at 100000 packets of 1500 bytes: far past 32 bits.
    void loadsDoNotOverflow()
    {
        QCOMPARE(ecoFlowLoad(1000, 100000, 1500), 1.2e12);
        QCOMPARE(ecoLoadText(1.2e12), QStringLiteral("1200000.000 Mbits/s"));
    }

    // Only the current state moves the machine on; a state that has been replaced
    // (and whose queued slot still runs) switches nothing.
    void staleStateSwitchesNothing()
    {
        QObject owner;
        QSharedPointer<Bindings> bindings(new Bindings);
        EcosystemStateMachine *m = machine(bindings, &owner);
        Waiter current(m);
        Waiter stale(m);
        QSignalSpy currentNext(&current, &State::nextState);
        QSignalSpy staleNext(&stale, &State::nextState);
        stale.retire();
        QPointer<Waiter> offered(new Waiter(m));
        stale.tryMove(offered);
        QCOMPARE(staleNext.size(), 0);
        QVERIFY(!offered); // the state it offered is dropped
        current.tryMove(nullptr);
        QCOMPARE(currentNext.size(), 1);
    }

    void secretsLeaveTheTraceWhole()
    {
        const QByteArray line =
            "4 createClientGroup g 802.11a/b/g/n 2 keyType=ascii networkKey=my secret key connect=off";
        const QString traced = tlxRequestTraceText(line, {QByteArray("my secret key")});
        QVERIFY(!traced.contains(QLatin1String("secret")));
        QVERIFY(!traced.contains(QLatin1String("key connect")));
        QVERIFY(traced.contains(QLatin1String("connect=off")));
        // Without the secret named, everything up to the next blank still goes.
        QVERIFY(!tlxRequestTraceText("1 x networkKey=abc def").contains(QLatin1String("abc")));
    }
};

QTEST_GUILESS_MAIN(TestEcoFramework)
#include "tst_ecoframework.moc"
