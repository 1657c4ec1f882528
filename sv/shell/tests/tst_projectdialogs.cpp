// New, Open, Save, Save As and close through their dialogs, answered by the test.
#include "runningshell.h"

#include "app/model.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/project.h"
#include "document/site.h"
#include "heatmapfixture.h"
#include "pagekit/svapplication.h"
#include "shell/autosavefile.h"
#include "shell/mainwindow.h"
#include "shell/projectloader.h"
#include "shell/userinterface.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QStandardPaths>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>

// Takes projects through saving, opening, replacing and closing, and checks the project in memory,
// the file on disk and the autosave copy against each other. The answers to modal dialogs are
// queued before the action that opens them, in the order in which they will appear. All tests
// share m_dir, so files written by one are still there for the next, while init() gives each a new
// shell and no autosave copy. Several tests restart the shell within themselves to see what lasts
// beyond it.
class TestProjectDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_shell.reset(); }

    void saveOfANewProjectAsksForAName();
    void saveToAnUnwritablePlaceKeepsProjectAndAutosave();
    void closeWhoseSaveFailsKeepsTheWindowOpen();
    void newWithUnsavedChangesAsks_data();
    void newWithUnsavedChangesAsks();
    void openRemembersItsFolder();
    void aNameWithoutExtensionIsSavedAsAProjectTheOpenDialogLists();
    void cancelledSaveDialogStopsTheAction();
    void startWithAMissingFileCreatesANewProject();
    void startWithAFileOpensIt();
    void anUnchangedProjectHasNoAutosaveCopy();
    void aLargeProjectOpensWhileTheWindowGoesOn();

private:
    // Null for an unknown name; the callers trigger the result directly.
    QAction *action(const char *name) { return m_shell->ui->findAction(QString::fromLatin1(name)); }
    // Asks the model each time, because New and Open may put another project in place. A pointer
    // kept from before is used only to see whether the project stayed the same.
    Project *project() { return m_shell->model->project(); }
    // The smallest change that makes the project unsaved, with a text that can be recognised again
    // in a file or a copy.
    void edit(const QString &location) { project()->firstConfig()->setSiteLocation(location); }
    QString path(const QString &name) { return m_dir.filePath(name); }
    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

    // Created once with the test object and removed with it, so names used in several tests refer
    // to the same files.
    QTemporaryDir m_dir;
    std::unique_ptr<RunningShell> m_shell;
};

void TestProjectDialogs::init()
{
    // Must come before the shell is created: a copy left by an earlier test or run would otherwise
    // be there when it starts.
    QFile::remove(autosaveFilePath());
    // The Save dialog is expected to open in this folder, so it has to exist.
    QVERIFY(QDir().mkpath(documents()));
    m_shell.reset(new RunningShell);
    QVERIFY(project());
}

void TestProjectDialogs::saveOfANewProjectAsksForAName()
{
    QString start;
    // Read before the save, since saving moves it to the folder of the new file, as the last check
    // of this part shows.
    const QString savePath = m_shell->ui->projectLoader()->savePath();
    // The user's documents, not the program's own folder of autosave copies and logs.
    QCOMPARE(savePath, documents());
    QCOMPARE(m_shell->ui->defaultDirectory(), documents());
    answerFileDialog(path(QStringLiteral("ward.svProject")), &start);
    action("saveProjectAction")->trigger();
    // answerFileDialog() has filled in the folder the dialog stood in when it opened.
    QCOMPARE(start, QDir(savePath).absolutePath());
    QVERIFY(QFile::exists(path(QStringLiteral("ward.svProject"))));
    QCOMPARE(project()->fileName(), path(QStringLiteral("ward.svProject")));
    QVERIFY(!project()->isNew());
    QCOMPARE(m_shell->window->windowFilePath(), QStringLiteral("ward"));
    QCOMPARE(m_shell->ui->projectLoader()->savePath(), m_dir.path());

    // Now it has a name: Save writes without a dialog (one would block and fail).
    edit(QStringLiteral("second floor"));
    QVERIFY(project()->isUnsaved());
    QVERIFY(m_shell->ui->projectLoader()->save());
    QVERIFY(!project()->isUnsaved());
    // A separate project reads the file again, so the text compared comes from disk and not from
    // memory.
    Project reread;
    QVERIFY(reread.open(path(QStringLiteral("ward.svProject"))));
    QCOMPARE(reread.firstConfig()->siteLocation(), QStringLiteral("second floor"));
}

