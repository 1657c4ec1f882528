#pragma once

#include "document/area.h"
#include "document/result.h"
#include "heatmap/layerscene.h"
#include "pagekit/modewindow.h"

#include <QPointer>
#include <QSet>

class AreaWidget;
class Layer;
class LayersView;
class ResultsModel;
class ResultsView;
class QDialog;
class QItemSelectionModel;

// The Analysis page: the assessments of the surveyed area, the layer tree of the
// chosen one, and the heat map of the chosen layer over the floor drawing.
class AnalysisWindow : public ModeWindow
{
    Q_OBJECT
public:
    AnalysisWindow(ResultsModel *resultsModel, QItemSelectionModel *selectionModel);

    AreaWidget *drawingView() const { return m_drawingView; }
    ResultsView *resultsView() const { return m_resultsView; }
    LayersView *layersView() const { return m_layersView; }
    Result *activeResult() const { return m_activeResult; }
    // The scene of the layer on show, if any.
    LayerScene *shownScene() const { return m_scene; }

public slots:
    void watch(Area *area);
    void activateHeatVorn(Result *result);
    void showLayer(Layer *layer);
    void clearLayer();
    void updateDrawingName(const QString &name);
    void surveyFinished();
    void regenerate();
    void showTrafficSlaDialog();
    void showSignalSlaDialog();
    void showMergeResultsDialog();
    void removeResult();
    void renameResult();

private:
    void createAssessmentsDock();
    void createHeatVornDock();
    // True when the dialog was accepted.
    bool runSlaDialog(QDialog *dialog);
    void slasChanged();

    AreaWidget *m_drawingView;
    ResultsView *m_resultsView;
    LayersView *m_layersView;
    QPointer<Area> m_area;
    QPointer<Result> m_activeResult;
    QPointer<LayerScene> m_scene;
    // Results whose changes already refresh the page.
    QSet<Result *> m_watchedResults;
};
