#pragma once

#include <QStringList>
#include <QtTest>
#include <functional>

class MainWindow;
class QAbstractButton;
class QWidget;
class SvModel;
class UserInterface;

// The program as main builds it, inside the test process: model root, main window
// and controller, initialised through the application object. The agent launcher is
// replaced by /bin/true. Deleting it tears down in main's order.
class RunningShell
{
public:
    explicit RunningShell(const QStringList &arguments = {QStringLiteral("sitrova")});
    ~RunningShell();
    RunningShell(const RunningShell &) = delete;
    RunningShell &operator=(const RunningShell &) = delete;

    SvModel *model = nullptr;
    MainWindow *window = nullptr;
    UserInterface *ui = nullptr;
};

// Answers the next modal dialog once it is up (polled from the event loop); fails
// the running test when none comes within timeoutMs.
void answerNextDialog(std::function<void(QWidget *dialog)> answer, int timeoutMs = 20000);
// The usual answers: a message box button, a file dialog's chosen file (accepted),
// a file dialog cancelled.
void answerMessageBox(int standardButton, QString *text = nullptr);
void answerFileDialog(const QString &path, QString *startDirectory = nullptr);
void cancelFileDialog();

// A test main over an SvApplication, so that every part finds the controller.
#define SV_SHELL_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char *argv[])                                                                                 \
    {                                                                                                                \
        SvApplication app(argc, argv);                                                                               \
        TestObject test;                                                                                             \
        return QTest::qExec(&test, argc, argv);                                                                      \
    }
