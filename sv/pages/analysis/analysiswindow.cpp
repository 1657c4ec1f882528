/*
 * Turns a chosen assessment into a heat map over the drawing. A selected result is prepared into a
 * HeatVorn, whose tree fills the layers view; the layer chosen there goes to showLayer, which
 * waits for its computation, asks for a background painting or takes a painted scene, and
 * showScene puts it on the view. Changes of a result, its SLAs or the paint inputs enter the same
 * path again, at activateHeatVorn or at showLayer. The members m_activeResult, m_awaited, m_layer
 * and m_scene record how far the path has come.
 */
#include "analysiswindow.h"

#include "app/survey.h"
#include "base/notice.h"
#include "confirmationdialog.h"
#include "document/area.h"
#include "document/config.h"
#include "document/result.h"
#include "heatmap/heatvorn.h"
#include "heatmap/layer.h"
#include "heatmap/layerscene.h"
#include "pagekit/areawidget.h"
#include "pagekit/pagecontroller.h"
#include "pagekit/pagemodel.h"
#include "pagekit/svapplication.h"
#include "pagekit/themeicon.h"
#include "pages/results/layersmodel.h"
#include "pages/results/layersview.h"
#include "pages/results/resultsmodel.h"
#include "pages/results/resultsview.h"
#include "pages/slas/sladialogs.h"
#include "resultmergewizard.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDockWidget *dockWith(const QString &title, QLayout *buttons, QWidget *view, QWidget *parent)
{
    auto *dock = new QDockWidget(title, parent);
    // QMainWindow tells its docks apart by object name when it saves and restores its state, so
    // titles have to differ within one window.
    dock->setObjectName(title);
    // DockWidgetClosable is left out, so the dock can be moved and floated but has no close
    // button.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto *holder = new QWidget(dock);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The row comes in without a parent; adding it passes it and its buttons to the holder.
    layout->addLayout(buttons);
    layout->addWidget(view);
    dock->setWidget(holder);
    return dock;
}

QPushButton *button(const QString &text, const QString &toolTip, QWidget *parent)
{
    auto *push = new QPushButton(text, parent);
    push->setToolTip(toolTip);
    return push;
}

QIcon applicationSlaIcon()
{
    return themeIcon(QStringLiteral("applications-internet"));
}

// Gives null when there is no controller, so a caller has to test the action before connecting to
// it.
QAction *controllerAction(const char *name)
{
    PageController *ui = SvApplication::controller();
    return ui ? ui->findAction(QLatin1String(name)) : nullptr;
}

// "Are you sure you wish to remove %1?" with "&Remove".
class RemoveConfirmationDialog : public ConfirmationDialog
{
public:
    RemoveConfirmationDialog(const QString &name, bool withSkip, QWidget *parent)
        : ConfirmationDialog(QStringLiteral("Are you sure you wish to remove %1?").arg(name),
                             QStringLiteral("&Remove"), withSkip, parent)
    {
        // The base class only keeps the texts and makes its parts on request; the layout is the
        // derived dialog's task.
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(messageLabel());
        layout->addLayout(buttonsRow());
    }
};

} // namespace

// The results and layers views start without a parent and get one when dockWith lays them out, so
// they have to exist before the docks are created.
AnalysisWindow::AnalysisWindow(ResultsModel *resultsModel, QItemSelectionModel *selectionModel)
    : ModeWindow(QStringLiteral("Analysis")), m_drawingView(new AreaWidget(this)),
      m_resultsView(new ResultsView(resultsModel, selectionModel)), m_layersView(new LayersView)
{
    setCentralWidget(m_drawingView);
    createAssessmentsDock();
    createHeatVornDock();
    createProgressDialog();

    connect(m_resultsView, &ResultsView::selected, this, &AnalysisWindow::activateHeatVorn);
    connect(m_layersView, &LayersView::selected, this, &AnalysisWindow::showLayer);
    // The painter delivers only a picture. The scene is made from it here, because a graphics
    // scene belongs to the GUI thread.
    connect(&m_painter, &BackgroundPainter::painted, this,
            [this](Layer *layer, const HeatMapPicture &picture) { showScene(layer, m_scenes.show(layer, picture)); });
    // A tree that goes takes its scene along: show nothing rather than a stale map.
    connect(m_layersView->layersModel(), &QAbstractItemModel::modelReset, this, [this] {
        // A reset after which a layer is already selected again keeps what that selection has
        // brought up; only an empty selection clears the page.
        if (!m_layersView->selectionModel()->hasSelection())
            clearLayer();
    });
    PageModel::connectProjectChanged(this, &AnalysisWindow::clearLayer);
    // The survey is optional: without one, watch and surveyFinished run only when they are called
    // directly.
    if (Survey *survey = PageModel::survey()) {
        connect(survey, &Survey::areaChanged, this, &AnalysisWindow::watch);
        connect(survey, &Survey::finished, this, &AnalysisWindow::surveyFinished);
    }
}

