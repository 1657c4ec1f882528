// What a script sets beyond what a project file may hold: either the set is
// refused, or saving refuses with the cause named and leaves the file as it was
// (the autosave copy too); whatever saving accepts opens again.
#include "script.h"
#include "scriptrun.h"

#include "app/model.h"
#include "base/notice.h"
#include "document/project.h"

#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

// Each row of the data function makes a fresh project, saves it once, lets a script change it,
// then saves and autosaves it again. The outcome is judged by three things: the exception the
// script left, the error notices the model sent, and the files on disk. The model and the folder
// last for the whole run, while the project, the script and the error list are renewed for each
// row.
class TestScriptSaveLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void whatIsSavedOpensAgain_data();
    void whatIsSavedOpensAgain();

private:
    // Runs the program; the exception's text, or an empty text when it ran through.
    QString run(const QString &program);

    // Shared by the rows, so files written by one row are still there for the next.
    QTemporaryDir m_dir;
    SvModel *m_model = nullptr;
    Script *m_script = nullptr;
    // Messages of the error notices sent since init(); a refused save must leave exactly one.
    QStringList m_errors;
};

void TestScriptSaveLimits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_model = new SvModel;
    // Notices without the Error flag are passed over. The test runs no event loop between saving
    // and reading m_errors, so it relies on a notice being delivered while the save is still
    // running.
    connect(m_model->notifications(), &Notifications::notify, this, [this](const Notice &notice) {
        if (notice.types() & Notice::Error)
            m_errors << notice.message();
    });
}

void TestScriptSaveLimits::cleanupTestCase()
{
    delete m_model;
}

void TestScriptSaveLimits::init()
{
    // The list is cleared last, so an error raised while the project or the script is set up does
    // not count against the row.
    m_model->createProject();
    m_script = new Script;
    m_errors.clear();
}

void TestScriptSaveLimits::cleanup()
{
    delete m_script;
    m_script = nullptr;
}

