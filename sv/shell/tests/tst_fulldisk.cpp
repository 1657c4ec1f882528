// Saving on a disk too full for the new file: the window's Save and a script's
// sv.saveProject() refuse with the system's cause and leave the old file whole.
#include "runningshell.h"

#include "app/model.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/project.h"
#include "pagekit/svapplication.h"
#include "shell/autosavefile.h"
#include "shell/userinterface.h"
#include "signalstrengths.h"
#include "testsupport/smalldisk.h"

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>

// Why the private mount namespace could not be entered, or empty if it was. main() fills it before
// the test runs, and initTestCase() turns it into a test failure.
static QString namespaceRefusal;

class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { m_shell.reset(); }

    void windowSaveKeepsTheOldFile();
    void windowSaveOfANewFileLeavesNothing();
    void scriptSaveKeepsTheOldFile();

private:
    QAction *action(const char *name) { return m_shell->ui->findAction(QString::fromLatin1(name)); }
    Project *project() { return m_shell->model->project(); }
    void expectRefusal(const QSignalSpy &notices, const QString &target);

    // Holds the mount folders and the script. The disks are locals of the tests, so they are gone
    // before this folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<RunningShell> m_shell;
};

// Fills a project to about 229 KB: the old file and a new one do not fit side by
// side on a disk of 432 KiB.
static void fill(Project &project, const QString &location)
{
    // The location doubles as a mark: read back from the disk, it tells the old contents from the
    // changed ones.
    project.firstConfig()->setSiteLocation(location);
    addSignalStrengths(project, 900);
}

static bool writeProject(const QString &fileName, const QString &location)
{
    Project project;
    if (!project.create())
        return false;
    fill(project, location);
    return project.save(fileName);
}

// Reads the file through a new Project, so the answer comes from the disk and not from the open
// project. A file that cannot be opened gives a text that equals no location used here.
static QString siteLocationIn(const QString &fileName)
{
    Project project;
    return project.open(fileName) ? project.firstConfig()->siteLocation() : QStringLiteral("<unreadable>");
}

void TestFullDisk::initTestCase()
{
    // Qt Test runs no test function after a failure here, so nothing is tried without the private
    // mounts.
    QVERIFY2(namespaceRefusal.isEmpty(), qPrintable(namespaceRefusal));
    QVERIFY(m_dir.isValid());
}

void TestFullDisk::init()
{
    // Removed before the program starts, so that it does not meet an autosave file left by an
    // earlier run.
    QFile::remove(autosaveFilePath());
    m_shell.reset(new RunningShell);
}

void TestFullDisk::expectRefusal(const QSignalSpy &notices, const QString &target)
{
    QCOMPARE(notices.count(), 1);
    const Notice shown = notices.at(0).at(0).value<Notice>();
    QVERIFY(shown.types().testFlag(Notice::Error));
    // The cause is the system's own text for a full disk, so this also shows that the error was
    // passed on and not replaced by a general one.
    QCOMPARE(shown.message(), QStringLiteral("Project was not saved (%1): No space left on device")
                                  .arg(QDir::toNativeSeparators(target)));
}

void TestFullDisk::windowSaveKeepsTheOldFile()
{
    // 432 * 1024 is 442368 bytes: enough for one file of about 229 KB, but not for two, which need
    // about 458 KB.
    SmallDisk disk(m_dir.filePath(QStringLiteral("window")), 432 * 1024);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString file = QDir(disk.folder()).filePath(QStringLiteral("ward.svProject"));
    QVERIFY(writeProject(file, QStringLiteral("as saved")));
    const qint64 size = QFileInfo(file).size();
    // Guards the sizes the test is built on. If the project's format made the file much smaller,
    // old and new would fit together and the save would succeed.
    QVERIFY2(size > 220000 && size < 240000, qPrintable(QString::number(size)));
    m_shell->model->openProject(file);
    QCOMPARE(project()->fileName(), file);

    project()->firstConfig()->setSiteLocation(QStringLiteral("changed"));
    QSignalSpy notices(m_shell->model->notifications(), &Notifications::notify);
    action("saveProjectAction")->trigger();

    expectRefusal(notices, file);
    // The change must still count as unsaved, since it exists only in memory.
    QVERIFY(project()->isUnsaved());
    QCOMPARE(QFileInfo(file).size(), size);
    QCOMPARE(siteLocationIn(file), QStringLiteral("as saved"));
    // Hidden files are listed too, so a partly written temporary file left behind would be seen.
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ward.svProject")});
}

void TestFullDisk::windowSaveOfANewFileLeavesNothing()
{
    fill(*project(), QStringLiteral("never saved"));
    // 204800 bytes are too few even for one file of about 229 KB, so this save fails with no old
    // file on the disk.
    SmallDisk disk(m_dir.filePath(QStringLiteral("new")), 200 * 1024);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString target = QDir(disk.folder()).filePath(QStringLiteral("ward.svProject"));

    QSignalSpy notices(m_shell->model->notifications(), &Notifications::notify);
    // Armed before the save, because a project without a file asks for its name in a dialog.
    answerFileDialog(target);
    action("saveProjectAction")->trigger();

    expectRefusal(notices, target);
    // The refused name must not become the project's file.
    QVERIFY(project()->isNew());
    QVERIFY(project()->isUnsaved());
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestFullDisk::scriptSaveKeepsTheOldFile()
{
    // The program under test here is a separate process, so the one started by init() is ended
    // first.
    m_shell.reset();
    SmallDisk disk(m_dir.filePath(QStringLiteral("script")), 432 * 1024);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString file = QDir(disk.folder()).filePath(QStringLiteral("ward.svProject"));
    QVERIFY(writeProject(file, QStringLiteral("as saved")));
    const QString script = m_dir.filePath(QStringLiteral("save.js"));
    QFile scriptFile(script);
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    // The script prints what saveProject() returns and then exits with 0 in any case, so the exit
    // code tells that it ran to its end and the printed line tells how the save went.
    scriptFile.write("sv.openProject(" + QFile::encodeName(file).prepend('"').append('"')
                     + ");\nsv.project.configs[0].siteLocation = 'changed';\n"
                       "print('saved: ' + sv.saveProject());\nsvApp.exit(0);\n");
    scriptFile.close();

    // The program started now sees the small disk too.
    QProcess sitrova;
    sitrova.start(QStringLiteral(SV_BIN_DIR "/sitrova"), {QStringLiteral("--script"), script});
    QVERIFY(sitrova.waitForFinished(120000));
    const QByteArray errors = sitrova.readAllStandardError();
    QCOMPARE(sitrova.exitCode(), 0);
    QCOMPARE(sitrova.readAllStandardOutput(), QByteArray("saved: false\n"));
    const QByteArray said = "Error: Project was not saved (" + QFile::encodeName(file) + "): No space left on device";
    QVERIFY2(errors.contains(said), errors);
    QCOMPARE(siteLocationIn(file), QStringLiteral("as saved"));
}

// Written out instead of using SV_SHELL_TEST_MAIN, because the mount namespace has to be entered
// before SvApplication exists.
int main(int argc, char *argv[])
{
    // Before anything starts a thread.
    enterPrivateMountNamespace(&namespaceRefusal);
    SvApplication app(argc, argv);
    TestFullDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
