// The emulator's fault switches and its box model: what a switch accepts, and that
// a box answers the chains' commands and is empty again after "purge" "clients".

#include "devicemodel.h"
#include "fault.h"

#include <QtTest>

// Each slot builds its own Fault or DeviceModel, so no test depends on what another one left
// behind. Qt Test runs parseFault() once for every row that parseFault_data() adds.
class TestEcoConsoleModel : public QObject
{
    Q_OBJECT

private slots:
    void parseFault_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<int>("from");
        // A switch is spelled box:kind:command, with the milliseconds as a fourth part for "slow"
        // and an optional "@n" at the end. Without "@n" the expected first occurrence is 1.
        QTest::newRow("refuse") << "wifi:refuse:associate" << true << int(Fault::Refuse) << "associate" << 0 << 1;
        QTest::newRow("with argument") << "ethernet:drop:list flows" << true << int(Fault::Drop) << "list flows" << 0
                                       << 1;
        QTest::newRow("slow") << "wifi:slow:getPortInfo:3000" << true << int(Fault::Slow) << "getPortInfo" << 3000 << 1;
        QTest::newRow("from the second") << "wifi:refuse:list clients@2" << true << int(Fault::Refuse) << "list clients"
                                         << 0 << 2;
        // In the rows that must be refused, the columns after "valid" are only fillers:
        // parseFault() returns before it fetches them.
        QTest::newRow("unknown box") << "router:refuse:quit" << false << 0 << "" << 0 << 1;
        QTest::newRow("unknown kind") << "wifi:explode:quit" << false << 0 << "" << 0 << 1;
        // A command of nothing but a blank counts as missing.
        QTest::newRow("no command") << "wifi:refuse: " << false << 0 << "" << 0 << 1;
        QTest::newRow("bad delay") << "wifi:slow:quit:soon" << false << 0 << "" << 0 << 1;
        // Occurrences count from 1, so 0 is refused and not taken as "from the start".
        QTest::newRow("bad occurrence") << "wifi:refuse:quit@0" << false << 0 << "" << 0 << 1;
        QTest::newRow("too many parts") << "wifi:slow:quit:1:2" << false << 0 << "" << 0 << 1;
    }

    void parseFault()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        Fault fault;
        QString error;
        QCOMPARE(Fault::parse(text, &fault, &error), valid);
        // The error text must be filled exactly when parsing fails: a valid switch that leaves a
        // message behind fails here too.
        QCOMPARE(error.isEmpty(), valid);
        if (!valid)
            return;
        QFETCH(int, kind);
        QFETCH(QString, command);
        QFETCH(int, milliseconds);
        QFETCH(int, from);
        QCOMPARE(int(fault.kind), kind);
        QCOMPARE(fault.command, command);
        QCOMPARE(fault.milliseconds, milliseconds);
        QCOMPARE(fault.fromOccurrence, from);
    }

    void faultMatchesItsCommandFromItsOccurrence()
    {
        Fault fault;
        QString error;
        QVERIFY(Fault::parse(QStringLiteral("wifi:refuse:list clients@2"), &fault, &error));
        // The command in a switch includes its argument: "list flows" must not trigger a fault set
        // on "list clients", though both are "list".
        QVERIFY(!fault.matches(QStringLiteral("list"), {QStringLiteral("flows")}));
        QVERIFY(fault.matches(QStringLiteral("list"), {QStringLiteral("clients")}));
        // applies() counts its calls, so these two equal-looking checks differ and their order
        // matters: with "@2" the first call is still spared and the second is hit. The successful
        // matches() above must not have used up an occurrence, or the first call would already
        // apply.
        QVERIFY(!fault.applies());
        QVERIFY(fault.applies());
    }

    void wifiBoxClientsAndPurge()
    {
        DeviceModel box(DeviceModel::WiFi);
        const QStringList group{
            QStringLiteral("G"),           QStringLiteral("802.11a/b/g/n"), QStringLiteral("2"),
            QStringLiteral("dhcp"),        QStringLiteral("0.0.0.0"),       QStringLiteral("1.1.1.1"),
            QStringLiteral("'Ward4'"),     QStringLiteral("any"),           QStringLiteral("type=off"),
            QStringLiteral("connect=off"), QStringLiteral("TXPower=10")};
        QVERIFY(box.handle(QStringLiteral("createClientGroup"), group).contains("<cmdStatus>ok</cmdStatus>"));
        QStringList badPower = group;
        // The copy differs from the accepted group in its power, which must be the last element,
        // and in its name, so that the name G, already taken, plays no part in the refusal.
        badPower.last() = QStringLiteral("TXPower=high");
        badPower.first() = QStringLiteral("H");
        QVERIFY(box.handle(QStringLiteral("createClientGroup"), badPower).contains("fail_badTXPower"));
        // The group was created with a count of 2, and its clients are numbered from zero: G_0000
        // and G_0001. Only the second is associated, so the list below must show one client of
        // each state.
        QVERIFY(box.handle(QStringLiteral("associate"), {QStringLiteral("G_0001")}).contains("<cmdStatus>ok"));
        QVERIFY(box.handle(QStringLiteral("getClientInfo"), {QStringLiteral("G_0001")}).contains("ok_connected"));
        const QByteArray list = box.handle(QStringLiteral("list"), {QStringLiteral("clients")});
        QVERIFY(list.contains("<G_0000><connected>'false'</connected>"));
        QVERIFY(list.contains("<G_0001><connected>'true'</connected>"));
        QVERIFY(!box.isEmpty());
        QVERIFY(box.handle(QStringLiteral("purge"), {QStringLiteral("clients")}).contains("<cmdStatus>ok"));
        QVERIFY(box.isEmpty());
        // Purging the clients must take their group along: clientGroups has to be back at 0 as
        // well, not just clients.
        QCOMPARE(box.stateLine(),
                 QStringLiteral("wifi clients=0 clientGroups=0 servers=0 endpoints=0 flowGroups=0 flows=0"));
    }

    void unknownCommandFails()
    {
        DeviceModel box(DeviceModel::Ethernet);
        QVERIFY(box.handle(QStringLiteral("reboot"), {}).contains("fail_unknownCommand"));
        // The port list names the type that was given to the constructor, so this also shows that
        // the box still answers after a refused command.
        QVERIFY(box.handle(QStringLiteral("list"), {QStringLiteral("ports")}).contains("<type>'Ethernet'</type>"));
    }
};

QTEST_GUILESS_MAIN(TestEcoConsoleModel)
#include "tst_ecoconsolemodel.moc"
