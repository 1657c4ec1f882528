// The script console on the offscreen platform: lines typed into its input line,
// programs collected over several lines, results, errors, print output, history and
// the console commands.
#include "script.h"
#include "windowlistener.h"

#include "app/model.h"

#include <QCompleter>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// Every test runs against a fresh Script and console made by init(), while one model serves the
// whole run. Lines go in through enter(). An evaluation is answered later through the event loop,
// so settle() has to follow each line that completes a program before the next line is typed or
// the result is read.
class TestWindowListener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowIsBuilt();
    void programOverSeveralLinesIsEvaluatedWhenComplete();
    void emptyLineKeepsAnIncompleteProgram();
    void commandWhileContinuingIsProgramText();
    void syntaxErrorIsShownAndForgotten();
    void resultsAndErrorsInTheTranscript_data();
    void resultsAndErrorsInTheTranscript();
    void printWritesToTheOutputPane();
    void historyHoldsEveryLineNewestFirst();
    void commands_data();
    void commands();
    void debugCommandsKeepPrint();
    void listFiltersAndChangesDirectory();
    void loadEvaluatesAFile();
    void showingAgainReusesTheWindow();

private:
    // Types a line and presses Return.
    void enter(const QString &line);
    // The transcript's lines.
    QStringList transcript() const;
    // Waits until the evaluation has come back.
    bool settle();

    // Created once for the run, so whatever a script changes in it stays visible to later tests.
    SvModel *m_model = nullptr;
    // Owned by the test, made in init() and deleted in cleanup(); the console goes with it.
    Script *m_script = nullptr;
    // Turns null by itself when the console is destroyed, which is what cleanup() checks.
    QPointer<WindowListener> m_console;
    // Shared by the tests that need files, so each uses a name of its own in it.
    QTemporaryDir m_dir;
    // The .cd command changes the current folder of the whole process, so cleanup() returns here
    // after each test.
    QString m_startFolder;
};

void TestWindowListener::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_startFolder = QDir::currentPath();
    m_model = new SvModel;
    m_model->createProject();
}

void TestWindowListener::cleanupTestCase()
{
    delete m_model;
}

void TestWindowListener::init()
{
    m_script = new Script;
    m_script->showWindowListener();
    m_console = m_script->windowListener();
    QVERIFY(m_console);
    QVERIFY(QTest::qWaitForWindowExposed(m_console->window()));
}

void TestWindowListener::cleanup()
{
    delete m_script;
    QVERIFY(!m_console); // deleted with its Script
    QDir::setCurrent(m_startFolder);
}

// Input is disabled while an evaluation runs, so calling this without settle() first fails the
// check. A failed QVERIFY leaves only this function; the calling test carries on.
void TestWindowListener::enter(const QString &line)
{
    QLineEdit *input = m_console->inputLine();
    QVERIFY(input->isEnabled());
    input->setText(line);
    // The key event is delivered before keyClick() returns, so prompt, echo and emitted signals
    // can be checked straight after enter().
    QTest::keyClick(input, Qt::Key_Return);
}

QStringList TestWindowListener::transcript() const
{
    // An empty transcript gives a list with one empty string, not an empty list.
    return m_console->transcript()->toPlainText().split(QLatin1Char('\n'));
}

bool TestWindowListener::settle()
{
    // The enabled input line is the sign that the answer has arrived. Returns at once when nothing
    // is being evaluated, and false after five seconds.
    return QTest::qWaitFor([this] { return m_console->inputLine()->isEnabled(); }, 5000);
}

void TestWindowListener::windowIsBuilt()
{
    QMainWindow *window = m_console->window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Sitrova Script Console"));
    QCOMPARE(window->size(), QSize(535, 600));
    QCOMPARE(m_console->prompt()->text(), QStringLiteral(">>>"));
    auto *dock = window->findChild<QDockWidget *>();
    QVERIFY(dock);
    QCOMPARE(dock->windowTitle(), QStringLiteral("Output"));
    // Movable alone: the user can neither close nor float the output pane.
    QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable);
    QCOMPARE(window->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    QVERIFY(m_console->transcript()->isReadOnly());
    QVERIFY(m_console->output()->isReadOnly());
    QVERIFY(m_console->inputLine()->completer());
    // Unfiltered, so the popup offers the whole history whatever has been typed so far.
    QCOMPARE(m_console->inputLine()->completer()->completionMode(), QCompleter::UnfilteredPopupCompletion);
    QVERIFY(!m_console->inputLine()->completer()->wrapAround());
}

