// "sitrova --script FILE" as a process: a script that drives a whole assessment
// against a real agent on loopback and saves it, and the failures that end a run
// with exit code 1.
#include "document/area.h"
#include "document/location.h"
#include "document/measurement.h"
#include "document/project.h"
#include "document/quantity.h"
#include "document/result.h"
#include "document/site.h"
#include "testsupport/agentprocess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

// Starts a copy of the program as a child process with --script and judges the run by its exit
// code and by what it writes to standard output and standard error. Qt Test calls initTestCase()
// first, and the tests depend on the program copy it leaves in the temporary folder. writeScript()
// puts script text into the same folder; run() starts the program and stores exit code and outputs
// in members, which hold until the next run(). The assessment test also opens the saved project in
// its own process to check the file. The termination test handles its own QProcess, since it has
// to send a signal while the script is still waiting.
class TestScriptCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptRunsAnAssessmentAndSavesIt();
    void failuresExitWithOne_data();
    void failuresExitWithOne();
    void standardInputAndExitCode();
    void terminationEndsAWaitingScript();

private:
    // Runs the program copy with the arguments; standard input from `input`.
    bool run(const QStringList &arguments, const QByteArray &input = QByteArray(),
             const QProcessEnvironment &extra = QProcessEnvironment());
    QString writeScript(const QString &name, const QByteArray &text);

    // Holds the program copy, the scripts and the project files; QTemporaryDir deletes the folder
    // with the test object.
    QTemporaryDir m_dir;
    QString m_program;
    // The launcher script creates this file when it is run, so a missing file after a run means no
    // launcher was started.
    QString m_launcherMark;
    // Exit code of the last run(), or -1 if the program crashed.
    int m_exitCode = -1;
    QByteArray m_output;
    QByteArray m_errors;
};

void TestScriptCommandLine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(AgentProcess::isBuilt());
    // A copy of the program with a launcher beside it that only leaves a mark, so a
    // started launcher would show.
    m_program = m_dir.filePath(QStringLiteral("sitrova"));
    const QByteArray built = QByteArray(SV_BIN_DIR) + "/sitrova";
    // A hard link gives the program a path of its own in this folder, while a symbolic link would
    // resolve back to the build folder. Linking fails across file systems, and then the file is
    // copied.
    if (::link(built.constData(), QFile::encodeName(m_program).constData()) != 0)
        QVERIFY(QFile::copy(QString::fromLocal8Bit(built), m_program));
    m_launcherMark = m_dir.filePath(QStringLiteral("launcher-started"));
    QFile launcher(m_dir.filePath(QStringLiteral("sv-agent")));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    // The single quotes keep a mark path with blanks in one piece for the shell.
    launcher.write("#!/bin/sh\ntouch '" + QFile::encodeName(m_launcherMark) + "'\n");
    launcher.close();
    // Without the execute permission the launcher could not run at all, and the missing mark would
    // prove nothing.
    QVERIFY(launcher.setPermissions(launcher.permissions() | QFile::ExeOwner));
}

bool TestScriptCommandLine::run(const QStringList &arguments, const QByteArray &input,
                                const QProcessEnvironment &extra)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display at all: the program has to choose the offscreen platform itself.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Inserted last, so that the caller's values win over inherited ones and can even put back a
    // variable removed above.
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.start(m_program, arguments);
    // On this early return the members still hold the previous run's results, so callers check the
    // return value first.
    if (!process.waitForStarted())
        return false;
    process.write(input);
    // The program sees the end of its input once the written bytes are through. Without this a
    // script read from standard input would have no end.
    process.closeWriteChannel();
    // Three minutes at most; after that the process is killed and the false return reports it.
    const bool finished = process.waitForFinished(180000);
    if (!finished)
        process.kill();
    // exitCode() means something only after a normal exit. A crash becomes -1, which matches none
    // of the codes the tests expect.
    m_exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    m_output = process.readAllStandardOutput();
    m_errors = process.readAllStandardError();
    return finished;
}

QString TestScriptCommandLine::writeScript(const QString &name, const QByteArray &text)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // Truncating lets the data rows write failing.js again and again without leftovers from a
    // longer script.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return path;
}

