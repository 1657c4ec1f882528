#include "base/notice.h"
#include "devicerecord.h"
#include "project.h"
#include "projectholder.h"
#include "site.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The current project and its replacement, saving with its two notices, autosave.
class TestProjectHolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void createReplacesTheProject();
    void failedOpenKeepsTheProject();
    void saveUnderTheSameNameEmitsNothing();
    void saveAsEmitsProjectChanged();
    void readOnlyFileIsNotWritten();
    void failedSaveNotifiesAndKeepsEverything();
    void autosaveAndRecovery();
    void nothingToSaveWithoutProject();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QScopedPointer<QTemporaryDir> m_dir;
    Notifications *m_notifications = nullptr;
    NoticeRouter *m_router = nullptr;
    QStringList m_errors;
};

// Records what happens when a project is installed, in order.
class RecordingHolder : public ProjectHolder
{
public:
    RecordingHolder()
    {
        connect(this, &ProjectHolder::projectChanged, [this] { events << "projectChanged"; });
    }
    QStringList events;

protected:
    void projectInstalled(Project *project) override
    {
        events << "installed " + project->fileName();
    }
};

void TestProjectHolder::initTestCase()
{
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Sitrova");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TestProjectHolder::init()
{
    m_dir.reset(new QTemporaryDir);
    m_errors.clear();
    m_notifications = new Notifications;
    m_router = new NoticeRouter(m_notifications);
    m_router->install();
    connect(m_notifications, &Notifications::notify, this, [this](const Notice &notice) {
        if (notice.types() & Notice::Error)
            m_errors << notice.message();
    });
}

void TestProjectHolder::cleanup()
{
    delete m_router;
    delete m_notifications;
}

void TestProjectHolder::createReplacesTheProject()
{
    RecordingHolder holder;
    holder.createProject();
    QPointer<Project> first = holder.project();
    QVERIFY(first);
    QCOMPARE(first->parent(), &holder);
    QCOMPARE(holder.events, (QStringList{"installed New Project", "projectChanged"}));

    holder.createProject();
    QVERIFY(holder.project() != first);
    QVERIFY(!first); // deleted at once
}

void TestProjectHolder::failedOpenKeepsTheProject()
{
    RecordingHolder holder;
    holder.createProject();
    Project *current = holder.project();
    holder.events.clear();
    holder.openProject(path("absent.svProject"));
    holder.openProject(QString());
    holder.openAutosave(path("absent.svProject"));
    QCOMPARE(holder.project(), current);
    QVERIFY(holder.events.isEmpty());
    QCOMPARE(holder.children().size(), 1);
}

void TestProjectHolder::saveUnderTheSameNameEmitsNothing()
{
    {
        ProjectHolder writer;
        writer.createProject();
        writer.saveProject(path("ward.svProject"));
    }
    RecordingHolder holder;
    holder.openProject(path("ward.svProject"));
    QCOMPARE(holder.project()->fileName(), path("ward.svProject"));
    holder.project()->sites().first()->createArea();
    QVERIFY(holder.project()->isUnsaved());
    holder.events.clear();
    holder.saveProject();
    QVERIFY(!holder.project()->isUnsaved());
    holder.saveProject(path("ward.svProject"));
    QVERIFY(holder.events.isEmpty());
    QVERIFY(m_errors.isEmpty());
}

void TestProjectHolder::saveAsEmitsProjectChanged()
{
    RecordingHolder holder;
    holder.createProject();
    holder.events.clear();
    holder.saveProject(path("new.svProject"));
    QVERIFY(QFile::exists(path("new.svProject")));
    QCOMPARE(holder.project()->fileName(), path("new.svProject"));
    QCOMPARE(holder.events, QStringList{"projectChanged"});
}

void TestProjectHolder::readOnlyFileIsNotWritten()
{
    RecordingHolder holder;
    holder.createProject();
    holder.saveProject(path("locked.svProject"));
    QFile locked(path("locked.svProject"));
    const QByteArray before = [&] { locked.open(QIODevice::ReadOnly); return locked.readAll(); }();
    locked.close();
    QVERIFY(locked.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    holder.project()->sites().first()->createArea();
    holder.events.clear();

    holder.saveProject();
    QCOMPARE(m_errors, QStringList{"Project file is read only (" + QDir::toNativeSeparators(path("locked.svProject")) + ")"});
    QVERIFY(holder.project()->isUnsaved());
    QVERIFY(locked.open(QIODevice::ReadOnly));
    QCOMPARE(locked.readAll(), before);
    QVERIFY(holder.events.isEmpty());
}

void TestProjectHolder::failedSaveNotifiesAndKeepsEverything()
{
    QFile blocker(path("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RecordingHolder holder;
    holder.createProject();
    holder.saveProject(path("mine.svProject"));
    holder.project()->sites().first()->createArea();
    holder.events.clear();

    const QString target = path("blocker/other.svProject");
    holder.saveProject(target);
    QCOMPARE(m_errors, QStringList{"Project was not saved (" + QDir::toNativeSeparators(target) + ")"});
    QCOMPARE(holder.project()->fileName(), path("mine.svProject"));
    QVERIFY(holder.project()->isUnsaved());
    QVERIFY(holder.events.isEmpty());
}

void TestProjectHolder::autosaveAndRecovery()
{
    RecordingHolder holder;
    holder.createProject();
    holder.project()->sites().first()->createArea();
    holder.autosave(path("autosave.svProject"));
    QCOMPARE(holder.project()->fileName(), QStringLiteral("New Project"));
    QVERIFY(holder.project()->isUnsaved());
    holder.autosave(path("blocker-missing/autosave.svProject"));
    QVERIFY(m_errors.isEmpty());

    holder.events.clear();
    holder.openAutosave(path("autosave.svProject"));
    QCOMPARE(holder.events, (QStringList{"installed ", "projectChanged"}));
    QCOMPARE(holder.project()->sites().first()->areas().size(), 2);
    QVERIFY(holder.project()->isNew());
    QVERIFY(holder.project()->isUnsaved());
}

void TestProjectHolder::nothingToSaveWithoutProject()
{
    RecordingHolder holder;
    holder.saveProject(path("x.svProject"));
    holder.autosave(path("y.svProject"));
    QVERIFY(!QFile::exists(path("x.svProject")));
    QVERIFY(!QFile::exists(path("y.svProject")));
    QVERIFY(holder.events.isEmpty());
}

QTEST_MAIN(TestProjectHolder)
#include "tst_projectholder.moc"
