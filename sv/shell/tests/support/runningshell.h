#pragma once

#include "dialoganswers.h"

#include <QStringList>
#include <QtTest>

class MainWindow;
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

// A test main over an SvApplication, so that every part finds the controller.
#define SV_SHELL_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        SvApplication app(argc, argv);                                                                                 \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