// A project with one assessment of two cycles, written as the program writes it.
static bool writeFixture(const QString &path)
{
    Project project;
    if (!project.create())
        return false;
    // Relies on create() having given the project a site with an area.
    Area *area = project.sites().first()->areas().first();
    Result *result = area->createResult();
    result->setName(QStringLiteral("Fixture assessment"));
    result->setConfig(project.firstConfig());
    // Cycles count from 1. The first gets the point (5, 8) and the value -50 - 1 = -51, the second
    // (10, 8) and -52; the script prints these values back.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        result->addLocation(new Location(QPointF(5.0 * cycle, 8.0), nullptr));
        Measurement measurement;
        measurement.setCycle(cycle);
        measurement.setMetric(QStringLiteral("Signal Strength"));
        measurement.setPrimaryClient(QStringLiteral("fixture client"));
        measurement.setQuantity(Quantity(-50.0 - cycle, Quantity::RSSI));
        result->addMeasurement(measurement);
        result->measureEnd(cycle);
    }
    return project.save(path);
}

void TestScriptCommandLine::scriptRunsAnAssessmentAndSavesIt()
{
    const QString fixture = m_dir.filePath(QStringLiteral("fixture.svp"));
    QVERIFY(writeFixture(fixture));
    const QString saved = m_dir.filePath(QStringLiteral("saved.svp"));
    AgentProcess agent(m_dir.path(), QStringLiteral("survey-agent"));
    // The port is chosen here and reaches the script through @PORT@, so that the agent and the
    // script's device agree on it.
    const quint16 port = AgentProcess::unusedUdpPort();
    QVERIFY(agent.start(port));

    // The script advances by signals: reserved, a wireless interface seen, started, then one
    // measured per point. Handlers are connected before reserve() sets this going. The measured
    // signal counts from 1 but points from 0, so after "measured 1" measure(1) takes points[1],
    // (30, 20); after "measured 3" the test 3 < 3 fails and finish() is called. The done flag
    // keeps several interface updates from starting the survey twice, and watchInterfaces() is
    // also called directly in case the interfaces already exist. Exit code 2 means the start
    // failed, 3 the save, 0 that all went through.
    QByteArray script = R"JS(#!/usr/bin/env -S sitrova --script
// Reads the fixture, measures three cycles with a new assessment and saves it.
sv.openProject("@FIXTURE@");
var project = sv.project;
if (project.fileName != "@FIXTURE@")
    throw new Error("the fixture was not opened: " + project.fileName);
var area = project.sites[0].areas[0];
print("assessments " + area.results.length);
area.results.forEach(function (result) {
    print("assessment " + result.name + ": " + result.location.length + " cycles");
    result.measurements.forEach(function (m) {
        print("measurement " + m.metric + " cycle " + m.cycle + " value " + m.value);
    });
});

var device = project.createDevice();
device.alias = "script agent";
device.address = "127.0.0.1";
device.service = "@PORT@";
var survey = sv.survey;
var points = [[10, 20], [30, 20], [30, 45]];
function measure(cycle) {
    var location = new Location();
    location.x = points[cycle][0];
    location.y = points[cycle][1];
    survey.measure(location);
}
survey.startFailed.connect(function () { print("start failed"); svApp.exit(2); });
survey.started.connect(function () { print("started"); measure(0); });
survey.measured.connect(function (cycle) {
    print("measured " + cycle);
    if (cycle < points.length)
        measure(cycle);
    else
        survey.finish();
});
survey.finished.connect(function () {
    survey.result.name = "Scripted assessment";
    if (!sv.saveProject("@SAVED@")) {
        print("not saved");
        svApp.exit(3);
        return;
    }
    print("saved");
    svApp.exit(0);
});
// The agent can survey once one of its interfaces has reported itself as WiFi. Its
// live device and interfaces are worker-thread objects: the calls below run there.
function whenSurveyReady(live, then) {
    var done = false;
    function check() {
        if (!done && live.clients.some(function (c) { return c.type == AmbClient.Wireless; })) {
            done = true;
            then();
        }
    }
    // The interfaces exist once a status has come back after the reservation.
    function watchInterfaces() {
        var clients = live.clients;
        if (clients.length == 0)
            return;
        live["updated(AmbStatus)"].disconnect(watchInterfaces);
        clients.forEach(function (c) { c["updated(AmbClient)"].connect(check); });
        check();
    }
    live["updated(AmbStatus)"].connect(watchInterfaces);
    watchInterfaces();
}
device.reserved.connect(function () {
    print("reserved");
    whenSurveyReady(device.liveDevice, function () { survey.start(); });
});
device.reserve();
)JS";
    // Each replace() changes every occurrence, and @FIXTURE@ stands in the script twice. The paths
    // land inside JavaScript string literals, so they must not contain double quotes or
    // backslashes.
    script.replace("@FIXTURE@", fixture.toUtf8()).replace("@SAVED@", saved.toUtf8()).replace("@PORT@", QByteArray::number(port));
    QProcessEnvironment env;
    env.insert(QStringLiteral("SV_MOCK"), QStringLiteral("1"));
    QVERIFY(run({QStringLiteral("--script"), writeScript(QStringLiteral("assess.js"), script)}, QByteArray(), env));
    // Not QCOMPARE, so that a failure shows what the script printed and the program's errors, not
    // just a number.
    QVERIFY2(m_exitCode == 0, m_output + "\n" + m_errors);
    const QList<QByteArray> lines = m_output.trimmed().split('\n');
    // These lines come from the script's first pass over the fixture, before the device is
    // reserved, so their order is fixed.
    QCOMPARE(lines.mid(0, 4), (QList<QByteArray>{"assessments 1", "assessment Fixture assessment: 2 cycles",
                                                 "measurement Signal Strength cycle 1 value -51",
                                                 "measurement Signal Strength cycle 2 value -52"}));
    // Takes all remaining lines, so an extra one, such as a second "started", fails the test as
    // well.
    QCOMPARE(lines.mid(4), (QList<QByteArray>{"reserved", "started", "measured 1", "measured 2", "measured 3",
                                              "saved"}));
    QVERIFY(!QFile::exists(m_launcherMark));

    // The saved file holds the fixture's assessment and the new one with its cycles.
    Project reread;
    QVERIFY2(reread.open(saved), qPrintable(reread.errorString()));
    const ResultList results = reread.sites().first()->areas().first()->results();
    // The new assessment has to be added to the fixture's, not replace it, and it comes second.
    QCOMPARE(results.size(), 2);
    QCOMPARE(results.at(0)->name(), QStringLiteral("Fixture assessment"));
    Result *scripted = results.at(1);
    QCOMPARE(scripted->name(), QStringLiteral("Scripted assessment"));
    QCOMPARE(scripted->cycleCount(), 3);
    QCOMPARE(scripted->locations().size(), 3);
    // Index 2 is the third cycle, measured at points[2].
    QCOMPARE(scripted->locations().at(2)->point(), QPointF(30, 45));
    // A cycle may hold several measurements; the set folds them together. The comparison then
    // demands at least one for each of the three cycles and none with another cycle number.
    QSet<int> cycles;
    for (Measurement *measurement : scripted->measurements())
        cycles << measurement->cycle();
    QCOMPARE(cycles, (QSet<int>{1, 2, 3}));
}

