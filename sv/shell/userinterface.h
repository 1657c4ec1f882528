#pragma once

#include "svuserinterface.h"

// The program's controller: autosaves to the user's autosave file, offers to
// recover it after a crash, and removes it at a normal exit.
class UserInterface : public SvUserInterface
{
    Q_OBJECT
public:
    UserInterface(const QStringList &arguments, SvMainWindow *mainWindow);
    ~UserInterface() override;

    // The question asked when an autosave copy is found at start.
    static QString recoveryQuestion(const QString &autosavePath);

public slots:
    // Quits as the engineer would with nobody there to answer: unsaved changes stay
    // in a fresh autosave copy, which the next start offers to recover.
    void quitOnSignal(int signal);

protected:
    void writeAutosave() override;
    // The autosave copy when there is one and the engineer wants it back, else the
    // file named on the command line when it exists, else a new project.
    void chooseStartupProject() override;

private:
    bool m_keepAutosave = false;
    // A termination signal came: whatever start-up still asks is left unanswered.
    bool m_quitting = false;
};
