#include "project.h"
#include "projectholder.h"

#include <QSignalSpy>
#include <QtTest>

// A holder that must keep its project (as the model root does while an assessment runs)
// refuses every replacement and loses nothing.
class TestProjectRefusal : public QObject
{
    Q_OBJECT

    class Busy : public ProjectHolder
    {
    public:
        bool busy = false;
        int asked = 0;

    protected:
        bool mayReplaceProject() const override
        {
            ++const_cast<Busy *>(this)->asked;
            return !busy;
        }
    };

private slots:
    void refusedWhileBusy();
};

void TestProjectRefusal::refusedWhileBusy()
{
    Busy holder;
    holder.createProject();
    Project *current = holder.project();
    QVERIFY(current);
    holder.busy = true;
    QSignalSpy changed(&holder, &ProjectHolder::projectChanged);
    holder.createProject();
    holder.openProject(QStringLiteral("/nonexistent/file.svp"));
    QPointer<Project> offered = new Project;
    QVERIFY(!holder.setProject(offered));
    QVERIFY(!offered);
    QCOMPARE(holder.project(), current);
    QCOMPARE(changed.count(), 0);
    QVERIFY(holder.asked >= 3);
    // Installing the current project again is no replacement.
    QVERIFY(holder.setProject(current));
    holder.busy = false;
    holder.createProject();
    QVERIFY(holder.project() != current);
}

QTEST_GUILESS_MAIN(TestProjectRefusal)
#include "tst_projectrefusal.moc"
