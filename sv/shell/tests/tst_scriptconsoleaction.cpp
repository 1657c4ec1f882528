// The script console reached from the program: the Help menu entry and its shortcut
// open one console, kept until the controller goes.
#include "runningshell.h"

#include "pagekit/svapplication.h"
#include "script/script.h"
#include "script/windowlistener.h"
#include "shell/mainwindow.h"
#include "shell/userinterface.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QTextEdit>

// Opens the script console inside a program shell run by the test, once through its action and
// once by keyboard. Both tests reach the console through shell.ui->script(), which is null until
// the first opening. The first test also evaluates an expression and follows the console through
// closing, reopening and the end of the shell.
class TestScriptConsoleAction : public QObject
{
    Q_OBJECT
private slots:
    void menuEntryOpensOneConsole();
    void shortcutOpensTheConsole();
};

void TestScriptConsoleAction::menuEntryOpensOneConsole()
{
    // Declared outside the block so that it outlives the shell; QPointer turns null when the
    // object is deleted.
    QPointer<Script> script;
    {
        RunningShell shell;
        QVERIFY(!shell.ui->script());
        QAction *entry = shell.ui->findAction(QStringLiteral("scriptConsoleAction"));
        QVERIFY(entry);
        entry->trigger();
        script = shell.ui->script();
        QVERIFY(script);
        QMainWindow *console = script->windowListener()->window();
        QVERIFY(QTest::qWaitForWindowExposed(console));
        QCOMPARE(console->windowTitle(), QStringLiteral("Sitrova Script Console"));
        // The console evaluates against the running program's model.
        QLineEdit *input = script->windowListener()->inputLine();
        input->setText(QStringLiteral("sv.project.fileName"));
        QTest::keyClick(input, Qt::Key_Return);
        // The transcript is polled, since the answer need not be there as soon as the key is
        // handled.
        QTRY_VERIFY(script->windowListener()->transcript()->toPlainText().endsWith(QLatin1String("New Project")));

        console->close();
        // Triggering again has to show the same window, not build a second console.
        entry->trigger();
        QCOMPARE(shell.ui->script(), script.data());
        QCOMPARE(script->windowListener()->window(), console);
        QVERIFY(console->isVisible());
    }
    // Deleted with the controller.
    QVERIFY(!script);
}

void TestScriptConsoleAction::shortcutOpensTheConsole()
{
    RunningShell shell;
    // Shortcuts reach only an active window.
    QVERIFY(QTest::qWaitForWindowActive(shell.window));
    // One shortcut of two key combinations, pressed one after the other.
    QTest::keySequence(shell.window, QKeySequence(QStringLiteral("Ctrl+Alt+F5, Ctrl+Shift+C")));
    QTRY_VERIFY(shell.ui->script());
    QVERIFY(shell.ui->script()->windowListener()->window()->isVisible());
}

SV_SHELL_TEST_MAIN(TestScriptConsoleAction)
#include "tst_scriptconsoleaction.moc"
