// The Report page on the sample project: the compliance summary of the chosen
// assessment, the assessment information dialog, and its three large buttons.
#include "app/model.h"
#include "app/survey.h"
#include "document/area.h"
#include "document/config.h"
#include "document/result.h"
#include "document/signalsla.h"
#include "document/site.h"
#include "heatmap/heatvorn.h"
#include "heatmapfixture.h"
#include "pages/report/reportmodewindow.h"
#include "pages/results/resultsmodel.h"
#include "pages/results/resultsview.h"
#include "report/compliance.h"
#include "testcontroller.h"

#include <QAction>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The sample is opened in place; the one test that saves writes to a temporary directory, so the
// sample stays unchanged.
const QString examplePath = QStringLiteral(SV_SOURCE_DIR "/examples/clinic-ward.svProject");

// Types the text into the field and leaves it with Return.
void enter(QWidget *dialog, const char *field, const QString &text)
{
    auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(field));
    // A failure here leaves only this helper: it is recorded, but the calling test runs on.
    QVERIFY2(edit, field);
    // The typed keys replace the stored text instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Return makes the line edit emit editingFinished, which is what stores the text.
    QTest::keyClick(edit, Qt::Key_Return);
}

QPushButton *doneButton(QWidget *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        // The button has no object name, so it is recognised by its text, which includes the
        // shortcut mark.
        if (button->text() == QLatin1String("&Done"))
            return button;
    }
    return nullptr;
}

} // namespace

