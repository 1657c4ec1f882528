#pragma once

#include "dialoganswers.h"
#include "pagekit/pagecontroller.h"
#include "pagekit/svapplication.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

// A controller for page tests: a plain main window, the zoom actions, and any other
// action a test adds by name.
class TestController : public PageController
{
    Q_OBJECT
public:
    TestController();
    ~TestController() override;

    void initialise() override {}
    QMainWindow *mainWindow() const override { return m_window; }
    QAction *findAction(const QString &objectName) const override;
    QString defaultDirectory() override { return m_defaultDirectory; }

    QAction *addAction(const QString &objectName);
    void setDefaultDirectory(const QString &directory) { m_defaultDirectory = directory; }
    // How often "zoomAllAction" was triggered.
    int zoomAllCount = 0;

private:
    QPointer<QMainWindow> m_window;
    QHash<QString, QAction *> m_actions;
    QString m_defaultDirectory;
};

// A test main over an SvApplication holding a TestController.
#define SV_PAGE_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        SvApplication app(argc, argv);                                                                                 \
        app.setUserInterface(new TestController);                                                                      \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
