/*
 * Checks, without a window or an agent process, how launcher arguments become options, how those
 * options are laid over stored settings, and which messages the system check gives. Each area but
 * the last is table driven: a _data function supplies rows and its partner runs the code once per
 * row. The option tests look at the "has" flags as well as the values, because an option that was
 * given empty is not the same as one left out. The override test writes the settings file first
 * and creates its Runner afterwards.
 */
#include "agentrunner.h"
#include "launcheroptions.h"
#include "systemcheck.h"

#include <QSettings>
#include <QtTest>

using svagent::LauncherOptions;

// The launcher's command line and its minimum-system check.
class TestLauncherOptions : public QObject
{
    Q_OBJECT

    // The given options as "name=value" words, in a fixed order.
    static QStringList given(const LauncherOptions &options)
    {
        // The order is that of the code below and not of the command line, so "--start -a 19001"
        // gives "port=19001", "start". A word appears when its flag is set, even with an empty
        // value: "description=" means given but empty, no word means not given.
        QStringList words;
        if (options.hasDescription)
            words << "description=" + options.description;
        if (options.hasPort)
            words << "port=" + options.port;
        if (options.hasRepoServerAddr)
            words << "server=" + options.repoServerAddr;
        if (options.hasRepoServerPort)
            words << "serverPort=" + options.repoServerPort;
        if (options.start)
            words << "start";
        return words;
    }

private slots:
    void parsing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("main program's")
            << QStringList{"--port", "18100", "-z", "10.0.0.7:18200", "--start"}
            << QStringList{"port=18100", "server=10.0.0.7", "serverPort=18200", "start"};
        QTest::newRow("short names") << QStringList{"-n", "bench pc", "-a", "19001"}
                                     << QStringList{"description=bench pc", "port=19001"};
        // Different spellings of one option share a field, so "--port 2" replaces the 1 set by
        // "-p".
        QTest::newRow("later wins") << QStringList{"-d", "first", "-p", "1", "--description", "second", "--port", "2"}
                                    << QStringList{"description=second", "port=2"};
        // Without a colon the server port counts as not given, which lets a stored port survive.
        QTest::newRow("server without port") << QStringList{"-z", "repo.lab"} << QStringList{"server=repo.lab"};
        // The brackets mark the end of the address, so the colons inside it are not taken for the
        // port separator, and they are dropped from the result.
        QTest::newRow("IPv6 server") << QStringList{"-z", "[fd00::7]:18300"}
                                     << QStringList{"server=fd00::7", "serverPort=18300"};
        // Without a host the port is dropped too, and parsing goes on with the next argument.
        QTest::newRow("server without host") << QStringList{"-z", ":18200", "--start"} << QStringList{"start"};
        QTest::newRow("empty values") << QStringList{"--description", "", "--port", ""}
                                      << QStringList{"description=", "port="};
        // An option that lacks its value is ignored, while those before it stay in force.
        QTest::newRow("value missing at the end") << QStringList{"--start", "-a", "19001", "-z"}
                                                  << QStringList{"port=19001", "start"};
        QTest::newRow("description missing at the end") << QStringList{"-p", "19001", "--description"}
                                                        << QStringList{"port=19001"};
        // An unknown option does not swallow the argument after it: "--start" still counts behind
        // "--verbose".
        QTest::newRow("unknown ignored") << QStringList{"-x", "--verbose", "--start", "project.svProject"}
                                         << QStringList{"start"};
    }
    void parsing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        // A command line begins with the program's own path, which the rows leave out.
        arguments.prepend("/opt/sitrova/sv-agent");
        QCOMPARE(given(svagent::parseLauncherOptions(arguments)), expected);
    }

    void optionsOverrideTheStoredSettings_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected"); // description, port, server, server port
        QTest::newRow("none") << QStringList{} << QStringList{"stored pc", "19500", "repo.lab", "18500"};
        QTest::newRow("main program's") << QStringList{"--port", "18100", "-z", "10.0.0.7:18200", "--start"}
                                        << QStringList{"stored pc", "18100", "10.0.0.7", "18200"};
        // Address and port are overridden one by one, so the new address ends up with the stored
        // port 18500.
        QTest::newRow("server without port") << QStringList{"-z", "10.0.0.7"}
                                             << QStringList{"stored pc", "19500", "10.0.0.7", "18500"};
        // The two empty values are treated differently: an empty port keeps the stored 19500, an
        // empty description replaces "stored pc".
        QTest::newRow("empty port, empty description") << QStringList{"--port", "", "--description", ""}
                                                       << QStringList{"", "19500", "repo.lab", "18500"};
    }
    void optionsOverrideTheStoredSettings()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        {
            // The block ends the life of this object, and its destructor writes pending changes
            // out before the runner is created.
            QSettings stored(QSettings::IniFormat, QSettings::UserScope, "Norvane", "sv-agent");
            stored.setValue("Runner/description", "stored pc");
            stored.setValue("Runner/port", "19500");
            stored.setValue("Runner/repoServerAddr", "repo.lab");
            stored.setValue("Runner/repoServerPort", "18500");
        }
        svagent::Runner runner;
        arguments.prepend("sv-agent");
        svagent::applyLauncherOptions(svagent::parseLauncherOptions(arguments), runner);
        QCOMPARE((QStringList{runner.description(), runner.port(), runner.repoServerAddr(), runner.repoServerPort()}),
                 expected);
    }

    void minimumSystem_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("servicePack");
        QTest::addColumn<QStringList>("frameworks"); // "none": no framework folder
        QTest::addColumn<QStringList>("failed");
        const QStringList ok{"v2.0.50727", "v3.5"};
        QTest::newRow("XP SP2") << 5 << 1 << 2 << ok << QStringList{"Windows XP SP3"};
        QTest::newRow("XP SP3") << 5 << 1 << 3 << ok << QStringList{};
        // Version 5.2 passes without a service pack, so the service pack 3 rule is for 5.1 alone.
        QTest::newRow("Server 2003") << 5 << 2 << 0 << ok << QStringList{};
        // Version 5.0 fails although its service pack 4 is above 3: the version is decided before
        // the service pack.
        QTest::newRow("2000") << 5 << 0 << 4 << ok << QStringList{"Windows XP SP3"};
        // A higher major version is enough, with minor version and service pack both 0.
        QTest::newRow("Vista") << 6 << 0 << 0 << ok << QStringList{};
        QTest::newRow("v3.0 only") << 6 << 1 << 0 << QStringList{"v2.0.50727", "v3.0"}
                                   << QStringList{".NET Framework 3.5"};
        // A newer framework passes by itself, with no v3.5 folder beside it.
        QTest::newRow("v4.0") << 6 << 1 << 0 << QStringList{"v4.0.30319"} << QStringList{};
        QTest::newRow("no framework folder") << 6 << 1 << 0 << QStringList{"none"}
                                             << QStringList{".NET Framework 3.5"};
        // Both messages are expected, the system's before the framework's, as the lists are
        // compared in order.
        QTest::newRow("both fail") << 5 << 1 << 1 << QStringList{"v1.1.4322"}
                                   << QStringList{"Windows XP SP3", ".NET Framework 3.5"};
    }
    void minimumSystem()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, servicePack);
        QFETCH(QStringList, frameworks);
        QFETCH(QStringList, failed);
        svagent::SystemFacts facts;
        facts.majorVersion = major;
        facts.minorVersion = minor;
        facts.servicePackMajor = servicePack;
        // The word "none" stands for a missing folder and must not reach the facts as a folder
        // name, so the list is left empty then.
        facts.frameworkFolderFound = frameworks != QStringList{"none"};
        facts.frameworkFolders = facts.frameworkFolderFound ? frameworks : QStringList();
        QStringList expected;
        // Rows name just the requirement; the full message is built around it, one for each
        // failure.
        for (const QString &requirement : failed)
            expected << "This system does not meet the minimum configuration (" + requirement
                            + ") required for Sitrova to run correctly. Please see https://www.norvane.com/sitrova "
                              "for the system requirements.";
        QCOMPARE(svagent::minimumSystemMessages(facts), expected);
    }

    void thisSystemQualifies()
    {
        // Uses the facts of the machine that runs the test; an empty list means that it meets the
        // requirements.
        QCOMPARE(svagent::minimumSystemMessages(svagent::platformSystemFacts()), QStringList());
    }
};

QTEST_MAIN(TestLauncherOptions)
#include "tst_launcheroptions.moc"