void AnalysisWindow::createAssessmentsDock()
{
    auto *row = new QHBoxLayout;
    QPushButton *rename = button(QStringLiteral("Rename"),
                                 QStringLiteral("Rename the selected Assessment(s).  Ctrl + Left Click to select "
                                                "multiple Assessments"),
                                 this);
    QPushButton *remove = button(QStringLiteral("Remove"),
                                 QStringLiteral("Remove the selected Assessment(s).  Ctrl + Left Click to select "
                                                "multiple Assessments"),
                                 this);
    QPushButton *merge = button(QStringLiteral("Merge"),
                                QStringLiteral("Merge the selected Assessments.  Ctrl + Left Click to select "
                                               "multiple Assessments"),
                                this);
    connect(rename, &QPushButton::released, this, &AnalysisWindow::renameResult);
    connect(remove, &QPushButton::released, this, &AnalysisWindow::removeResult);
    connect(merge, &QPushButton::released, this, &AnalysisWindow::showMergeResultsDialog);
    row->addWidget(rename);
    row->addWidget(remove);
    row->addWidget(merge);
    row->addStretch();
    addDockWidget(Qt::LeftDockWidgetArea, dockWith(QStringLiteral("Assessments"), row, m_resultsView, this));
}

void AnalysisWindow::createHeatVornDock()
{
    auto *row = new QHBoxLayout;
    auto *traffic = new QPushButton(applicationSlaIcon(), QStringLiteral("Change Application SLA"), this);
    auto *signal = new QPushButton(themeIcon(QStringLiteral("network-cellular-connected")),
                                   QStringLiteral("Change Signal SLA"), this);
    connect(traffic, &QPushButton::released, this, &AnalysisWindow::showTrafficSlaDialog);
    connect(signal, &QPushButton::released, this, &AnalysisWindow::showSignalSlaDialog);
    row->addWidget(traffic);
    row->addWidget(signal);
    row->addStretch();
    addDockWidget(Qt::LeftDockWidgetArea, dockWith(QStringLiteral("HeatVorn"), row, m_layersView, this));
}

void AnalysisWindow::createProgressDialog()
{
    m_progress = new QProgressDialog(this);
    m_progress->setWindowTitle(QStringLiteral("Analysis"));
    m_progress->setWindowModality(Qt::NonModal);
    // Null takes the cancel button away; no slot of the page listens for a cancelled computation.
    m_progress->setCancelButton(nullptr);
    // The dialog comes up only for work expected to outlast 300 ms, so a short computation does
    // not make it flash.
    m_progress->setMinimumDuration(300);
    // Shown by the first step of a computation that lasts, not by itself.
    m_progress->reset();
}

void AnalysisWindow::watch(Area *area)
{
    // A QPointer reads as null once its area is deleted, and then there is nothing left to
    // disconnect.
    if (m_area)
        disconnect(m_area, &Area::drawingNameChanged, this, &AnalysisWindow::updateDrawingName);
    m_area = area;
    // A null area only lets the former one go; the results model and the name on the drawing stay
    // as they are.
    if (!area)
        return;
    m_resultsView->resultsModel()->setArea(area);
    // The name is blank until an assessment of this area is shown; showTree fills it in.
    m_drawingView->setDrawingName(QString());
    connect(area, &Area::drawingNameChanged, this, &AnalysisWindow::updateDrawingName);
}

