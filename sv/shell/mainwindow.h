#pragma once

#include "svmainwindow.h"

#include <QList>

struct Mode;
class ModeSelector;
class QDockWidget;
class QStackedWidget;

// The program's help file: "help/index.html" beside the program, or in a build tree
// two folders up from "debug" or "release" and one up from "bin-x86-win32" or
// "bin-x86-linux"; the last of these that exists, else the relative path.
QString helpFilePath(const QString &programDir);
// Hands that file to the desktop's handler; where it is missing or the desktop cannot
// open it, an error notice names the file.
void openHelp(const QString &programDir);

// The main window: a stack of mode pages switched by the mode tool bar, the menu
// bar, the file and zoom tool bars and the "Notifications" dock.
class MainWindow : public SvMainWindow
{
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    void setUp() override;
    void afterShow() override;
    void saveSettings() const override;
    void restoreSettings() override;
    QMenu *createPopupMenu() override;

    ModeSelector *modeSelector() const { return m_modeSelector; }
    QStackedWidget *stack() const { return m_stack; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void modeChanged(Mode *mode);
    void onDocumentation();
    void onAbout();
    void projectChanged();

private:
    // Adds the page to the stack and its button to the mode tool bar.
    void addMode(Mode *mode);

    ModeSelector *m_modeSelector;
    QStackedWidget *m_stack;
    QList<QDockWidget *> m_docks;
    QList<QDockWidget *> m_hiddenDocks;
};
