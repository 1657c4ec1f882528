#pragma once

#include "document/area.h"
#include "document/result.h"
#include "heatmap/backgroundpainter.h"
#include "heatmap/layer.h"
#include "heatmap/layerscene.h"
#include "heatmap/layerscenecache.h"
#include "pagekit/modewindow.h"

#include <QPointer>
#include <QSet>

class AreaWidget;
class HeatVorn;
class LayersView;
class ResultsModel;
class ResultsView;
class QDialog;
class QItemSelectionModel;
class QProgressDialog;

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
    // The scene of the layer on show, if any. A chosen layer's map is painted on
    // another thread; until it is there the one before stays on show.
    LayerScene *shownScene() const { return m_scene; }
    Layer *shownLayer() const { return m_layer; }
    bool isPainting() const { return m_painter.isBusy(); }
    // The painted scenes the page keeps besides the one on show.
    const LayerSceneCache &sceneCache() const { return m_scenes; }
    // The progress shown while the chosen assessment's layers are computed.
    QProgressDialog *progressDialog() const { return m_progress; }

public slots:
    void watch(Area *area);
    void activateHeatVorn(Result *result);
    void showLayer(Layer *layer);
    void clearLayer();
    void updateDrawingName(const QString &name);
    void surveyFinished();
    void regenerate();
    // Runs the merge wizard modally.
    void launchMergeWizard();
    // Makes the assessment the active one and offers its actions in a menu at the
    // point, in the results view's coordinates.
    void showResultsActionsMenu(Result *result, const QPoint &point);
    void showTrafficSlaDialog();
    void showSignalSlaDialog();
    void showMergeResultsDialog();
    void removeResult();
    void renameResult();

private:
    void createAssessmentsDock();
    void createHeatVornDock();
    void createProgressDialog();
    // True when the dialog was accepted.
    bool runSlaDialog(QDialog *dialog);
    void slasChanged();
    // Shows the tree at once; a large one is computed in steps meanwhile, the chosen
    // layer first, and each layer is shown as soon as it is computed.
    void showTreeWhileGenerated(HeatVorn *heatVorn);
    void showTree(HeatVorn *heatVorn);
    // The layer if it has still to be computed, asked for first.
    bool awaitComputed(Layer *layer);
    void showScene(Layer *layer, LayerScene *scene);
    // Drops the kept maps when anything the layer's map is painted from changes.
    void watchPaintInputs(Layer *layer);
    // Paints the layer on show anew: no map painted before the change stays.
    void paintInputsChanged();

    AreaWidget *m_drawingView;
    ResultsView *m_resultsView;
    LayersView *m_layersView;
    QPointer<Area> m_area;
    QPointer<Result> m_activeResult;
    QPointer<LayerScene> m_scene;
    QPointer<Layer> m_layer;
    LayerSceneCache m_scenes;
    BackgroundPainter m_painter;
    QProgressDialog *m_progress = nullptr;
    QMetaObject::Connection m_waitForTree;
    QMetaObject::Connection m_treeProgress;
    QMetaObject::Connection m_layerComputed;
    // The chosen layer, while it is still to be computed.
    QPointer<Layer> m_awaited;
    // Results whose changes already refresh the page.
    QSet<Result *> m_watchedResults;
};