void AnalysisWindow::activateHeatVorn(Result *result)
{
    Analysis *analysis = PageModel::analysis();
    HeatVorn *heatVorn = analysis ? analysis->prepare(result) : nullptr;
    // When no HeatVorn can be prepared, the former result stays active and its map on show.
    if (!heatVorn)
        return;
    // After the HeatVorn's own connection, so the tree is rebuilt before the page looks.
    if (!m_watchedResults.contains(result)) {
        // The set allows one connection for each result, however often it is activated; a second
        // one would run regenerate twice for a single change.
        m_watchedResults.insert(result);
        connect(result, &Result::changed, this, &AnalysisWindow::regenerate);
        // The address has to leave the set with its result. Otherwise a new result created at the
        // same address would pass for a watched one and its changes would go unnoticed.
        connect(result, &QObject::destroyed, this, [this, result] { m_watchedResults.remove(result); });
    }
    // Set before the tree is shown, because the progress label takes its name from here.
    m_activeResult = result;
    analysis->setActive(heatVorn);
    showTreeWhileGenerated(heatVorn);
}

void AnalysisWindow::showTreeWhileGenerated(HeatVorn *heatVorn)
{
    // These connections may belong to another HeatVorn or to an earlier run; left in place, they
    // would mix its progress and layers into this one.
    disconnect(m_waitForTree);
    disconnect(m_treeProgress);
    disconnect(m_layerComputed);
    m_awaited = nullptr;
    if (!heatVorn->isGenerating()) {
        m_progress->reset();
        showTree(heatVorn);
        return;
    }
    // The page stays usable: the previous map stays on show until the chosen layer is computed.
    m_progress->setLabelText(QStringLiteral("Computing the heat maps of %1...").arg(m_activeResult->name()));
    // The value 0 starts the clock for the dialog's minimum duration.
    m_progress->setValue(0);
    m_treeProgress = connect(heatVorn, &HeatVorn::progress, m_progress, [this](int done, int total) {
        // The maximum goes first, so that the count is never measured against the total of an
        // earlier run.
        m_progress->setMaximum(total);
        m_progress->setValue(done);
    });
    m_layerComputed = connect(heatVorn, &HeatVorn::layerComputed, this, [this](Layer *layer) {
        // Layers computed on the way are passed over; only the one that awaitComputed noted is
        // brought up.
        if (layer == m_awaited)
            showLayer(layer);
    });
    m_waitForTree = connect(heatVorn, &HeatVorn::generated, this, [this] {
        disconnect(m_waitForTree);
        disconnect(m_treeProgress);
        disconnect(m_layerComputed);
        m_progress->reset();
    });
    // Comes after the connections: the selection made in here can set m_awaited, and the signal
    // that ends the wait must already have its receiver.
    showTree(heatVorn);
}

void AnalysisWindow::showTree(HeatVorn *heatVorn)
{
    // The model gets the new tree before the default selection is made, which picks from what the
    // model holds.
    m_layersView->layersModel()->setHeatVorn(heatVorn);
    m_layersView->defaultSelection();
    if (m_area)
        m_drawingView->setDrawingName(m_area->drawingName());
}

// A change of any watched result ends up here, but it is the active one that is activated again.
// Once that result is deleted, its QPointer is null and nothing happens.
void AnalysisWindow::regenerate()
{
    if (m_activeResult)
        activateHeatVorn(m_activeResult);
}

void AnalysisWindow::launchMergeWizard()
{
    ResultMergeWizard wizard(this);
    wizard.exec();
}

void AnalysisWindow::showResultsActionsMenu(Result *result, const QPoint &point)
{
    if (!result)
        return;
    // Activated before the menu opens, because the SLA entry works on the active result. Rename
    // and Remove take the selection of the results view instead, which may be another one.
    activateHeatVorn(result);
    QMenu menu(this);
    menu.addAction(applicationSlaIcon(), QStringLiteral("Show Application SLAs"), this,
                   &AnalysisWindow::showTrafficSlaDialog);
    menu.addAction(QStringLiteral("Rename"), this, &AnalysisWindow::renameResult);
    menu.addAction(QStringLiteral("Remove"), this, &AnalysisWindow::removeResult);
    menu.exec(m_resultsView->mapToGlobal(point));
}

