/*
 * Lets the user choose an assessment and shows its compliance summary as read-only text. A choice
 * in the results view reaches select(), which makes the assessment's tree the active one; the
 * summary is written at once or, if the tree is still being computed, when it reports completion.
 * Two stored connections tie the page to that tree, one for its clearing and one for its
 * completion. Each is dropped before it is replaced, so a tree left for another choice no longer
 * writes here.
 */
#include "reportmodewindow.h"

#include "app/survey.h"
#include "pagekit/pagecontroller.h"
#include "pagekit/pagemodel.h"
#include "pagekit/svapplication.h"
#include "pagekit/themeicon.h"
#include "pages/results/resultsmodel.h"
#include "pages/results/resultsview.h"
#include "report/compliance.h"
#include "surveyinfowidget.h"

#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *largeButton(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedWidth(168);
    // Without an action the button stays blank and does nothing. With one, the button takes its
    // text, icon and enabled state from the action and follows later changes.
    if (action)
        button->setDefaultAction(action);
    return button;
}

} // namespace

ReportModeWindow::ReportModeWindow(ResultsModel *resultsModel, QItemSelectionModel *selectionModel)
    : ModeWindow(QStringLiteral("Report")), m_textView(new QTextEdit(this)), m_document(new QTextDocument(this)),
      m_resultsView(new ResultsView(resultsModel, selectionModel))
{
    m_textView->setReadOnly(true);
    // The document is a child of the window, which therefore still owns it; the text view only
    // displays it.
    m_textView->setDocument(m_document);
    setCentralWidget(m_textView);

    auto *assessments = new QDockWidget(QStringLiteral("Assessments"), this);
    assessments->setObjectName(QStringLiteral("Assessments"));
    // Leaving out the closable feature means the user cannot close the list and lose the way to
    // choose an assessment.
    assessments->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // The results view was created without a parent; the dock takes ownership of it here.
    assessments->setWidget(m_resultsView);
    addDockWidget(Qt::LeftDockWidgetArea, assessments);
    createReportDock();

    connect(m_resultsView, &ResultsView::selected, this, &ReportModeWindow::select);
    // Survey and analysis are looked up once, so they must exist before the page is built for
    // their signals to arrive.
    if (Survey *survey = PageModel::survey()) {
        connect(survey, &Survey::finished, this, &ReportModeWindow::surveyFinished);
        connect(survey, &Survey::areaChanged, this, &ReportModeWindow::watch);
    }
    if (Analysis *analysis = PageModel::analysis())
        connect(analysis, &Analysis::regenerated, this, &ReportModeWindow::regenerated);
}

void ReportModeWindow::createReportDock()
{
    auto *info = new QAction(themeIcon(QStringLiteral("document-properties")),
                             QStringLiteral("Assessment\nInformation"), this);
    info->setObjectName(QStringLiteral("surveyInfoAction"));
    connect(info, &QAction::triggered, this, &ReportModeWindow::displayAssessmentInfo);

    // The report and export actions belong to the controller and are found by name, so they must
    // be registered before this window is constructed.
    PageController *ui = SvApplication::controller();
    auto *dock = new QDockWidget(QStringLiteral("Report"), this);
    dock->setObjectName(QStringLiteral("Report"));
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto *holder = new QWidget(dock);
    auto *layout = new QVBoxLayout(holder);
    layout->addWidget(largeButton(info, holder));
    layout->addWidget(largeButton(ui ? ui->findAction(QStringLiteral("generateReportAction")) : nullptr, holder));
    layout->addWidget(largeButton(ui ? ui->findAction(QStringLiteral("exportDataAction")) : nullptr, holder));
    layout->addStretch();
    layout->setAlignment(Qt::AlignHCenter);
    dock->setWidget(holder);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void ReportModeWindow::select(Result *result)
{
    Analysis *analysis = PageModel::analysis();
    // A result without a tree changes nothing: the earlier choice and its summary stay.
    HeatVorn *heatVorn = analysis ? analysis->prepare(result) : nullptr;
    if (!heatVorn)
        return;
    m_selected = result;
    // The tree must be active before a summary is requested, because the completion handler writes
    // only for the active tree.
    analysis->setActive(heatVorn);
    showComplianceWhenGenerated(heatVorn);
}

void ReportModeWindow::regenerated(HeatVorn *heatVorn)
{
    // A rebuild of the tree shown is followed already: its summary is up or on its way.
    if (heatVorn && heatVorn != m_shown)
        showComplianceWhenGenerated(heatVorn);
}

void ReportModeWindow::showComplianceWhenGenerated(HeatVorn *heatVorn)
{
    // On the first call the stored connection is still empty, and disconnecting an empty
    // connection does nothing.
    disconnect(m_followTree);
    m_shown = heatVorn;
    // Whatever rebuilds the tree (new SLAs, a removed measurement), the summary of the
    // old layers goes with them.
    m_followTree = connect(heatVorn, &HeatVorn::cleared, this, [this, heatVorn] {
        m_document->clear();
        showComplianceOnceGenerated(heatVorn);
    });
    // Even a tree that is already being computed empties the page first, so the previous
    // assessment's summary is not read as this one's.
    if (heatVorn->isGenerating()) {
        m_document->clear();
        showComplianceOnceGenerated(heatVorn);
        return;
    }
    // An earlier choice may still be waiting for its tree; without this its completion handler
    // would stay connected.
    disconnect(m_waitForTree);
    showCompliance(heatVorn);
}

void ReportModeWindow::showComplianceOnceGenerated(HeatVorn *heatVorn)
{
    disconnect(m_waitForTree);
    m_waitForTree = connect(heatVorn, &HeatVorn::generated, this, [this, heatVorn] {
        // The wait serves one completion. The connection to cleared remains and sets up a new wait
        // at the next rebuild.
        disconnect(m_waitForTree);
        Analysis *analysis = PageModel::analysis();
        // Another tree may have become active while this one was being computed; its page must not
        // be overwritten.
        if (analysis && analysis->active() == heatVorn)
            showCompliance(heatVorn);
    });
}

void ReportModeWindow::showCompliance(HeatVorn *heatVorn)
{
    Compliance compliance(heatVorn);
    m_document->clear();
    QTextCursor cursor(m_document);
    cursor.insertFragment(compliance.generate());
    // Inserting leaves the cursor at the end of the text; moving it back makes the view open at
    // the top of the summary.
    cursor.movePosition(QTextCursor::Start);
    m_textView->setTextCursor(cursor);
}

void ReportModeWindow::watch(Area *area)
{
    m_area = area;
    m_resultsView->resultsModel()->setArea(area);
    // The text describes an assessment of the area just left.
    m_document->clear();
}

void ReportModeWindow::surveyFinished()
{
    // The result is chosen through the results view, whose selected signal leads to select(), so
    // list and summary agree.
    if (Survey *survey = PageModel::survey())
        m_resultsView->select(survey->result());
}

void ReportModeWindow::displayAssessmentInfo()
{
    // The dialog lives on the stack and takes its children with it when exec() returns. The fields
    // store their text as they are left, so there is nothing to apply on Done.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Assessment Information"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new SurveyInfoWidget(&dialog));
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *done = new QPushButton(QStringLiteral("&Done"), &dialog);
    connect(done, &QPushButton::released, &dialog, &QDialog::accept);
    row->addWidget(done);
    layout->addLayout(row);
    dialog.exec();
}