void TestProjectDialogs::saveToAnUnwritablePlaceKeepsProjectAndAutosave()
{
    edit(QStringLiteral("unsaved work"));
    // Writes the copy by hand instead of waiting for the timer. It has to exist first, or its
    // survival after the failed save would prove nothing.
    QMetaObject::invokeMethod(m_shell->ui, "autosave");
    QVERIFY(QFile::exists(autosaveFilePath()));
    // A plain file where the folder should be: nothing can be written below it.
    QFile blocker(path(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Project *before = project();
    QSignalSpy notices(m_shell->model->notifications(), &Notifications::notify);

    const QString target = path(QStringLiteral("not-a-folder/ward.svProject"));
    answerFileDialog(target);
    // The dialog is answered normally, so false here means that the writing failed, not that the
    // user cancelled.
    QVERIFY(!m_shell->ui->projectLoader()->saveAs());

    // A failed save leaves no trace: the same project object, still unsaved, still new because it
    // did not take the failed name, and with its edit intact.
    QCOMPARE(project(), before);
    QVERIFY(project()->isUnsaved());
    QVERIFY(project()->isNew());
    QCOMPARE(project()->firstConfig()->siteLocation(), QStringLiteral("unsaved work"));
    QVERIFY(QFile::exists(autosaveFilePath()));
    QCOMPARE(notices.count(), 1);
    // The first index picks the emission and the second its argument, so this is the notice
    // carried by the only signal.
    const Notice shown = notices.at(0).at(0).value<Notice>();
    QVERIFY(shown.types().testFlag(Notice::Error));
    const QString said = QStringLiteral("Project was not saved (%1): ").arg(QDir::toNativeSeparators(target));
    // The reason after the colon comes from the system and may vary, so only its presence is
    // checked: the message has to be longer than its fixed beginning.
    QVERIFY2(shown.message().startsWith(said) && shown.message().size() > said.size(), qPrintable(shown.message()));
}

void TestProjectDialogs::closeWhoseSaveFailsKeepsTheWindowOpen()
{
    edit(QStringLiteral("unsaved work"));
    QFile blocker(path(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString question;
    // Two answers for one close(): Yes to the question, then a file name, because a new project
    // has none to save under.
    answerMessageBox(QMessageBox::Yes, &question);
    answerFileDialog(path(QStringLiteral("not-a-folder/ward.svProject")));
    // close() returns false when the window refuses the event, which it has to do here because the
    // wanted save did not succeed.
    QVERIFY(!m_shell->window->close());
    QCOMPARE(question, QStringLiteral("Save project changes?"));
    QVERIFY(m_shell->window->isVisible());
    QVERIFY(project()->isUnsaved());

    // Cancel keeps it open too; No lets it close.
    answerMessageBox(QMessageBox::Cancel);
    QVERIFY(!m_shell->window->close());
    QVERIFY(m_shell->window->isVisible());
    answerMessageBox(QMessageBox::No);
    QVERIFY(m_shell->window->close());
}

void TestProjectDialogs::newWithUnsavedChangesAsks_data()
{
    // The button travels as a plain int, which QtTest can store in a column without registering a
    // type.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("no discards the changes") << int(QMessageBox::No) << true;
    QTest::newRow("cancel keeps everything") << int(QMessageBox::Cancel) << false;
}

void TestProjectDialogs::newWithUnsavedChangesAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    // Saved first, so the project has a file and the later edit is the only thing in question.
    answerFileDialog(path(QStringLiteral("saved.svProject")));
    QVERIFY(m_shell->ui->projectLoader()->saveAs());
    edit(QStringLiteral("changed since"));
    Project *before = project();
    QSignalSpy changed(m_shell->model, &Model::projectChanged);
    answerMessageBox(answer);
    action("newProjectAction")->trigger();
    // Discarding replaces the project exactly once; cancelling must not report a change at all.
    QCOMPARE(changed.count(), replaced ? 1 : 0);
    if (replaced) {
        QCOMPARE(project()->fileName(), QStringLiteral("New Project"));
        QVERIFY(project()->isNew());
    } else {
        QCOMPARE(project(), before);
        QCOMPARE(project()->firstConfig()->siteLocation(), QStringLiteral("changed since"));
    }
}

void TestProjectDialogs::openRemembersItsFolder()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("elsewhere"));
    const QString file = path(QStringLiteral("elsewhere/clinic.svProject"));
    answerFileDialog(file);
    QVERIFY(m_shell->ui->projectLoader()->saveAs());
    // Leaves the saved project, so the file name found after opening really comes from the Open
    // dialog.
    m_shell->model->createProject();

    answerFileDialog(file);
    action("openProjectAction")->trigger();
    QCOMPARE(project()->fileName(), file);
    QCOMPARE(m_shell->window->windowFilePath(), QStringLiteral("clinic"));
    QCOMPARE(m_shell->ui->projectLoader()->openPath(), path(QStringLiteral("elsewhere")));

    // Also after a restart.
    m_shell.reset();
    QFile::remove(autosaveFilePath());
    // A new shell on the same settings, so the folder it starts with can only come from what was
    // stored.
    m_shell.reset(new RunningShell);
    QString start;
    answerNextDialog([&](QWidget *dialog) {
        start = qobject_cast<QFileDialog *>(dialog)->directory().absolutePath();
        // Rejected after reading the folder: the question is where the dialog starts, and the
        // fresh project must remain as it is.
        qobject_cast<QDialog *>(dialog)->reject();
    });
    action("openProjectAction")->trigger();
    QCOMPARE(start, path(QStringLiteral("elsewhere")));
    QCOMPARE(project()->fileName(), QStringLiteral("New Project"));
}

void TestProjectDialogs::aNameWithoutExtensionIsSavedAsAProjectTheOpenDialogLists()
{
    // A folder of its own, because the shared one holds files from other tests and the listings
    // below are compared exactly.
    const QString folder = path(QStringLiteral("survey"));
    QVERIFY(QDir().mkpath(folder));
    answerFileDialog(folder + QStringLiteral("/ward-survey"));
    QVERIFY(m_shell->ui->projectLoader()->saveAs());
    const QString saved = folder + QStringLiteral("/ward-survey.svProject");
    // Exactly one file: the extension was added to the typed name, and nothing was written under
    // the bare name as well.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("ward-survey.svProject")});
    QCOMPARE(project()->fileName(), saved);
    m_shell->model->createProject();

    // The Open dialog starts where the project went and lists it under its filter.
    QString start;
    QStringList listed;
    answerNextDialog([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        start = files->directory().absolutePath();
        auto *view = files->findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(view);
        // The folder is read in the background.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(saved);
        // Called by name because accept() is protected in QFileDialog, and queued so that it runs
        // only after this handler has returned.
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    });
    action("openProjectAction")->trigger();
    QCOMPARE(start, folder);
    QCOMPARE(listed, QStringList{QStringLiteral("ward-survey.svProject")});
    QCOMPARE(project()->fileName(), saved);
}

void TestProjectDialogs::cancelledSaveDialogStopsTheAction()
{
    edit(QStringLiteral("unsaved work"));
    Project *before = project();
    // Yes to saving, then no file name. Cancelling the second dialog has to stop New as well, or
    // the work would be lost although saving was chosen.
    answerMessageBox(QMessageBox::Yes);
    cancelFileDialog();
    action("newProjectAction")->trigger();
    QCOMPARE(project(), before);
    QVERIFY(project()->isUnsaved());
}

void TestProjectDialogs::startWithAMissingFileCreatesANewProject()
{
    m_shell.reset();
    QFile::remove(autosaveFilePath());
    // The list stands for a command line: the program's name first, then the project to open.
    m_shell.reset(new RunningShell({QStringLiteral("sitrova"), path(QStringLiteral("missing.svProject"))}));
    QCOMPARE(project()->fileName(), QStringLiteral("New Project"));
    // A new project has no file of its own, so a copy of it is written at the start.
    QVERIFY(QFile::exists(autosaveFilePath()));
}

void TestProjectDialogs::startWithAFileOpensIt()
{
    answerFileDialog(path(QStringLiteral("given.svProject")));
    QVERIFY(m_shell->ui->projectLoader()->saveAs());
    m_shell.reset();
    QVERIFY(!QFile::exists(autosaveFilePath())); // a normal exit removes it
    // Only the argument after the program's name is opened; the third one must not disturb it.
    m_shell.reset(new RunningShell(
        {QStringLiteral("sitrova"), path(QStringLiteral("given.svProject")), QStringLiteral("ignored")}));
    QCOMPARE(project()->fileName(), path(QStringLiteral("given.svProject")));
    QCOMPARE(m_shell->window->windowFilePath(), QStringLiteral("given"));
}

void TestProjectDialogs::anUnchangedProjectHasNoAutosaveCopy()
{
    answerFileDialog(path(QStringLiteral("kept.svProject")));
    QVERIFY(m_shell->ui->projectLoader()->saveAs());
    // Saved: the copy of the new project before it is gone, and no periodic one follows.
    QVERIFY(!QFile::exists(autosaveFilePath()));
    // Stands for one tick of the autosave timer. With nothing unsaved it must not write anything.
    QMetaObject::invokeMethod(m_shell->ui, "autosave");
    QVERIFY(!QFile::exists(autosaveFilePath()));

    // Opened as it is in its file: nothing written at the start either.
    m_shell.reset();
    m_shell.reset(new RunningShell({QStringLiteral("sitrova"), path(QStringLiteral("kept.svProject"))}));
    QCOMPARE(project()->fileName(), path(QStringLiteral("kept.svProject")));
    QVERIFY(!QFile::exists(autosaveFilePath()));

    // An edit is what needs a copy; saving it makes the copy go again.
    edit(QStringLiteral("edited after opening"));
    QMetaObject::invokeMethod(m_shell->ui, "autosave");
    QVERIFY(QFile::exists(autosaveFilePath()));
    Project copy;
    QVERIFY(copy.openAutosave(autosaveFilePath()));
    QCOMPARE(copy.firstConfig()->siteLocation(), QStringLiteral("edited after opening"));
    QVERIFY(m_shell->ui->projectLoader()->save());
    // Another tick after the save, to show that the copy does not come back for a project that
    // matches its file.
    QMetaObject::invokeMethod(m_shell->ui, "autosave");
    QVERIFY(!QFile::exists(autosaveFilePath()));
}

// Reading a large project file keeps the window's loop running, with a dialog that
// shows how far the reading has come and is gone when the project is open.
void TestProjectDialogs::aLargeProjectOpensWhileTheWindowGoesOn()
{
    // Makes the file big enough for the reading to outlast several ticks of the 5 ms timer below;
    // with a small one the checks on ticks and dialog could miss.
    Fixture::walkAssessment(project()->sites().first()->areas().first(), 4000);
    const QString file = path(QStringLiteral("large.svProject"));
    answerFileDialog(file);
    QVERIFY(m_shell->ui->projectLoader()->saveAs());
    m_shell->model->createProject();

    // Each report as a pair of done and total, in the order they came.
    QList<QPair<qint64, qint64>> told;
    connect(m_shell->model, &ProjectHolder::openProgressed, this,
            [&](qint64 done, qint64 total) { told.append({done, total}); });
    // Describes the progress dialogs that exist as "title/label". topLevelWidgets() includes
    // hidden ones, so a dialog that is merely hidden still shows up here.
    const auto progressDialogs = [] {
        QStringList shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QProgressDialog *>(widget))
                shown << dialog->windowTitle() + QLatin1Char('/') + dialog->labelText();
        }
        return shown;
    };
    const QString opening = QStringLiteral("Open Project/Opening the project...");
    int ticks = 0;
    bool dialogSeen = false;
    // A timer can fire only while an event loop runs. openProject() does not return until the
    // project is open, so ticks counted during it prove that the loop went on.
    QTimer heartbeat;
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        ++ticks;
        // Stays true once seen, since the dialog is gone again by the time the call returns.
        dialogSeen = dialogSeen || progressDialogs().contains(opening);
    });
    heartbeat.start(5);
    m_shell->model->openProject(file);
    heartbeat.stop();

    QCOMPARE(project()->fileName(), file);
    QCOMPARE(project()->sites().first()->areas().first()->results().size(), 1);
    QVERIFY(ticks > 0);
    QVERIFY(dialogSeen);
    const qint64 size = QFileInfo(file).size();
    QVERIFY(told.size() >= 2);
    // The last report has to be complete, with both numbers equal to the file's size in bytes.
    QCOMPARE(told.last(), qMakePair(size, size));
    // Starts at 1 to compare each report with the one before: progress may stand still but not go
    // back, and the total must stay the file's size.
    for (int i = 1; i < told.size(); ++i)
        QVERIFY(told.at(i).first >= told.at(i - 1).first && told.at(i).second == size);
    QVERIFY(!progressDialogs().contains(opening));
}

SV_SHELL_TEST_MAIN(TestProjectDialogs)
#include "tst_projectdialogs.moc"