bool AnalysisWindow::awaitComputed(Layer *layer)
{
    HeatVorn *heatVorn = m_layersView->layersModel()->heatVorn();
    // Assigned on both ways out, so choosing a computed layer, or none, also ends the wait for the
    // one chosen before.
    m_awaited = layer && heatVorn && heatVorn->isPending(layer) ? layer : nullptr;
    if (!m_awaited)
        return false;
    heatVorn->computeFirst(layer);
    return true;
}

// There are three ways through: a pending layer is awaited, a computed one without a scene is
// handed to the painter, and a painted one or null is shown at once. On the first two ways m_layer
// and m_scene keep their values, so the former map remains.
void AnalysisWindow::showLayer(Layer *layer)
{
    if (awaitComputed(layer)) {
        // A painting under way is for a layer chosen earlier and would come up while this one is
        // awaited.
        m_painter.cancel();
        m_drawingView->setCursor(Qt::BusyCursor);
        return;
    }
    // The inputs are watched before the painting is requested, so that a change during the
    // painting already restarts it.
    if (layer)
        watchPaintInputs(layer);
    if (layer && !layer->paintedScene()) {
        m_drawingView->setCursor(Qt::BusyCursor);
        m_painter.request(layer);
        return;
    }
    // Without this, a painting still under way would soon replace what is shown next.
    m_painter.cancel();
    showScene(layer, layer ? m_scenes.show(layer) : nullptr);
}

void AnalysisWindow::showScene(Layer *layer, LayerScene *scene)
{
    m_drawingView->unsetCursor();
    QAction *cycles = controllerAction("showCycleAction");
    QAction *path = controllerAction("showPathAction");
    // A scene that leaves the view stays in the cache and must not follow the switches any longer.
    // If it was deleted, its connections went with it.
    if (m_scene) {
        if (cycles)
            disconnect(cycles, &QAction::triggered, m_scene, &LayerScene::setVisibleCycle);
        if (path)
            disconnect(path, &QAction::triggered, m_scene, &LayerScene::setVisiblePath);
    }
    m_layer = layer;
    m_scene = scene;
    m_drawingView->showScene(m_scene);
    if (!m_scene)
        return;
    if (cycles) {
        connect(cycles, &QAction::triggered, m_scene, &LayerScene::setVisibleCycle);
        // The action signals only when it is triggered, so a scene has to take over the present
        // state here; a cached one may still have an older state.
        m_scene->setVisibleCycle(cycles->isChecked());
    }
    if (path) {
        connect(path, &QAction::triggered, m_scene, &LayerScene::setVisiblePath);
        m_scene->setVisiblePath(path->isChecked());
    }
}

void AnalysisWindow::watchPaintInputs(Layer *layer)
{
    // A change of the assessment's values or SLAs rebuilds its tree, and the layers
    // take their maps along; the area's drawing, scale, unit and radius are watched here.
    Result *result = layer->result();
    Area *area = result ? result->area() : nullptr;
    if (!area)
        return;
    // Every layer that is shown passes through here, mostly with the same area. The unique
    // connection keeps paintInputsChanged at one call for each signal; it works with a member
    // function, not with a lambda.
    connect(area, &Area::drawingChanged, this, &AnalysisWindow::paintInputsChanged, Qt::UniqueConnection);
    connect(area, &Area::scaleChanged, this, &AnalysisWindow::paintInputsChanged, Qt::UniqueConnection);
    connect(area, &Area::unitNameChanged, this, &AnalysisWindow::paintInputsChanged, Qt::UniqueConnection);
    connect(area, &Area::radiusChanged, this, &AnalysisWindow::paintInputsChanged, Qt::UniqueConnection);
}

void AnalysisWindow::paintInputsChanged()
{
    // A layer that still has a painted scene is shown by showLayer without painting, so the kept
    // scenes have to go before it is called.
    m_scenes.clear();
    m_painter.restart();
    // A layer still to be computed, or one on its way, is painted from the new inputs anyway.
    if (m_layer && !m_awaited && !m_painter.isBusy())
        showLayer(m_layer);
}

// Null goes the whole way through showLayer, so a wait and a painting under way end too.
void AnalysisWindow::clearLayer()
{
    showLayer(nullptr);
}

void AnalysisWindow::updateDrawingName(const QString &name)
{
    // Before a result is active the drawing carries no name; showTree reads the current one later.
    if (m_activeResult)
        m_drawingView->setDrawingName(name);
}