void TestWindowListener::programOverSeveralLinesIsEvaluatedWhenComplete()
{
    // A spy counts only from its construction, so it has to exist before the line that may trigger
    // the evaluation.
    QSignalSpy evaluations(m_console, &WindowListener::l_evaluate);
    enter(QStringLiteral("function sum(a, b) {"));
    QCOMPARE(m_console->prompt()->text(), QStringLiteral("..."));
    QCOMPARE(evaluations.count(), 0);
    enter(QStringLiteral("  return a + b;"));
    QCOMPARE(m_console->prompt()->text(), QStringLiteral("..."));
    enter(QStringLiteral("}"));
    QCOMPARE(evaluations.count(), 1);
    // Every typed line is joined with a newline of its own, the last one included.
    QCOMPARE(evaluations.first().at(0).toString(), QStringLiteral("function sum(a, b) {\n  return a + b;\n}\n"));
    // The second argument names the program in backtraces and the third is the number of its first
    // line.
    QCOMPARE(evaluations.first().at(1).toString(), QStringLiteral("listener"));
    QCOMPARE(evaluations.first().at(2).toInt(), 1);
    QCOMPARE(m_console->prompt()->text(), QStringLiteral(">>>"));
    // The collected text is dropped as soon as it is handed over, not when the result arrives.
    QVERIFY(m_console->pendingProgram().isEmpty());
    // Disabled until the queued evaluation answers.
    QVERIFY(!m_console->inputLine()->isEnabled());
    QVERIFY(settle());

    // Calling sum() here shows that programs share one global scope from one evaluation to the
    // next.
    enter(QStringLiteral("sum(40, 2)"));
    QVERIFY(settle());
    // The declaration adds no result line, so the only text besides the echoes is 42.
    QCOMPARE(transcript(), (QStringList{">>> function sum(a, b) {", "...   return a + b;", "... }", ">>> sum(40, 2)", "42"}));
}

void TestWindowListener::emptyLineKeepsAnIncompleteProgram()
{
    QSignalSpy evaluations(m_console, &WindowListener::l_evaluate);
    enter(QStringLiteral("var total = 1 +"));
    enter(QString());
    QCOMPARE(m_console->prompt()->text(), QStringLiteral("..."));
    // The two newlines are the one ending "1 +" and the one of the empty line itself.
    QCOMPARE(m_console->pendingProgram(), QStringLiteral("var total = 1 +\n\n"));
    enter(QStringLiteral("2"));
    QCOMPARE(evaluations.count(), 1);
    QCOMPARE(evaluations.first().at(0).toString(), QStringLiteral("var total = 1 +\n\n2\n"));
    QVERIFY(settle());
    enter(QStringLiteral("total"));
    QVERIFY(settle());
    // The program read as 1 + 2 across the empty line, hence 3.
    QCOMPARE(transcript().last(), QStringLiteral("3"));
}

void TestWindowListener::commandWhileContinuingIsProgramText()
{
    QSignalSpy evaluations(m_console, &WindowListener::l_evaluate);
    // The open parenthesis keeps the program incomplete, so the next line, although it looks like
    // a command, must be collected as a member access on describe.
    enter(QStringLiteral("var d = (describe"));
    enter(QStringLiteral(".debug"));
    QCOMPARE(m_console->prompt()->text(), QStringLiteral("..."));
    QCOMPARE(m_console->pendingProgram(), QStringLiteral("var d = (describe\n.debug\n"));
    QVERIFY(!m_script->debugger());
    enter(QStringLiteral(")"));
    QCOMPARE(evaluations.count(), 1);
    QVERIFY(settle());
    QVERIFY(!m_script->debugger());
}

void TestWindowListener::syntaxErrorIsShownAndForgotten()
{
    QSignalSpy evaluations(m_console, &WindowListener::l_evaluate);
    enter(QStringLiteral("var = ;"));
    QCOMPARE(transcript(), (QStringList{">>> var = ;", "Syntax Error (1, 5): Expected `identifier'"}));
    QCOMPARE(m_console->prompt()->text(), QStringLiteral(">>>"));
    QVERIFY(m_console->pendingProgram().isEmpty());
    QCOMPARE(evaluations.count(), 0);
    // Nothing was sent for evaluation, so the input never got disabled and no settle() is needed.
    QVERIFY(m_console->inputLine()->isEnabled());
}

