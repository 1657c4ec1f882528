// The Analysis and Report pages and the SLA editors in the running program on the
// sample project: the report and the export reached from the Report page's buttons,
// the choice of assessment shared by both pages, the editors on the Advanced page.
#include "runningshell.h"

#include "app/model.h"
#include "document/area.h"
#include "document/config.h"
#include "document/project.h"
#include "document/result.h"
#include "document/signalsla.h"
#include "document/site.h"
#include "pagekit/mode.h"
#include "pagekit/svapplication.h"
#include "pages/advanced/advancedwindow.h"
#include "pages/analysis/analysiswindow.h"
#include "pages/report/reportmodewindow.h"
#include "pages/results/resultsmodel.h"
#include "pages/results/resultsview.h"
#include "pages/slas/signalmodel.h"
#include "pages/slas/signalwidget.h"
#include "pages/slas/trafficslamodel.h"
#include "pages/slas/trafficwidget.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/reportwindow.h"
#include "shell/userinterface.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The source directory is compiled in, so the test does not depend on the folder it is started
// from.
const QString examplePath = QStringLiteral(SV_SOURCE_DIR "/examples/clinic-ward.svProject");

// Finds a button by the object name of its action, the name given in createAction(), so a changed
// label does not break the test. Returns null when the page has no such button.
QToolButton *buttonFor(QWidget *page, const char *actionName)
{
    for (QToolButton *button : page->findChildren<QToolButton *>()) {
        if (button->defaultAction() && button->defaultAction()->objectName() == QLatin1String(actionName))
            return button;
    }
    return nullptr;
}

} // namespace