// One model and the two controller actions serve the whole run, while the results model, the
// selection and the page are made anew for each test. A test may therefore replace the project or
// change its settings, as the next init() opens the sample again.
class TestReportPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Result *>();
        auto *controller = static_cast<TestController *>(SvApplication::controller());
        // Both actions must exist before the first page is built, because its constructor looks
        // them up by name and would otherwise make blank buttons.
        m_generate = controller->addAction(QStringLiteral("generateReportAction"));
        m_generate->setText(QStringLiteral("Generate\nReport"));
        m_export = controller->addAction(QStringLiteral("exportDataAction"));
        m_export->setText(QStringLiteral("Export\nData"));
        // The model also comes before any page, so that the page finds a survey and an analysis to
        // connect to.
        m_model = new SvModel(this);
    }

    void init()
    {
        m_results = new ResultsModel;
        m_selection = new QItemSelectionModel(m_results);
        // The page is built before the project is opened, so it has to learn of the area through
        // the survey's signal, as nothing here hands it over.
        m_page = new ReportModeWindow(m_results, m_selection);
        m_page->resize(900, 600);
        m_page->show();
        m_model->openProject(examplePath);
        // A failure in init() skips the test function, so the tests do not run without a project.
        QVERIFY(m_model->project());
        m_area = m_model->project()->sites().first()->areas().first();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }

    void cleanup()
    {
        // The order matters: the page's view uses both models, and the selection model is a child
        // of the results model, so deleting the results model first would delete it too and leave
        // a dangling pointer for the next line.
        delete m_page;
        delete m_selection;
        delete m_results;
    }

    void buttonsOfThePage()
    {
        QCOMPARE(m_page->windowTitle(), QStringLiteral("Report"));
        auto *text = qobject_cast<QTextEdit *>(m_page->centralWidget());
        QVERIFY(text && text->isReadOnly());
        QCOMPARE(text->document(), m_page->document());
        auto *dock = m_page->findChild<QDockWidget *>(QStringLiteral("Report"));
        QVERIFY(dock);
        // Exactly this one feature: the dock can be moved, but neither closed nor floated.
        QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable);
        QCOMPARE(m_page->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        // Children are listed in the order they were created, so the comparison of texts below
        // also checks the order of the buttons.
        const QList<QToolButton *> buttons = dock->findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), 3);
        QStringList texts;
        for (QToolButton *button : buttons) {
            QVERIFY(button->autoRaise());
            QCOMPARE(button->iconSize(), QSize(48, 48));
            QCOMPARE(button->width(), 168);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            texts << button->text();
        }
        QCOMPARE(texts, QStringList({"Assessment\nInformation", "Generate\nReport", "Export\nData"}));
        QVERIFY(!buttons.first()->icon().isNull());
        QCOMPARE(buttons.first()->defaultAction()->objectName(), QStringLiteral("surveyInfoAction"));

        // The report and export commands are the controller's, reached by a click.
        QSignalSpy generated(m_generate, &QAction::triggered);
        QSignalSpy exported(m_export, &QAction::triggered);
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        QTest::mouseClick(buttons.at(2), Qt::LeftButton);
        QCOMPARE(generated.count(), 1);
        QCOMPARE(exported.count(), 1);
    }

    void summaryOfTheChosenAssessment()
    {
        // Opening a project alone shows no summary; an assessment has to be chosen first.
        QVERIFY(m_page->document()->isEmpty());
        Result *sample = m_area->results().first();
        m_page->resultsView()->defaultSelection();
        QCOMPARE(m_page->selectedResult(), sample);
        HeatVorn *heatVorn = m_model->analysis()->active();
        QCOMPARE(heatVorn, m_model->analysis()->find(sample));
        // The expected text is generated directly from the active tree, apart from the page's own
        // path.
        Compliance expected(heatVorn);
        const QString summary = expected.generate().toPlainText();
        // Without this check two empty texts would compare as equal and the test would pass.
        QVERIFY(summary.contains(QStringLiteral("Signal Strength")));
        QCOMPARE(m_page->document()->toPlainText(), summary);
        auto *text = qobject_cast<QTextEdit *>(m_page->centralWidget());
        QCOMPARE(text->textCursor().position(), 0);

        // A new grading shows at once; another area empties the page.
        sample->config()->signalSla()->setTargetRfSignal(QStringLiteral("-30"));
        sample->config()->signalSla()->setMinRfSignal(QStringLiteral("-40"));
        // New thresholds leave the same tree object active; regenerate() then rebuilds its
        // contents.
        QCOMPARE(m_model->analysis()->active(), heatVorn);
        m_model->analysis()->regenerate();
        // No event loop runs in between, so the page must have been rewritten before regenerate()
        // returned.
        QVERIFY(m_page->document()->toPlainText() != summary);
        // The new area has no assessments yet, hence the empty page and zero rows.
        m_model->survey()->setActiveArea(m_model->project()->sites().first()->createArea());
        QVERIFY(m_page->document()->isEmpty());
        QCOMPARE(m_results->rowCount(), 0);
    }

    // A large assessment's summary waits for its tree, on choosing it, on a new grading
    // in steps and on a change of the assessment alike, and the page shows nothing stale
    // meanwhile; a whole regeneration shows it at once.
    void largeAssessmentSummaryWaitsForItsTree()
    {
        // One above the limit, so the tree is computed in steps now and still is after the last
        // measurement is removed below.
        Result *large = Fixture::walkAssessment(m_area, HeatVorn::stepwiseFromCycles + 1);
        m_page->resultsView()->select(large);
        HeatVorn *heatVorn = m_model->analysis()->active();
        QVERIFY(heatVorn && heatVorn->isGenerating());
        QVERIFY(m_page->document()->isEmpty());
        // The macro keeps the event loop running, which the steps need, and gives up after 120000
        // ms, that is two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(!heatVorn->isGenerating(), 120000);
        const QString summary = Compliance(heatVorn).generate().toPlainText();
        QVERIFY(summary.contains(QStringLiteral("Signal Strength")));
        QCOMPARE(m_page->document()->toPlainText(), summary);

        QSignalSpy regenerated(m_model->analysis(), &Analysis::regenerated);
        m_model->analysis()->regenerateInSteps();
        QVERIFY(heatVorn->isGenerating());
        QVERIFY(m_page->document()->isEmpty());
        // The analysis reports a regeneration in steps only when it is complete: the count is 0
        // while the steps run and 1 afterwards.
        QCOMPARE(regenerated.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!heatVorn->isGenerating(), 120000);
        QCOMPARE(regenerated.count(), 1);
        // Nothing in the assessment has changed, so the rebuilt tree must give the same summary as
        // before.
        QCOMPARE(m_page->document()->toPlainText(), summary);

        // The page is emptied by hand so that the summary found afterwards can only have been
        // written by this regeneration.
        m_page->document()->clear();
        m_model->analysis()->regenerate();
        // Unlike the stepwise call, regenerate() finishes before it returns, even for an
        // assessment of this size.
        QVERIFY(!heatVorn->isGenerating());
        QCOMPARE(m_page->document()->toPlainText(), summary);

        large->removeLastMeasurement();
        QVERIFY(heatVorn->isGenerating());
        QVERIFY(m_page->document()->isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!heatVorn->isGenerating(), 120000);
        // The data has changed, so the expected text is generated again instead of reusing the
        // earlier summary.
        QCOMPARE(m_page->document()->toPlainText(), Compliance(heatVorn).generate().toPlainText());
    }

    void assessmentInformationIsStoredAndSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ward.svProject"));
        bool hasDone = false;
        // The answer must be arranged before the action is triggered, since the dialog's exec()
        // blocks until it is closed. The captured locals are still alive then.
        answerNextDialog([&](QWidget *dialog) {
            // The finding is kept and checked after the dialog closes, because a failed check in
            // here would leave only the lambda.
            hasDone = doneButton(dialog);
            enter(dialog, "SiteLocationLineEdit", QStringLiteral("St. Mary's, ward 3"));
            // The tags must come back unchanged from the field, the configuration and the saved
            // file, showing that the text is kept as typed.
            enter(dialog, "TestedByLineEdit", QStringLiteral("<b>J. Doe</b>"));
            enter(dialog, "TestDescLineEdit", QStringLiteral("Night shift walk"));
            QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        });
        m_page->findChild<QAction *>(QStringLiteral("surveyInfoAction"))->trigger();
        QVERIFY(hasDone);
        Config *config = m_model->project()->firstConfig();
        QCOMPARE(config->siteLocation(), QStringLiteral("St. Mary's, ward 3"));
        QCOMPARE(config->testedBy(), QStringLiteral("<b>J. Doe</b>"));
        QCOMPARE(config->testDescription(), QStringLiteral("Night shift walk"));
        QVERIFY(m_model->project()->isUnsaved());

        QVERIFY(m_model->saveProject(path));
        m_model->openProject(path);
        // Reopening replaces the project, so the configuration is fetched again rather than read
        // through the earlier pointer.
        QCOMPARE(m_model->project()->firstConfig()->testedBy(), QStringLiteral("<b>J. Doe</b>"));

        // The next dialog starts from what was stored.
        QString shown;
        answerNextDialog([&](QWidget *dialog) {
            shown = dialog->findChild<QLineEdit *>(QStringLiteral("TestedByLineEdit"))->text();
            QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        });
        m_page->findChild<QAction *>(QStringLiteral("surveyInfoAction"))->trigger();
        QCOMPARE(shown, QStringLiteral("<b>J. Doe</b>"));
    }

    void projectWithoutConfigurationGivesAnEmptyDialog()
    {
        m_model->setProject(new Project);
        QVERIFY(!m_model->project()->firstConfig());
        // The value -1 means the dialog never appeared, so 0 afterwards proves that it opened and
        // had no fields.
        int fields = -1;
        bool hasDone = false;
        answerNextDialog([&](QWidget *dialog) {
            fields = dialog->findChildren<QLineEdit *>().size();
            hasDone = doneButton(dialog);
            QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        });
        m_page->findChild<QAction *>(QStringLiteral("surveyInfoAction"))->trigger();
        QCOMPARE(fields, 0);
        QVERIFY(hasDone);
    }

private:
    SvModel *m_model = nullptr;
    QAction *m_generate = nullptr;
    QAction *m_export = nullptr;
    ResultsModel *m_results = nullptr;
    QItemSelectionModel *m_selection = nullptr;
    ReportModeWindow *m_page = nullptr;
    // Belongs to the opened project, so it is valid only while that project is, and init() sets it
    // again for each test.
    Area *m_area = nullptr;
};

SV_PAGE_TEST_MAIN(TestReportPage)
#include "tst_reportpage.moc"