// Each row lists the full transcript, echo included. That works because init() runs again for
// every row and the console starts out empty.
void TestWindowListener::resultsAndErrorsInTheTranscript_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("shown");
    // A declaration's result is undefined: nothing but the echo.
    QTest::newRow("undefined") << "var a = 1" << QStringList{">>> var a = 1"};
    QTest::newRow("text") << "'ab' + 'cd'" << QStringList{">>> 'ab' + 'cd'", "abcd"};
    QTest::newRow("model") << "sv.project.sites[0].areas[0].unitName" << QStringList{">>> sv.project.sites[0].areas[0].unitName", "ft"};
    QTest::newRow("error")
        << "function f() { throw new Error('broken'); } f()"
        << QStringList{">>> function f() { throw new Error('broken'); } f()", "Error: broken", "Backtrace:",
                       "   f() at listener:1", "   <global>() at listener:1"};
}

void TestWindowListener::resultsAndErrorsInTheTranscript()
{
    QFETCH(QString, line);
    QFETCH(QStringList, shown);
    enter(line);
    QVERIFY(settle());
    QCOMPARE(transcript(), shown);
    // Disabling the input during the evaluation takes the focus away, so it has to be given back.
    // The second half accepts a platform where no widget has the focus at all.
    QVERIFY(m_console->inputLine()->hasFocus() || !QApplication::focusWidget());
}

void TestWindowListener::printWritesToTheOutputPane()
{
    enter(QStringLiteral("print('cycle', 3); print(sv.version)"));
    QVERIFY(settle());
    // Arguments of one print() are joined by a space, and each call starts a new line without
    // leaving an empty one at the end.
    QCOMPARE(m_console->output()->toPlainText(), QStringLiteral("cycle 3\n") + m_model->version());
    // Printed text stays out of the transcript, and the undefined result of print() adds nothing
    // to it.
    QCOMPARE(transcript(), QStringList{">>> print('cycle', 3); print(sv.version)"});
}

void TestWindowListener::historyHoldsEveryLineNewestFirst()
{
    enter(QStringLiteral("1 + 1"));
    QVERIFY(settle());
    enter(QStringLiteral(".pwd"));
    // An empty line at the first prompt evaluates nothing: the input stays enabled, or the next
    // enter() would fail.
    enter(QString());
    enter(QStringLiteral("if (true) {"));
    enter(QStringLiteral("}"));
    QVERIFY(settle());
    // History works by line, not by program: the two lines of the if statement are separate
    // entries, and the command and the empty line count too.
    QCOMPARE(m_console->history(), (QStringList{"}", "if (true) {", "", ".pwd", "1 + 1"}));
    // The completer offers them, newest first, in its popup.
    QCompleter *completer = m_console->inputLine()->completer();
    QCOMPARE(completer->model()->rowCount(), 5);
    QCOMPARE(completer->model()->index(0, 0).data().toString(), QStringLiteral("}"));
}

// The first entry of each row is the echo without its prompt, which commands() puts in front.
void TestWindowListener::commands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("help") << ".help" << (QStringList{".help"} + WindowListener::helpText().split('\n'));
    QTest::newRow("unknown") << ".frobnicate now" << QStringList{".frobnicate now", "unrecognized command: .frobnicate"};
    QTest::newRow("debug argument") << ".debug maybe" << QStringList{".debug maybe", "syntax: .debug {on|off}"};
    // Without a debugger the command is accepted silently, leaving just the echo.
    QTest::newRow("break without debugger") << ".break" << QStringList{".break"};
    QTest::newRow("cd failure") << ".cd /no/such/folder"
                                << QStringList{".cd /no/such/folder", "failed to change directory to /no/such/folder"};
    QTest::newRow("load failure") << ".load /no/such/file.js"
                                  << QStringList{".load /no/such/file.js", "unable to open file: /no/such/file.js"};
}

// Commands are answered while the key press is handled, so the transcript is complete without
// settle().
void TestWindowListener::commands()
{
    QFETCH(QString, line);
    QFETCH(QStringList, shown);
    enter(line);
    shown[0] = QStringLiteral(">>> ") + shown.at(0);
    QCOMPARE(transcript(), shown);
    QCOMPARE(m_console->prompt()->text(), QStringLiteral(">>>"));
    QVERIFY(m_console->inputLine()->isEnabled());
}