void TestScriptCommandLine::failuresExitWithOne_data()
{
    // In "expected", %1 stands for the script's path. The lines have to follow one another in the
    // error output exactly as listed.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("syntax error") << QByteArray("var ok = 1;\nvar = ;\n")
                                  << QStringList{"SyntaxError: Parse error", "Backtrace:"};
    QTest::newRow("uncaught exception")
        << QByteArray("function fail() { throw new Error('no agent'); }\nfail();\n")
        << QStringList{"Error: no agent", "Backtrace:", "   fail() at %1:1", "   <global>() at %1:2"};
    // A handler's exception later on ends the run the same way.
    QTest::newRow("exception in a handler")
        << QByteArray("sv.projectChanged.connect(function () { throw new Error('late'); });\nsv.createProject();\n")
        << QStringList{"Error: late", "Backtrace:"};
    // ... and the script neither goes on nor asks its way out of the failure.
    QTest::newRow("exception in a handler, then an exit with 0")
        << QByteArray("sv.projectChanged.connect(function () { throw new Error('late'); });\nsv.createProject();\n"
                      "print('went on');\nsvApp.exit(0);\n")
        << QStringList{"Error: late", "Backtrace:"};
    // Property assignments the program does not take are script errors too, never a crash.
    QTest::newRow("a read-only property assigned twice")
        << QByteArray("sv.defaults = null;\nsv.defaults = -1;\n")
        << QStringList{"TypeError: sv.defaults is read-only", "Backtrace:", "   <global>() at %1:1"};
    // -1 lies just below the lowest role. The assignment is on the script's second line, hence
    // %1:2.
    QTest::newRow("an enumeration value out of range")
        << QByteArray("var agent = sv.project.devices[0];\nagent.role = -1;\n")
        << QStringList{"RangeError: DeviceBridge.role: -1 is no Role (Survey = 0, Stationary = 1, Ecosystem = 2)",
                       "Backtrace:", "   <global>() at %1:2"};
    // With an empty script the test writes no file and passes a path that does not exist. No code
    // runs, so no backtrace is expected.
    QTest::newRow("unreadable file") << QByteArray() << QStringList{"ERROR: unable to open file %1"};
    // Without a window the notices that explain a refusal go to the error output.
    QTest::newRow("assessment refused")
        << QByteArray("sv.survey.startFailed.connect(function () { throw new Error('not started'); });\n"
                      "sv.survey.start();\n")
        << QStringList{"Error: Failed to start assessment -- no Mobile Agents are connected.", "Error: not started",
                       "Backtrace:"};
}