class TestAssessmentPages : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function, so each one starts with a fresh shell and an
    // unchanged sample project. If a check here fails, the test function is skipped.
    void init()
    {
        m_shell.reset(new RunningShell({QStringLiteral("sitrova"), examplePath}));
        QCOMPARE(m_shell->model->project()->fileName(), examplePath);
        m_analysis = m_shell->window->findChild<AnalysisWindow *>();
        m_report = m_shell->window->findChild<ReportModeWindow *>();
        QVERIFY(m_analysis && m_report);
    }
    void cleanup() { m_shell.reset(); }

    // Clicking the assessment on the Report page and then its buttons: the report in
    // the report window, and both export files.
    void reportAndExportFromTheReportPage()
    {
        const QList<Mode *> modes = m_shell->window->modeSelector()->modes();
        // The page has to be shown before the list is clicked: visualRect() needs a laid-out view
        // to give a usable position.
        modes.at(4)->action->trigger();
        QCOMPARE(m_shell->window->stack()->currentWidget(), m_report);
        QVERIFY(m_report->document()->isEmpty());
        ResultsView *list = m_report->resultsView();
        QCOMPARE(list->model()->rowCount(), 1);
        // Mouse events of an item view go to its viewport, whose coordinates visualRect() uses.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        Result *sample = m_shell->model->project()->sites().first()->areas().first()->results().first();
        QCOMPARE(m_report->selectedResult(), sample);
        // generateReport() and exportData() take the assessment from the analysis, not from the
        // Report page. Without this shared choice the buttons below would only raise a warning.
        QCOMPARE(m_analysis->activeResult(), sample);
        QVERIFY(m_report->document()->toPlainText().contains(QStringLiteral("Signal Strength")));

        // The report is generated inside the click, so the window can be checked straight after
        // it.
        QTest::mouseClick(buttonFor(m_report, "generateReportAction"), Qt::LeftButton);
        ReportWindow *window = m_shell->ui->reportWindow();
        QVERIFY(window->isVisible());
        QVERIFY(window->view()->document()->toPlainText().contains(QStringLiteral("Compliance Summary")));

        QTemporaryDir out;
        // The answer is prepared before the click, because exportData() waits for the file dialog
        // within it.
        answerFileDialog(out.filePath(QStringLiteral("ward")));
        QTest::mouseClick(buttonFor(m_report, "exportDataAction"), Qt::LeftButton);
        // The base name "ward" gives both files, and comparing the whole listing also shows that
        // nothing else was written. entryList() sorts by name, so the csv comes first.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList({"ward.csv", "ward.odt"}));
    }

    // One choice for both pages, also after a page's own list was used; a signal SLA
    // changed on the Analysis page regrades the Report page's summary and marks the
    // project unsaved.
    void choiceAndGradingSharedByBothPages()
    {
        Area *area = m_shell->model->project()->sites().first()->areas().first();
        Result *sample = area->results().first();
        // Merging a single result gives a second one beside the sample, so that there are two to
        // choose between.
        Result *copy = area->mergeResults({sample});
        // The choice is made once from each page, copy here and sample on the Analysis page, so
        // both directions of the sharing are checked.
        m_report->resultsView()->select(copy);
        QCOMPARE(m_analysis->activeResult(), copy);
        m_analysis->resultsView()->select(sample);
        QCOMPARE(m_report->selectedResult(), sample);
        QCOMPARE(m_analysis->activeResult(), sample);
        const QString summary = m_report->document()->toPlainText();
        QVERIFY(summary.contains(QStringLiteral("Signal Strength")));
        QTemporaryDir dir;
        // Saving clears the unsaved mark, so the mark checked at the end can only come from the
        // SLA change. The copy goes to a temporary folder and leaves the sample file alone.
        QVERIFY(m_shell->model->saveProject(dir.filePath(QStringLiteral("ward.svProject"))));
        QVERIFY(!m_shell->model->project()->isUnsaved());

        // Registered before the button is clicked further down, since the dialog is answered while
        // that click is being handled.
        answerNextDialog([](QWidget *dialog) {
            auto *view = dialog->findChild<QTableView *>();
            QVERIFY(view);
            // Each pair is a column and the text typed into row 0: column 2 gets -30, then column
            // 1 gets -40. Column 2 is the target signal that is read back below.
            for (const auto &cell : {std::make_pair(2, "-30"), std::make_pair(1, "-40")}) {
                const QModelIndex index = view->model()->index(0, cell.first);
                view->setCurrentIndex(index);
                view->edit(index);
                // While a cell is being edited, indexWidget() returns its editor; null means that
                // editing did not start.
                auto *editor = qobject_cast<QAbstractSpinBox *>(view->indexWidget(index));
                QVERIFY(editor);
                // The old value is selected so that the typed one replaces it instead of being
                // added to it.
                editor->selectAll();
                QTest::keyClicks(editor, QLatin1String(cell.second));
                QTest::keyClick(editor, Qt::Key_Return);
                // The delegate commits the value through a queued call after Return, so the events
                // are processed before the next cell is opened.
                QCoreApplication::processEvents();
            }
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("&OK"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        for (QPushButton *button : m_analysis->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Change Signal SLA"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(sample->config()->signalSla()->targetRfSignal(), QStringLiteral("-30"));
        // Compared with the text taken before the edit, as the new grading has to reach the Report
        // page without a new selection.
        QVERIFY(m_report->document()->toPlainText() != summary);
        QVERIFY(m_shell->model->project()->isUnsaved());
    }

    void slaEditorsOnTheAdvancedPage()
    {
        auto *advanced = m_shell->window->findChild<AdvancedWindow *>();
        auto *traffic = qobject_cast<TrafficWidget *>(advanced->page(AdvancedWindow::ApplicationSlaPage));
        auto *signal = qobject_cast<SignalWidget *>(advanced->page(AdvancedWindow::SignalSlaPage));
        QVERIFY(traffic && signal);
        Config *first = m_shell->model->project()->firstConfig();
        QCOMPARE(signal->model()->signalSla(), first->signalSla());
        QCOMPARE(signal->model()->index(0, 2).data().toString(), first->signalSla()->targetRfSignal());
        // The traffic model is a tree with the SLAs as children of its top rows, so the children
        // are summed: two groups with 3 and 4 entries would give 7.
        int rows = 0;
        for (int row = 0; row < traffic->model()->rowCount(); ++row)
            rows += traffic->model()->rowCount(traffic->model()->index(row, 0));
        QCOMPARE(rows, first->trafficSlas().size());

        // A new project: both editors show its configuration.
        m_shell->model->createProject();
        // The configuration is looked up again, because the pointer taken above belongs to the
        // former project.
        QCOMPARE(signal->model()->signalSla(), m_shell->model->project()->firstConfig()->signalSla());
    }

private:
    // Owns everything the test looks at. The two page pointers below belong to its window, so they
    // are valid only from init() until cleanup().
    std::unique_ptr<RunningShell> m_shell;
    AnalysisWindow *m_analysis = nullptr;
    ReportModeWindow *m_report = nullptr;
};

SV_SHELL_TEST_MAIN(TestAssessmentPages)
#include "tst_assessmentpages.moc"