QString TestScriptSaveLimits::run(const QString &program)
{
    // Programs run on the same engine share their globals, which is how a row's script can use
    // what an earlier program declared.
    return exceptionOf(m_script->engine(), program);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
static QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestScriptSaveLimits::whatIsSavedOpensAgain_data()
{
    // Runs after the test function has declared project, area, config, agent, text() and
    // childOf(), so a row may use these names freely.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("thrown");  // the start of the exception of a refused set; empty: none
    QTest::addColumn<QString>("refusal"); // the start of the cause saving names; empty: saved

    // The two halves enclose the quoted address, which the message repeats exactly as the script
    // set it.
    const QString mobile = QStringLiteral("device \"Mobile Agent\" has the address ");
    const QString neither = QStringLiteral(", which is neither a host name nor an IPv4 address");
    QTest::newRow("address in shorthand") << "agent.address = '127.1'" << QString() << mobile + "\"127.1\"" + neither;
    // The doubled backslash leaves the escape to the script engine, which makes the line break;
    // the expected text holds a real line break.
    QTest::newRow("address with a line break") << "agent.address = 'a\\n:80'" << QString()
                                               << mobile + "\"a\n:80\"" + neither;
    QTest::newRow("address with a port") << "agent.address = 'lab:80'" << QString() << mobile + "\"lab:80\"" + neither;
    QTest::newRow("address of a host name") << "agent.address = 'lab-agent.local'" << QString() << QString();
    QTest::newRow("device name of 65 characters")
        << "agent.alias = text(65)" << QString() << "device name of 65 characters is longer than 64";
    QTest::newRow("device name of 64 characters") << "agent.alias = text(64)" << QString() << QString();
    // The fresh project already holds one mobile agent, so 10 more make 11; the next row adds 9
    // and stays at 10.
    QTest::newRow("an 11th mobile agent") << "for (var i = 0; i < 10; ++i) project.createDevice();" << QString()
                                          << "more than 10 Mobile Clients, the most a project holds";
    QTest::newRow("10 mobile agents") << "for (var i = 0; i < 9; ++i) project.createDevice();" << QString()
                                      << QString();
    // A created device counts as a mobile agent until its role changes. Changing it at once keeps
    // that count at 2 or less, so the limit on servers is the one that refuses.
    QTest::newRow("a 5th stationary server")
        << "for (var i = 0; i < 4; ++i) project.createDevice().role = 'Stationary';" << QString()
        << "more than 4 Stationary Servers, the most a project holds";
    QTest::newRow("a 5th test device") << "for (var i = 0; i < 5; ++i) project.createDevice().role = 'Ecosystem';"
                                       << QString() << "more than 4 Stationary Clients, the most a project holds";
    QTest::newRow("drawing name of 100000 characters")
        << "area.drawingName = text(100000)" << QString()
        << "drawing name of 100000 characters is longer than 256";
    QTest::newRow("drawing name of 256 characters") << "area.drawingName = text(256)" << QString() << QString();
    QTest::newRow("unit name of 257 characters")
        << "area.unitName = text(257)" << QString() << "unit name of 257 characters is longer than 256";
    QTest::newRow("assessment name of 257 characters")
        << "area.createResult().name = text(257)" << QString()
        << "assessment name of 257 characters is longer than 256";
    // Adding the measurement is accepted; only saving compares its cycle with the assessment's
    // contents. Cycle 5 is more than both the 0 locations and the 1 measurement.
    QTest::newRow("a measurement of a cycle beyond the assessment")
        << "var result = area.createResult(); result.name = 'far';"
           "var m = new Measurement(); m.cycle = 5; m.metric = 'Signal Strength'; result.addMeasurement(m);"
        << QString() << "assessment \"far\" has a measurement of cycle 5, beyond its 0 locations and 1 measurements";
    QTest::newRow("a measurement of its first cycle")
        << "var result = area.createResult(); var l = new Location(); l.x = 1; l.y = 2; result.addLocation(l);"
           "var m = new Measurement(); m.cycle = 1; m.metric = 'Signal Strength'; result.addMeasurement(m);"
           "result.measureEnd(1);"
        << QString() << QString();
    // The only row whose set is refused: 1e10 does not fit a 32-bit integer. The measurement is
    // never added to an assessment, so the project must still save.
    QTest::newRow("a cycle beyond a whole number")
        << "var m = new Measurement(); m.cycle = 1e10;" << "RangeError: Measurement.cycle: 10000000000 is not a whole"
        << QString();
    QTest::newRow("access point SSID of 257 characters")
        << "var ap = new AccessPoint(); ap.bssid = '00:11:22:33:44:55'; ap.ssid = text(257);"
           "area.createResult().addAccessPoint(ap);"
        << QString() << "access point SSID of 257 characters is longer than 256";
    QTest::newRow("tested by of 257 characters")
        << "config.testedBy = text(257)" << QString() << "tested by of 257 characters is longer than 256";
    QTest::newRow("site location of 257 characters")
        << "config.siteLocation = text(257)" << QString() << "site location of 257 characters is longer than 256";
    QTest::newRow("test description of 65537 characters")
        << "config.testDescription = text(65537)" << QString()
        << "test description of 65537 characters is longer than 65536";
    // An assessment carries its own configuration beside those in project.configs, and saving must
    // check its texts as well.
    QTest::newRow("an assessment's own configuration")
        << "area.createResult().config.testedBy = text(300)" << QString()
        << "tested by of 300 characters is longer than 256";
    // The value is set as text, so the set goes through and the range is applied on saving. DSCP
    // is a six-bit field, hence 63 passes and 64 does not.
    QTest::newRow("traffic SLA DSCP 64") << "childOf(config, 'TrafficSla').dscp = '64'" << QString()
                                         << "traffic SLA dscp \"64\" is not a number from 0 to 63";
    QTest::newRow("traffic SLA DSCP 63") << "childOf(config, 'TrafficSla').dscp = '63'" << QString() << QString();
    QTest::newRow("traffic SLA host type of 257 characters")
        << "childOf(config, 'TrafficSla').hostType = text(257)" << QString()
        << "traffic SLA hostType of 257 characters is longer than 256";
    QTest::newRow("signal SLA RF signal 5") << "childOf(config, 'SignalSla').targetRfSignal = '5'" << QString()
                                            << "signal SLA targetRfSignal \"5\" is not a number from -100 to 0";
    QTest::newRow("ecosystem client count 65") << "childOf(config, 'EcosystemDetail').targetClient = '65'"
                                               << QString()
                                               << "ecosystem targetClient \"65\" is not a number from 0 to 64";
    // This limit counts bytes, not characters; each 'x' is one byte in UTF-8, so 33 of them are
    // one too many.
    QTest::newRow("network SSID of 33 bytes") << "childOf(config, 'Network').ssid = text(33)" << QString()
                                              << "network SSID \"" + QString(33, 'x') + "\" is longer than 32 bytes";
    QTest::newRow("network name of 257 characters") << "childOf(config, 'Network').name = text(257)" << QString()
                                                    << "network name of 257 characters is longer than 256";
    // Texts no reader limits one by one still must be XML, and each tag shorter
    // than the reader's longest token.
    QTest::newRow("a control character") << "agent.profile = 'a\\u0001b'" << QString()
                                         << "a text holds a character that a project file cannot hold";
    // U+D800 needs a low surrogate after it; alone it is no character that XML allows.
    QTest::newRow("half of a surrogate pair") << "project.sites[0].objectName = '\\uD800'" << QString()
                                              << "a text holds a character that a project file cannot hold";
    // 128 * 1024 * 1024 is 134217728, so the text alone fills the longest token and the markup
    // around it goes beyond.
    QTest::newRow("a tag beyond the longest token")
        << "agent.profile = text(128 * 1024 * 1024)" << QString() << "a token of more than 134217728 bytes";
}

void TestScriptSaveLimits::whatIsSavedOpensAgain()
{
    QFETCH(QString, script);
    QFETCH(QString, thrown);
    QFETCH(QString, refusal);

    const QString file = m_dir.filePath(QStringLiteral("project.svProject"));
    const QString copy = m_dir.filePath(QStringLiteral("autosave.svProject"));
    // An accepted row leaves its autosave copy behind, which would fail the check that a refused
    // row writes none.
    QFile::remove(copy);
    // Gives the project its path, which the script's sv.saveProject() relies on as it passes none,
    // and gives a refused save a file to leave unchanged.
    QVERIFY(m_model->saveProject(file));
    const QByteArray before = contentOf(file);
    // text() doubles its string until it is long enough, then cuts it: text(65) grows to 128 and
    // keeps 65. childOf() includes the bracket in its match, so a class whose name merely begins
    // with className is not taken. If no child matches it returns undefined, and setting a
    // property on that throws, which fails the row.
    QCOMPARE(run(QStringLiteral("var project = sv.project, area = project.sites[0].areas[0];"
                                "var config = project.configs[0], agent = project.devices[0];"
                                "function text(n) {"
                                "    var s = 'x';"
                                "    while (s.length < n) s += s;"
                                "    return s.substring(0, n);"
                                "}"
                                "function childOf(parent, className) {"
                                "    var all = parent.findChildren();"
                                "    for (var i = 0; i < all.length; ++i)"
                                "        if (String(all[i]).indexOf(className + '(') == 0) return all[i];"
                                "}")),
             QString());

    const QString exception = run(script);
    // An empty thrown needs its own case, because every string starts with the empty string and
    // any exception would pass.
    QVERIFY2(thrown.isEmpty() ? exception.isEmpty() : exception.startsWith(thrown), qPrintable(exception));
    const bool saved = m_script->engine()->evaluate(QStringLiteral("sv.saveProject()")).toBool();
    // Done before the branch, so refused and accepted rows both cover autosaving.
    m_model->autosave(copy);
    if (!refusal.isEmpty()) {
        QVERIFY(!saved);
        // Two saves were attempted but one error is expected, so the refused autosave must not
        // report a second.
        QCOMPARE(m_errors.size(), 1);
        // Passing both values in one arg() call keeps a percent sign in the path from being taken
        // as a place marker.
        const QString said = QStringLiteral("Project was not saved (%1): %2").arg(file, refusal);
        QVERIFY2(m_errors.first().startsWith(said), qPrintable(m_errors.first().left(300)));
        QVERIFY(contentOf(file) == before);
        QVERIFY(!QFile::exists(copy));
        return;
    }
    QVERIFY(saved);
    QVERIFY(m_errors.isEmpty());
    // The autosave copy must open as well as the project file, each in a new Project so that
    // nothing carries over.
    for (const QString &path : {file, copy}) {
        Project reread;
        QVERIFY2(reread.open(path), qPrintable(reread.errorString()));
    }
}

QTEST_MAIN(TestScriptSaveLimits)
#include "tst_scriptsavelimits.moc"