void TestScriptCommandLine::failuresExitWithOne()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, expected);
    // Stays in use only for the row without a script; the others replace it below.
    QString path = m_dir.filePath(QStringLiteral("no-such-script.js"));
    if (!script.isEmpty())
        path = writeScript(QStringLiteral("failing.js"), script);
    QVERIFY(run({QStringLiteral("--script"), path}));
    QCOMPARE(m_exitCode, 1);
    // Only one row has a script that prints this, but the check does no harm to the others.
    QVERIFY2(!m_output.contains("went on"), m_output);
    const QStringList errors = QString::fromLocal8Bit(m_errors).split(QLatin1Char('\n'));
    // Lines without %1 are left alone, because arg() warns when it finds no place marker. "
    // fail() at %1:1" becomes the same line with the path of failing.js before ":1".
    for (QString &line : expected)
        line = line.contains(QLatin1String("%1")) ? line.arg(path) : line;
    // The message stands at the end of the error output, whatever the program traced before.
    int at = errors.indexOf(expected.first());
    // indexOf() looks for a whole equal line and gives -1 if there is none; the full error output
    // is then shown.
    QVERIFY2(at >= 0, m_errors);
    // Looks at as many lines as expected and ignores later ones. If the output ends too early,
    // mid() returns a shorter list and the comparison fails.
    QCOMPARE(errors.mid(at, expected.size()), expected);
    QVERIFY(!QFile::exists(m_launcherMark));
}

void TestScriptCommandLine::standardInputAndExitCode()
{
    // The code 7 is neither the 0 of success nor the 1 of a failed run, so it can only have come
    // from the script's svApp.exit().
    QVERIFY(run({QStringLiteral("--script"), QStringLiteral("-")},
                "print('from standard input');\nsvApp.exit(7);\n"));
    QCOMPARE(m_exitCode, 7);
    // Compares the whole output, so the program may not add a line of its own.
    QCOMPARE(m_output, QByteArray("from standard input\n"));

    // The option without its value has to be refused with a message.
    QVERIFY(run({QStringLiteral("--script")}));
    QCOMPARE(m_exitCode, 1);
    QVERIFY(m_errors.contains("--script needs a file name (- for standard input)"));
}

void TestScriptCommandLine::terminationEndsAWaitingScript()
{
    // Does not use run(), which returns only after the program has ended. The script does not call
    // svApp.exit(), so the program stays in its event loop.
    QProcess process;
    process.start(m_program, {QStringLiteral("--script"),
                              writeScript(QStringLiteral("waiting.js"), "print('waiting for a signal');\n")});
    QVERIFY(process.waitForStarted());
    // Waits for the script's line before signalling, so the signal cannot arrive while the program
    // is still starting.
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine() || process.waitForReadyRead(100), 60000);
    QCOMPARE(process.readLine(), QByteArray("waiting for a signal\n"));
    process.terminate();
    QVERIFY(process.waitForFinished(60000));
    // A process killed by an unhandled SIGTERM would count as CrashExit; a normal exit shows that
    // the program handled the signal and ended itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The shell's convention for a run ended by a signal: SIGTERM is 15 on Linux, which gives 143.
    QCOMPARE(process.exitCode(), 128 + SIGTERM);
}

// The test process needs no display of its own, as the program runs in a child process.
QTEST_GUILESS_MAIN(TestScriptCommandLine)
#include "tst_scriptcommandline.moc"
