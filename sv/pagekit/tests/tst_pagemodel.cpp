// The one way pages reach the model: every answer is null without a model root or
// without a project, and follows the root's current project once there is one.
#include "app/model.h"
#include "document/project.h"
#include "pagekit/pagemodel.h"
#include "testcontroller.h"

#include <QtTest>

class TestPageModel : public QObject
{
    Q_OBJECT

private slots:
    void withoutModelRootEveryAnswerIsNull()
    {
        QVERIFY(!Model::instance());
        QVERIFY(!PageModel::root());
        QVERIFY(!PageModel::project());
        QVERIFY(!PageModel::config());
        QVERIFY(!PageModel::survey());
        QVERIFY(!PageModel::analysis());
        QVERIFY(!PageModel::repoBridge());
        QObject receiver;
        PageModel::connectProjectChanged(&receiver, [] { QFAIL("no root, no signal"); });
    }

    void followsTheCurrentProject()
    {
        SvModel model;
        QCOMPARE(PageModel::root(), &model);
        QCOMPARE(PageModel::survey(), model.survey());
        QCOMPARE(PageModel::analysis(), model.analysis());
        QCOMPARE(PageModel::repoBridge(), model.repoBridge());
        QVERIFY(!PageModel::project());
        QVERIFY(!PageModel::config());

        int changes = 0;
        QObject receiver;
        PageModel::connectProjectChanged(&receiver, [&changes] { ++changes; });
        model.createProject();
        QCOMPARE(changes, 1);
        QVERIFY(PageModel::project());
        QCOMPARE(PageModel::project(), model.project());
        QVERIFY(PageModel::config());
        QCOMPARE(PageModel::config(), model.project()->firstConfig());

        // Another project: the answers are those of the new one.
        model.createProject();
        QCOMPARE(changes, 2);
        QCOMPARE(PageModel::project(), model.project());
        QCOMPARE(PageModel::config(), model.project()->firstConfig());
    }
};

SV_PAGE_TEST_MAIN(TestPageModel)

#include "tst_pagemodel.moc"
