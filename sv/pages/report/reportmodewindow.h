#pragma once

#include "document/area.h"
#include "document/result.h"
#include "pagekit/modewindow.h"

#include <QPointer>

class HeatVorn;
class QItemSelectionModel;
class QTextDocument;
class QTextEdit;
class ResultsModel;
class ResultsView;

// The Report page: the compliance summary of the chosen assessment, the shared list
// of assessments, and the buttons for the assessment information, the report and
// the export.
class ReportModeWindow : public ModeWindow
{
    Q_OBJECT
public:
    ReportModeWindow(ResultsModel *resultsModel, QItemSelectionModel *selectionModel);

    QTextDocument *document() const { return m_document; }
    ResultsView *resultsView() const { return m_resultsView; }
    Result *selectedResult() const { return m_selected; }

public slots:
    void select(Result *result);
    void surveyFinished();
    void watch(Area *area);
    void regenerated(HeatVorn *heatVorn);
    void displayAssessmentInfo();

private:
    void createReportDock();
    void showCompliance(HeatVorn *heatVorn);
    // At once, or once a tree computed in steps is complete; and again after each
    // rebuild of that tree, with nothing shown meanwhile.
    void showComplianceWhenGenerated(HeatVorn *heatVorn);
    void showComplianceOnceGenerated(HeatVorn *heatVorn);

    QTextEdit *m_textView;
    QTextDocument *m_document;
    ResultsView *m_resultsView;
    QPointer<Result> m_selected;
    QPointer<Area> m_area;
    QMetaObject::Connection m_waitForTree;
    QMetaObject::Connection m_followTree;
    // The tree whose summary the page shows, or waits for.
    QPointer<HeatVorn> m_shown;
};
