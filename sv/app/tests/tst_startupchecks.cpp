/*
 * Checks the minimum-system rules against hand-filled records, so the verdicts do not depend on
 * the machine that runs the tests. Each table feeds one predicate or the environment lookup, and a
 * last pair of tests runs the full check and listens for the notices it posts. Those notices are
 * caught at the notify signal of m_gui, which m_router is given as its target, so the router is
 * installed before the first test. One test alone lets the check gather its own facts.
 */
#include "base/notice.h"
#include "startupchecks.h"

#include <QSignalSpy>
#include <QtTest>

class TestStartupChecks : public QObject
{
    Q_OBJECT

    Notifications m_gui;
    // Declared after m_gui because it holds a pointer to it: members are built in this order and
    // destroyed in reverse, so the target outlives the router.
    NoticeRouter m_router{&m_gui};

    // A record that passes both checks. Tests spoil one field of it at a time, so a warning can be
    // traced to that field.
    static SystemFacts qualifying()
    {
        SystemFacts facts;
        facts.versionKnown = true;
        facts.majorVersion = 6;
        facts.frameworkFolderFound = true;
        facts.frameworkFolders = QStringList{"v2.0.50727", "v3.5"};
        return facts;
    }

private slots:
    void initTestCase() { m_router.install(); }

    // The service pack counts for 5.1 alone: 5.1 needs 3 or more, 5.2 passes with 0, and 5.0 fails
    // even with 4.
    void windowsVersion_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("servicePack");
        QTest::addColumn<bool>("passes");
        QTest::newRow("XP SP2") << true << 5 << 1 << 2 << false;
        QTest::newRow("XP SP3") << true << 5 << 1 << 3 << true;
        QTest::newRow("XP SP4") << true << 5 << 1 << 4 << true;
        QTest::newRow("2003") << true << 5 << 2 << 0 << true;
        QTest::newRow("Vista") << true << 6 << 0 << 0 << true;
        QTest::newRow("2000 SP4") << true << 5 << 0 << 4 << false;
        QTest::newRow("NT 4") << true << 4 << 0 << 6 << false;
        // The numbers 6.1 would pass, so this row shows that an unknown version fails whatever the
        // other fields hold.
        QTest::newRow("query failed") << false << 6 << 1 << 0 << false;
    }
    void windowsVersion()
    {
        QFETCH(bool, known);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, servicePack);
        QFETCH(bool, passes);
        SystemFacts facts;
        facts.versionKnown = known;
        facts.majorVersion = major;
        facts.minorVersion = minor;
        facts.servicePackMajor = servicePack;
        QCOMPARE(hasWindowsXpSp3(facts), passes);
    }

    // The value is trimmed and the name matches in any letter case. Without a match the result is
    // C:/Windows.
    void systemRoot_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("folder");
        QTest::newRow("none") << QStringList{"PATH=C:/bin", "TEMP=C:/tmp"} << "C:/Windows";
        QTest::newRow("plain") << QStringList{"PATH=x", "SystemRoot=D:\\WINNT"} << "D:\\WINNT";
        QTest::newRow("letter case") << QStringList{"SYSTEMROOT= E:\\Win "} << "E:\\Win";
        QTest::newRow("first wins") << QStringList{"systemroot=F:\\A", "SystemRoot=G:\\B"} << "F:\\A";
        QTest::newRow("text to the next =") << QStringList{"SystemRoot=H:\\X=Y"} << "H:\\X";
        // A name that merely begins with SystemRoot matches too, so the result is C: and not the
        // default folder.
        QTest::newRow("longer name") << QStringList{"SystemRootDrive=C:"} << "C:";
        QTest::newRow("empty") << QStringList{} << "C:/Windows";
    }
    void systemRoot()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, folder);
        QCOMPARE(systemRootFolder(environment), folder);
    }

    void dotNet_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("passes");
        QTest::newRow("3.5") << true << QStringList{"v3.5"} << true;
        QTest::newRow("4.0") << true << QStringList{"v1.1.4322", "v4.0.30319"} << true;
        // Major and minor are judged as a pair, so 3.0 fails although its major number is that of
        // 3.5. The long last part of 2.0.50727 does not help either.
        QTest::newRow("3.0 and 2.0") << true << QStringList{"v3.0", "v2.0.50727"} << false;
        QTest::newRow("no version folders") << true << QStringList{"Temp", "config"} << false;
        QTest::newRow("empty") << true << QStringList{} << false;
        // The folder list would pass; the flag overrides it.
        QTest::newRow("no Framework folder") << false << QStringList{"v3.5"} << false;
        QTest::newRow("not numbers") << true << QStringList{"vX.Y", "v3.beta"} << false;
    }
    void dotNet()
    {
        QFETCH(bool, found);
        QFETCH(QStringList, folders);
        QFETCH(bool, passes);
        SystemFacts facts;
        facts.frameworkFolderFound = found;
        facts.frameworkFolders = folders;
        QCOMPARE(hasDotNet35(facts), passes);
    }

    void warningsForFailedTests_data()
    {
        QTest::addColumn<bool>("oldWindows");
        QTest::addColumn<bool>("oldFramework");
        QTest::newRow("both pass") << false << false;
        QTest::newRow("old Windows") << true << false;
        QTest::newRow("old framework") << false << true;
        QTest::newRow("both fail") << true << true;
    }
    void warningsForFailedTests()
    {
        QFETCH(bool, oldWindows);
        QFETCH(bool, oldFramework);
        SystemFacts facts = qualifying();
        if (oldWindows)
            facts.majorVersion = 5;
        if (oldFramework)
            facts.frameworkFolders = QStringList{"v3.0"};
        // A spy records what is emitted after its construction, so it has to exist before the
        // check runs.
        QSignalSpy spy(&m_gui, &Notifications::notify);
        checkMinimumSystem(facts);
        // Windows comes before the framework. Comparing whole lists checks the order and the
        // number of notices as well as their text.
        QStringList expected;
        if (oldWindows)
            expected << "HasWinXpSp3|This system does not meet the minimum configuration (Windows XP SP3) "
                        "required for Sitrova to run correctly. Please see http://www.norvane.com for "
                        "more information.";
        if (oldFramework)
            expected << "HasDotNet|This system does not meet the minimum configuration (.NET Framework 3.5) "
                        "required for Sitrova to run correctly. Please see http://www.norvane.com for "
                        "more information.";
        QStringList posted;
        for (const QList<QVariant> &arguments : spy) {
            const Notice notice = arguments.at(0).value<Notice>();
            QCOMPARE(int(notice.types()), 50);
            posted << notice.category() + "|" + notice.message();
        }
        QCOMPARE(posted, expected);
    }

    // Uses the facts of the machine running the test, which therefore has to qualify. The count
    // covers both calls, so a repeated check must stay silent too.
    void thisPlatformQualifies()
    {
        QSignalSpy spy(&m_gui, &Notifications::notify);
        checkMinimumSystem();
        checkMinimumSystem();
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TestStartupChecks)
#include "tst_startupchecks.moc"