void AnalysisWindow::surveyFinished()
{
    // Selecting is enough, since the view's selected signal leads on to activateHeatVorn.
    if (Survey *survey = PageModel::survey())
        m_resultsView->select(survey->result());
}

bool AnalysisWindow::runSlaDialog(QDialog *dialog)
{
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The dialog is owned from the moment it is passed in: it has to come from new, and callers
    // must not use it afterwards.
    delete dialog;
    return accepted;
}

void AnalysisWindow::slasChanged()
{
    Result *result = m_activeResult;
    Analysis *analysis = PageModel::analysis();
    if (HeatVorn *heatVorn = analysis ? analysis->find(result) : nullptr) {
        analysis->setActive(heatVorn);
        // The view lets go of the old layers before the tree they belong to is rebuilt.
        m_layersView->layersModel()->clear();
        // If the rebuilding is still going on afterwards, activateHeatVorn finds the HeatVorn
        // generating and shows its progress.
        analysis->regenerateInSteps();
    }
    activateHeatVorn(result);
}

void AnalysisWindow::showTrafficSlaDialog()
{
    if (!m_activeResult)
        return;
    if (m_activeResult->config()->trafficSlas().isEmpty()) {
        StrongError() << QStringLiteral("Assessment '%1' holds no application SLAs to change.")
                             .arg(m_activeResult->name());
        return;
    }
    if (runSlaDialog(new TrafficSlaDialog(m_activeResult, nullptr)))
        slasChanged();
}

void AnalysisWindow::showSignalSlaDialog()
{
    if (!m_activeResult)
        return;
    if (!m_activeResult->config()->signalSla()) {
        StrongError() << QStringLiteral("Assessment '%1' holds no RF signal SLA to change.")
                             .arg(m_activeResult->name());
        return;
    }
    if (runSlaDialog(new SignalDialog(m_activeResult, nullptr)))
        slasChanged();
}

void AnalysisWindow::showMergeResultsDialog()
{
    const QList<Result *> results = m_resultsView->selectedResults();
    // A single assessment has nothing to be merged with, and the area is what makes the merged
    // one.
    if (results.size() > 1 && m_area)
        m_area->mergeResults(results);
}

void AnalysisWindow::removeResult()
{
    // The list is a copy, because each removal can change the selection while the loop is running.
    const QList<Result *> results = m_resultsView->selectedResults();
    const bool withSkip = results.size() > 1;
    bool activeRemoved = false;
    for (Result *result : results) {
        if (result->isRunning()) {
            Warning() << QStringLiteral("Assessment '%1' is running and cannot be removed.").arg(result->name());
            continue;
        }
        RemoveConfirmationDialog dialog(result->name(), withSkip, this);
        dialog.setWindowTitle(QStringLiteral("Remove Assessment"));
        const int answer = dialog.exec();
        // Cancel ends the round but takes nothing back: with A, B and C selected, Remove and then
        // Cancel leaves B and C.
        if (answer == ConfirmationDialog::Cancelled)
            break;
        if (answer == ConfirmationDialog::Skipped)
            continue;
        // Compared before the removal, as m_activeResult turns null once its result is deleted.
        activeRemoved = activeRemoved || result == m_activeResult;
        // The analysis drops the result while it still exists; the area removes it afterwards.
        if (Analysis *analysis = PageModel::analysis())
            analysis->remove(result);
        if (m_area)
            m_area->removeResult(result);
    }
    // Stands after the loop, so a round that was cancelled halfway still empties the page when the
    // active result had been removed before.
    if (activeRemoved) {
        m_activeResult = nullptr;
        m_layersView->layersModel()->clear();
        clearLayer();
    }
}

void AnalysisWindow::renameResult()
{
    const QList<Result *> results = m_resultsView->selectedResults();
    const bool withSkip = results.size() > 1;
    for (Result *result : results) {
        RenameDialog dialog(result->name(), withSkip, this);
        dialog.setWindowTitle(QStringLiteral("Rename Assessment"));
        const int answer = dialog.exec();
        if (answer == ConfirmationDialog::Cancelled)
            break;
        // A skip gives 0 and keeps this name, then the loop goes on; accepting without an edit
        // sets the old name again.
        if (answer == ConfirmationDialog::Accepted)
            result->setName(dialog.name());
    }
}