// Attaching and detaching the debugger must both leave print() writing to the output pane, hence
// one call in each state.
void TestWindowListener::debugCommandsKeepPrint()
{
    enter(QStringLiteral(".debug on"));
    QVERIFY(m_script->debugger());
    enter(QStringLiteral("print('under the debugger')"));
    QVERIFY(settle());
    enter(QStringLiteral(".debug off"));
    enter(QStringLiteral("print('without it')"));
    QVERIFY(settle());
    QCOMPARE(m_console->output()->toPlainText(), QStringLiteral("under the debugger\nwithout it"));
    QCOMPARE(transcript(), (QStringList{">>> .debug on", ">>> print('under the debugger')", ">>> .debug off",
                                        ">>> print('without it')"}));
}

void TestWindowListener::listFiltersAndChangesDirectory()
{
    QDir folder(m_dir.filePath(QStringLiteral("listing")));
    QVERIFY(folder.mkpath(QStringLiteral("sub")));
    for (const char *name : {"a.js", "b.js", "notes.txt"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The first argument is the existing file, the second the link to create; the listing marks
    // links with "@" and folders with "/".
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("a.js")), folder.filePath(QStringLiteral("link.js"))));
    enter(QStringLiteral(".cd ") + folder.path());
    QCOMPARE(QDir::currentPath(), folder.path());
    enter(QStringLiteral(".pwd"));
    QCOMPARE(transcript().last(), folder.path());
    enter(QStringLiteral(".ls *.js"));
    // indexOf() compares whole lines, so the later search for ">>> .ls" does not stop at this
    // echo, ">>> .ls *.js".
    QCOMPARE(transcript().mid(transcript().indexOf(">>> .ls *.js") + 1), (QStringList{"a.js", "b.js", "link.js@"}));
    enter(QStringLiteral(".ls"));
    QCOMPARE(transcript().mid(transcript().indexOf(">>> .ls") + 1),
             (QStringList{"a.js", "b.js", "link.js@", "notes.txt", "sub/"}));
    // Without an argument the command goes to the home folder.
    enter(QStringLiteral(".cd"));
    QCOMPARE(QDir::currentPath(), QDir::homePath());
}

void TestWindowListener::loadEvaluatesAFile()
{
    const QString path = m_dir.filePath(QStringLiteral("loaded.js"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The "#!" line is not JavaScript and gets cut off before evaluation. The failing call comes
    // last, so the variable is already set when the error is thrown.
    file.write("#!/usr/bin/sitrova --script\nvar loaded = 'yes';\nnull.fail();\n");
    // Closing writes the buffered text out, so the console finds the complete file.
    file.close();
    QSignalSpy evaluations(m_console, &WindowListener::l_evaluate);
    enter(QStringLiteral(".load ") + path);
    QCOMPARE(evaluations.count(), 1);
    QCOMPARE(evaluations.first().at(0).toString(), QStringLiteral("var loaded = 'yes';\nnull.fail();\n"));
    QCOMPARE(evaluations.first().at(1).toString(), path);
    QCOMPARE(evaluations.first().at(2).toInt(), 2);
    QVERIFY(settle());
    QVERIFY(transcript().contains(QStringLiteral("   <global>() at %1:3").arg(path)));
    enter(QStringLiteral("loaded"));
    QVERIFY(settle());
    // The error does not undo what ran before it.
    QCOMPARE(transcript().last(), QStringLiteral("yes"));
}

void TestWindowListener::showingAgainReusesTheWindow()
{
    QMainWindow *window = m_console->window();
    enter(QStringLiteral("'kept'"));
    QVERIFY(settle());
    // Closing only hides the window; the console, its transcript and its history live on until the
    // Script is deleted.
    window->close();
    QVERIFY(!window->isVisible());
    m_script->showWindowListener();
    QCOMPARE(m_script->windowListener(), m_console);
    QCOMPARE(m_console->window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(transcript().last(), QStringLiteral("kept"));
    QCOMPARE(m_console->history(), QStringList{"'kept'"});
}

QTEST_MAIN(TestWindowListener)
#include "tst_windowlistener.moc"
