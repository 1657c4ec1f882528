// The Analysis page on the sample project: each kind of layer shown as its heat map,
// the cycle and path switches, renaming, removing and merging assessments, the layer
// kept across rebuilds of the tree, and the per-assessment SLA dialogs.
#include "app/model.h"
#include "app/survey.h"
#include "document/area.h"
#include "document/config.h"
#include "document/result.h"
#include "document/signalsla.h"
#include "document/trafficsla.h"
#include "document/site.h"
#include "heatmap/heatvorn.h"
#include "heatmap/layer.h"
#include "heatmap/layerscene.h"
#include "heatmap/layerscenecache.h"
#include "heatmap/mapitems.h"
#include "heatmapfixture.h"
#include "pagekit/areawidget.h"
#include "pages/analysis/analysiswindow.h"
#include "pages/analysis/resultmergewizard.h"
#include "pages/results/layersmodel.h"
#include "pages/results/layersview.h"
#include "pages/results/resultsmodel.h"
#include "pages/results/resultsview.h"
#include "report/analysis.h"
#include "report/compliance.h"
#include "testcontroller.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QSet>
#include <QPushButton>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <functional>

// A change of what a heat map is painted from.
using Change = std::function<void(Area *, Result *)>;
// A test data column can hold only types known to QMetaType, and a std::function has to be
// declared to it. The column then carries the change itself, ready to be called.
Q_DECLARE_METATYPE(Change)

namespace {

const QString examplePath = Fixture::exampleProjectPath();
const QString signalReference = QStringLiteral(SV_SOURCE_DIR "/sv/heatmap/tests/data/clinic-ward-signal.png");

// Compares the whole text, the ampersand of a shortcut included: the dialogs have "&Cancel", the
// page's own buttons a plain "Remove". The first match is returned, or null when there is none.
QPushButton *buttonNamed(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// What one confirmation dialog showed.
struct Asked {
    QString title;
    QString message;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;
};

// Answers the coming dialogs in turn by the buttons' texts (a name to type first for
// "&Rename", as "&Rename:new name").
void answerInTurn(QStringList answers, QSharedPointer<QList<Asked>> asked)
{
    // One dialog is prepared for at a time, and each answer prepares for the next. When the list
    // is used up nothing is waiting any more, so one dialog more than expected would stay open
    // unanswered.
    if (answers.isEmpty())
        return;
    // The answers are copied into the handler, which is mutable so that it can take the first one
    // off its own copy and pass the rest on. The list of what was asked is shared, so all handlers
    // add to the one that the test reads.
    answerNextDialog([answers, asked](QWidget *dialog) mutable {
        Asked seen;
        seen.title = dialog->windowTitle();
        auto *label = dialog->findChild<QLabel *>();
        // A failed check in a helper or handler leaves only that function; the test is marked as
        // failed but goes on after the call.
        QVERIFY(label);
        seen.message = label->text();
        seen.format = label->textFormat();
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            seen.buttons << button->text();
        asked->append(seen);
        QString answer = answers.takeFirst();
        // Everything after the first colon is typed: "&Rename:x" types "x" and then presses
        // "&Rename". Further colons would be part of the name.
        if (answer.startsWith(QLatin1String("&Rename:"))) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
            QVERIFY(edit);
            // The whole name has to be selected, since the typed keys replace a selection; without
            // one they would be added to the old name.
            QCOMPARE(edit->selectedText(), edit->text());
            QTest::keyClicks(edit, answer.section(QLatin1Char(':'), 1));
            answer = QStringLiteral("&Rename");
        }
        QPushButton *button = buttonNamed(dialog, answer);
        QVERIFY2(button, qPrintable(answer));
        QTest::mouseClick(button, Qt::LeftButton);
        // The click ends the dialog's loop only after this handler has returned, so the next
        // answer is ready before the page can open its next dialog.
        answerInTurn(answers, asked);
    });
}

QModelIndex layerIndex(const LayersModel *model, const QStringList &names)
{
    QModelIndex index;
    for (const QString &name : names) {
        // Each step looks only among the direct children of the index found so far, so the same
        // name in another branch is not mistaken for this one. "Network", "RF Signals" takes two
        // steps. A name that is missing gives an invalid index.
        const QModelIndexList found =
            model->match(model->index(0, 0, index), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        if (found.isEmpty())
            return QModelIndex();
        index = found.first();
    }
    return index;
}

QImage shownPicture(const LayerScene *scene)
{
    for (QGraphicsItem *item : scene->items()) {
        // The scene also holds marks and circles; the cast picks out the item with the painted
        // picture. Without such an item the image returned is null, which callers have to check.
        if (auto *picture = dynamic_cast<PrerenderItem *>(item))
            return picture->pixmap().toImage();
    }
    return QImage();
}

// Answers the next menu that pops up.
void answerNextMenu(std::function<void(QMenu *menu)> answer)
{
    // A menu run with exec blocks its caller in a loop of its own. The timer fires inside that
    // loop and looks every 20 ms whether a menu has come up.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before the answer runs, because the answer may open a dialog with yet another
        // loop, in which a further tick would answer the same menu again.
        poll->stop();
        poll->deleteLater();
        answer(menu);
    });
    poll->start(20);
}

// Types the value into the cell's editor and leaves it with Return (or Escape).
void editCell(QAbstractItemView *view, const QModelIndex &index, const QString &text, int key = Qt::Key_Return)
{
    view->setCurrentIndex(index);
    view->edit(index);
    // The cell has to open a spin box; with another editor, or none, the check below ends the
    // helper before anything is typed.
    auto *editor = qobject_cast<QAbstractSpinBox *>(view->indexWidget(index));
    QVERIFY(editor);
    // The typed text has to replace the old value, not to be added to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key(key));
}

} // namespace

// The model lives through the whole run, while the page, the selection and the results model are
// made anew for each test and each data row. The sample project is opened again each time, so no
// test sees the changes of another.
class TestAnalysisPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy keeps the arguments of a signal as variants and needs these pointer types
        // registered for that.
        qRegisterMetaType<Result *>();
        qRegisterMetaType<Layer *>();
        auto *controller = static_cast<TestController *>(SvApplication::controller());
        // The page looks the two switches up by name when it shows a scene and leaves them out
        // when they are missing, so they have to exist before the first map. Both start switched
        // on.
        for (const char *name : {"showCycleAction", "showPathAction"}) {
            QAction *action = controller->addAction(QLatin1String(name));
            action->setCheckable(true);
            action->setChecked(true);
        }
        m_model = new SvModel(this);
    }

    void init()
    {
        m_results = new ResultsModel;
        m_selection = new QItemSelectionModel(m_results);
        // The page is made before the project is opened, so the opening reaches the connections
        // made in its constructor. The single row checked below shows that the area has arrived in
        // the results model.
        m_page = new AnalysisWindow(m_results, m_selection);
        m_page->resize(1000, 700);
        m_page->show();
        m_model->openProject(examplePath);
        QVERIFY(m_model->project());
        m_area = m_model->project()->sites().first()->areas().first();
        m_sample = m_area->results().first();
        QCOMPARE(m_results->rowCount(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }

    void cleanup()
    {
        // The page goes first because its views still use the selection and the model; the
        // selection goes before the model it refers to.
        delete m_page;
        delete m_selection;
        delete m_results;
    }

    void pageLayout()
    {
        QCOMPARE(m_page->windowTitle(), QStringLiteral("Analysis"));
        QCOMPARE(m_page->centralWidget(), m_page->drawingView());
        // The positions 0 and 1 below rely on the docks being found in the order in which the page
        // created them.
        const QList<QDockWidget *> docks = m_page->findChildren<QDockWidget *>();
        QCOMPARE(docks.size(), 2);
        QCOMPARE(docks.at(0)->windowTitle(), QStringLiteral("Assessments"));
        QCOMPARE(docks.at(1)->windowTitle(), QStringLiteral("HeatVorn"));
        for (QDockWidget *dock : docks) {
            QCOMPARE(m_page->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
            QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        }
        QCOMPARE(buttonNamed(docks.at(0), QStringLiteral("Merge"))->toolTip(),
                 QStringLiteral("Merge the selected Assessments.  Ctrl + Left Click to select multiple Assessments"));
        QPushButton *traffic = buttonNamed(docks.at(1), QStringLiteral("Change Application SLA"));
        QPushButton *signal = buttonNamed(docks.at(1), QStringLiteral("Change Signal SLA"));
        QVERIFY(!traffic->icon().isNull() && !signal->icon().isNull());
        // Different cache keys mean that the two buttons have different icons, not one icon used
        // twice.
        QVERIFY(traffic->icon().cacheKey() != signal->icon().cacheKey());
    }

    void eachLayerKindShowsItsHeatMap_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("compareWithReference");
        // The placeholder stands for the client's name, which is known only once the project is
        // open. This row alone is also compared with a picture on file; the others are compared
        // with the layer's own image.
        QTest::newRow("signal strength (RSSI aggregate)") << "Client/%1/RF Signals/Signal Strength for SSID clinic" << true;
        QTest::newRow("client group (minimum)") << "Client/%1" << false;
        QTest::newRow("video (video aggregate)") << "Client/%1/Applications/Video MDI" << false;
        QTest::newRow("metric") << "Client/%1/RF Signals/PHY Rate" << false;
        QTest::newRow("co-channel per access point") << "Client/%1/RF Signals/Co-Channel Interference for SSID clinic/00:1c:0e:42:20:01 - channel 6" << false;
        QTest::newRow("network by SSID") << "Network/RF Signals/Signal Strength/clinic" << false;
        QTest::newRow("network top") << "Network" << false;
    }

    void eachLayerKindShowsItsHeatMap()
    {
        QFETCH(QString, path);
        QFETCH(bool, compareWithReference);
        // Selecting the first assessment is what makes it active and fills the layers view; the
        // checks that follow need no waiting because the sample is small enough to be computed at
        // once.
        m_page->resultsView()->defaultSelection();
        QCOMPARE(m_page->activeResult(), m_sample);
        HeatVorn *heatVorn = m_model->analysis()->active();
        QVERIFY(heatVorn);
        QCOMPARE(m_page->layersView()->layersModel()->heatVorn(), heatVorn);
        // The first layer comes up, its map painted on another thread.
        QTRY_VERIFY(m_page->shownScene());
        QCOMPARE(m_page->drawingView()->scene(), m_page->shownScene());

        const QString client = QStringLiteral("Laptop - ") + m_sample->clients().first();
        // The placeholder is filled before the path is split at its slashes: "Client/%1" becomes
        // the two names "Client" and "Laptop - " with the client. A client's name must therefore
        // not contain a slash.
        const QStringList names = path.arg(client).split(QLatin1Char('/'));
        const QModelIndex index = layerIndex(m_page->layersView()->layersModel(), names);
        QVERIFY2(index.isValid(), qPrintable(names.join(" / ")));
        auto *layer = static_cast<Layer *>(index.internalPointer());
        // Selecting is what chooses a layer. The former map stays until the new one is painted, so
        // the test waits for the layer and not just for a scene.
        m_page->layersView()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(m_page->shownLayer(), layer);
        QCOMPARE(m_page->drawingView()->scene(), m_page->shownScene());
        const QImage picture = shownPicture(m_page->shownScene());
        QVERIFY(!picture.isNull());
        // The picture on show has to match the layer's own image with a share of 0.
        QVERIFY(Fixture::differingShare(picture, layer->image(), 0) == 0.0);
        QVERIFY(m_page->drawingView()->drawingNameLabel().contains(m_area->drawingName().toHtmlEscaped()));
        if (compareWithReference) {
            const QImage reference(signalReference);
            QVERIFY(!reference.isNull());
            const double share = Fixture::differingShare(picture, reference, 6);
            // The picture on file may differ by a share of less than 0.005, which is half a
            // percent.
            QVERIFY2(share < 0.005, qPrintable(QString::number(share)));
        }
    }

    void zoomToFitShowsTheWholeLegendAndNothingBelow_data()
    {
        QTest::addColumn<QSize>("pageSize");
        QTest::newRow("wide view") << QSize(1300, 600);
        QTest::newRow("tall view") << QSize(700, 900);
    }

    // Zoom to Fit shows the whole picture, the legend at its bottom with it; under the
    // drawing, left of the legend, the band shows nothing but the view's background.
    void zoomToFitShowsTheWholeLegendAndNothingBelow()
    {
        QFETCH(QSize, pageSize);
        m_page->resize(pageSize);
        m_page->resultsView()->defaultSelection();
        QTRY_VERIFY(m_page->shownScene());
        // The page laid out at its new size.
        QApplication::processEvents();
        AreaWidget *view = m_page->drawingView();
        QGraphicsItem *picture = nullptr;
        for (QGraphicsItem *item : m_page->shownScene()->items()) {
            // The loop leaves the picture's item itself, not its image, because its place in the
            // scene is needed below.
            if (dynamic_cast<PrerenderItem *>(item))
                picture = item;
        }
        QVERIFY(picture);
        SvApplication::controller()->findAction(QStringLiteral("zoomAllAction"))->trigger();
        QApplication::processEvents();

        const QRectF scene = picture->sceneBoundingRect();
        const QRect shown = view->mapFromScene(scene).boundingRect();
        // The message gives the place and size of the picture in the view, so a failure shows on
        // which side it sticks out.
        QVERIFY2(view->viewport()->rect().contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
            .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        // The band is the last sixteenth of the picture; the legend takes at most the
        // right two thirds of it.
        const double bandTop = scene.bottom() - scene.height() / 16.0;
        // Only the left quarter of the band is looked at. The legend begins at one third of the
        // width or further right, so the two cannot meet: in a picture 1200 wide and 320 high the
        // band is the lowest 20, the part looked at ends at 300 and the legend begins at 400 at
        // the earliest.
        const QRect underDrawing = view->mapFromScene(QRectF(scene.left(), bandTop, scene.width() / 4.0,
                                                             scene.bottom() - bandTop)).boundingRect()
                                       .intersected(view->viewport()->rect());
        // The loop leaves out the two top rows, where scaling can blend in the edge of the
        // drawing. With no more than two rows it would compare nothing and still pass.
        QVERIFY(underDrawing.height() > 2);
        // In this format the alpha of each pixel reads as 255, as in the palette's opaque colour,
        // so the comparison is about the colour alone.
        const QImage grabbed = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = view->viewport()->palette().color(QPalette::Base).rgb();
        for (int y = underDrawing.top() + 2; y <= underDrawing.bottom(); ++y) {
            for (int x = underDrawing.left(); x <= underDrawing.right(); ++x) {
                QVERIFY2(grabbed.pixel(x, y) == background,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(grabbed.pixel(x, y), 8, 16).arg(x).arg(y)));
            }
        }
    }

    // The first map of a chosen assessment comes up fitted to the view, though it is
    // painted after the drawing was fitted; a zoom the engineer chose stays.
    void firstMapComesUpFitted()
    {
        // The page is made small enough that the picture has to be shrunk to fit; the scale below
        // 1 checked further down confirms it.
        m_page->resize(500, 400);
        QApplication::processEvents();
        m_page->resultsView()->defaultSelection();
        QTRY_VERIFY(m_page->shownScene());
        QApplication::processEvents();
        AreaWidget *view = m_page->drawingView();
        const QRect shown = view->mapFromScene(m_page->shownScene()->sceneRect()).boundingRect();
        // One pixel on each side is allowed for rounding when scene coordinates are turned into
        // whole pixels.
        QVERIFY2(view->viewport()->rect().adjusted(-1, -1, 1, 1).contains(shown),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        QVERIFY(view->transform().m11() < 1.0);

        SvApplication::controller()->findAction(QStringLiteral("zoomInAction"))->trigger();
        // Taken after the step of zooming in. If the next map were fitted again, the transform
        // would differ from this one and the last comparison would fail.
        const QTransform zoomed = view->transform();
        Layer *first = m_page->shownLayer();
        m_page->layersView()->setCurrentIndex(m_page->layersView()->model()->index(1, 0));
        QTRY_VERIFY(m_page->shownScene() && m_page->shownLayer() != first);
        QCOMPARE(view->transform(), zoomed);
    }

    // A large assessment's layers are computed in steps: the loop keeps running, the
    // progress counts the layers, then the first layer comes up; looking at every layer
    // in turn keeps the page's scenes within its budget.
    void largeAssessmentIsComputedWhileThePageRuns()
    {
        // Three times the number of cycles from which a tree is computed in steps, so the
        // computation takes long enough for the timer to fire meanwhile.
        Result *large = Fixture::walkAssessment(m_area, HeatVorn::stepwiseFromCycles * 3);
        int ticksWhileComputing = 0;
        int ticksWhilePainting = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            HeatVorn *active = m_model->analysis()->active();
            // The condition adds 1 for each tick that falls into the computation and 0 otherwise.
            // A count above zero later proves that the event loop was running at that time.
            ticksWhileComputing += active && active->isGenerating();
            ticksWhilePainting += m_page->isPainting();
        });
        heartbeat.start(2);
        m_page->resultsView()->select(large);
        QCOMPARE(m_page->activeResult(), large);
        HeatVorn *heatVorn = m_model->analysis()->active();
        QVERIFY(heatVorn && heatVorn->isGenerating());
        // The selection has returned while the tree is still being computed, and no other
        // assessment was on show before, so there is no map yet.
        QVERIFY(!m_page->shownScene());
        QVERIFY(m_page->progressDialog()->labelText().contains(large->name()));

        // The tree is there at once; the layer chosen while it is computed comes first,
        // and is shown as soon as it and the layers its grades are made of are computed.
        LayersModel *layers = m_page->layersView()->layersModel();
        QCOMPARE(layers->heatVorn(), heatVorn);
        // The second top layer is taken because the first comes up by default; this choice has to
        // change the order of the computation while it is running.
        const QModelIndex last = layers->index(1, 0);
        QVERIFY(layers->rowCount() > 1 && layers->rowCount(last) > 0);
        Layer *chosen = layers->layerAt(last);
        QList<Layer *> computed;
        // Connected before the event loop runs again, so the list has the layers in the order in
        // which the steps finish them.
        connect(heatVorn, &HeatVorn::layerComputed, this, [&](Layer *layer) { computed << layer; });
        m_page->layersView()->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->shownLayer(), chosen, 120000);
        QSet<Layer *> inputs;
        // Follows the layers that a grade is made of down to those that have none below them. A
        // layer reached on two ways is followed twice but counted once, as the set holds it only
        // once.
        std::function<void(Layer *)> collect = [&](Layer *layer) {
            for (Layer *input : layer->aggregatedLayers())
                collect(*inputs.insert(input));
        };
        collect(chosen);
        QVERIFY(inputs.size() > 3);
        const int chosenAt = computed.indexOf(chosen);
        // Everything computed before the chosen layer has to be exactly its inputs: another layer
        // among them would mean it did not come first, and a missing one that it was graded too
        // early. They are compared as sets because their own order is free.
        QCOMPARE(QSet<Layer *>(computed.begin(), computed.begin() + chosenAt), inputs);
        QTRY_VERIFY_WITH_TIMEOUT(!heatVorn->isGenerating(), 120000);
        QVERIFY(ticksWhileComputing > 0);
        QCOMPARE(layers->heatVorn(), heatVorn);
        // Finishing the rest of the tree must not move the page away from the layer that was
        // chosen in the meantime.
        QCOMPARE(m_page->shownLayer(), chosen);
        QVERIFY(m_page->progressDialog()->maximum() > 10);
        QVERIFY(!m_page->progressDialog()->isVisible());

        // Goes through the tree from the top down, a layer before its children, and waits for each
        // map before the next is chosen. That way every layer gets painted and the cache has to
        // release older scenes.
        std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
            LayersModel *model = m_page->layersView()->layersModel();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                m_page->layersView()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
                QTRY_COMPARE_WITH_TIMEOUT(m_page->shownLayer(), model->layerAt(index), 30000);
                const LayerSceneCache &cache = m_page->sceneCache();
                QCOMPARE(cache.layers().last(), model->layerAt(index));
                // A single scene may be larger than the budget and is kept all the same; as soon
                // as there are two or more, their sum has to stay within it.
                QVERIFY(cache.layers().size() == 1 || cache.bytes() <= LayerSceneCache::defaultBudget);
                visit(index);
            }
        };
        visit(QModelIndex());
        // The maps were painted while the loop went on.
        QVERIFY(ticksWhilePainting > 0);

        // Going back to a kept map while another is painted shows the kept one at
        // once, and the busy pointer does not outlive the dropped painting.
        LayersModel *model = m_page->layersView()->layersModel();
        const QModelIndex kept = model->index(1, 0);
        const QModelIndex released = model->index(0, 0);
        // The next steps depend on this state: the walk ended in the second branch, whose top
        // layer still has its scene, while the very first scene had to make room.
        QVERIFY(model->layerAt(kept)->paintedScene() && !model->layerAt(released)->paintedScene());
        m_page->layersView()->selectionModel()->select(released, QItemSelectionModel::ClearAndSelect);
        // The request is made during the selection itself, and its picture can arrive only when
        // the event loop runs, so the painting is certain to be under way here.
        QVERIFY(m_page->isPainting());
        m_page->layersView()->selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(m_page->shownLayer(), model->layerAt(kept));
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->isPainting(), 30000);
        // Compared again after the painter has come to rest: a dropped painting that still
        // reported back would have replaced the kept map by now.
        QCOMPARE(m_page->shownLayer(), model->layerAt(kept));
        QVERIFY(m_page->drawingView()->cursor().shape() != Qt::BusyCursor);

        // A change of the large assessment is computed in steps too, and the chosen
        // layer of the new tree is shown as soon as it is computed.
        const QString keptName = model->layerAt(kept)->name();
        const int cycles = large->cycleCount();
        ticksWhileComputing = 0;
        large->removeMeasurement(cycles);
        QVERIFY(heatVorn->isGenerating());
        // The old layer went with its tree, so the first layer to appear here belongs to the new
        // one. It is therefore compared by name and not by address.
        QTRY_VERIFY_WITH_TIMEOUT(m_page->shownLayer(), 120000);
        QCOMPARE(m_page->shownLayer()->name(), keptName);
        // One element less than the former number of cycles shows that the map was made after the
        // measurement was removed.
        QCOMPARE(m_page->shownLayer()->elements().size(), cycles - 1);
        QTRY_VERIFY_WITH_TIMEOUT(!heatVorn->isGenerating(), 120000);
        QVERIFY(ticksWhileComputing > 0);
    }

    // The sample with its first cycle at the farthest a file may place a location, and
    // its radius of influence at the largest: the page shows the assessment with a map
    // no larger than the drawing allows, and its view paints, scroll bars included,
    // fitted and zoomed in and out.
    void locationAtTheBoundIsShown()
    {
        QFile sample(examplePath);
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QByteArray bytes = sample.readAll();
        // Replacing text that does not occur does nothing and reports nothing. Finding it exactly
        // once makes sure that the edit takes effect, and in one place only.
        QCOMPARE(bytes.count("<location x=\"50\" y=\"280\"/>"), 1);
        bytes.replace("<location x=\"50\" y=\"280\"/>", "<location x=\"2000000\" y=\"-2000000\"/>");
        // The same coordinates are written a second time as attributes; both have to change so
        // that they still name one location.
        bytes.replace("location_x=\"50\" location_y=\"280\"", "location_x=\"2000000\" location_y=\"-2000000\"");
        bytes.replace(" radius=\"3\"", " radius=\"330\"");
        QTemporaryDir dir;
        QFile far(dir.filePath(QStringLiteral("far.svProject")));
        // Fewer bytes written than wanted counts as a failure too, so the project is not opened
        // from half a file.
        QVERIFY(far.open(QIODevice::WriteOnly) && far.write(bytes) == bytes.size());
        // Closing writes out what is still buffered, before the model reads the file under its
        // name.
        far.close();
        m_model->openProject(far.fileName());
        // The area and sample noted in init belong to the project opened there, so the test looks
        // up its own from here on.
        Area *area = m_model->project()->sites().first()->areas().first();
        QCOMPARE(area->radiusOfInfluence(), 330.0);
        Result *result = area->results().first();
        QCOMPARE(result->locations().first()->point(), QPointF(2e6, -2e6));

        m_page->resultsView()->defaultSelection();
        QTRY_VERIFY(m_page->shownScene());
        const QImage picture = shownPicture(m_page->shownScene());
        const QSize drawing = area->drawing().size();
        QCOMPARE(picture.width(), 2 * drawing.width());
        // The legend's band is a sixteenth of the whole picture, which makes the whole 16/15 of
        // the drawing's part. A drawing 600 high gives 1200 at double size and 1280 with the band,
        // of which 80 is a sixteenth. The 1 allows for rounding.
        QVERIFY(picture.height() <= 2 * drawing.height() * 16 / 15 + 1);
        const QPointF farMark = m_page->shownScene()->cycleMarksItem()->marks().first().at;
        QVERIFY(m_page->shownScene()->sceneRect().contains(farMark));

        AreaWidget *view = m_page->drawingView();
        QAction *zoomAll = SvApplication::controller()->findAction(QStringLiteral("zoomAllAction"));
        QAction *zoomIn = SvApplication::controller()->findAction(QStringLiteral("zoomInAction"));
        QAction *zoomOut = SvApplication::controller()->findAction(QStringLiteral("zoomOutAction"));
        // Four steps in and five out, counted from the fitted view, end one step further out than
        // the fit. The far mark therefore has to be in view at the end.
        for (QAction *step : {zoomAll, zoomIn, zoomIn, zoomIn, zoomIn, zoomOut, zoomOut, zoomOut, zoomOut, zoomOut}) {
            step->trigger();
            // Grabbing the widget makes it paint at once, so each zoom is drawn and not just set.
            QVERIFY(!view->grab().isNull());
        }
        QVERIFY(view->mapToScene(view->viewport()->rect()).boundingRect().contains(farMark));
    }

    void cycleAndPathSwitches()
    {
        QAction *cycles = SvApplication::controller()->findAction(QStringLiteral("showCycleAction"));
        QAction *path = SvApplication::controller()->findAction(QStringLiteral("showPathAction"));
        m_page->resultsView()->defaultSelection();
        QTRY_VERIFY(m_page->shownScene());
        // Held for the comparisons at the end; the page keeps the scene in its cache after the
        // second layer has taken its place.
        QPointer<LayerScene> first = m_page->shownScene();
        QVERIFY(first->visibleCycle() && first->visiblePath());

        cycles->trigger();
        QVERIFY(!first->visibleCycle());
        QVERIFY(first->visiblePath());
        path->trigger();
        QVERIFY(!first->visiblePath());

        // The next layer's map comes up with the switches as they are, and only it follows them.
        const QModelIndex network = m_page->layersView()->layersModel()->index(1, 0);
        m_page->layersView()->selectionModel()->select(network, QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(m_page->shownLayer(), m_page->layersView()->layersModel()->layerAt(network));
        LayerScene *second = m_page->shownScene();
        QVERIFY(second != first);
        QVERIFY(!second->visibleCycle() && !second->visiblePath());
        // The second trigger of each switch turns it on again; the scene on show has to follow.
        cycles->trigger();
        path->trigger();
        QVERIFY(second->visibleCycle() && second->visiblePath());
        // The first scene keeps the state in which it left the view, both switched off, because
        // its connections were cut when the second came up.
        QVERIFY(!first->visibleCycle() && !first->visiblePath());
        QVERIFY(second->cycleMarksItem()->isVisible());
        QCOMPARE(second->cycleMarksItem()->marks().size(), m_sample->cycleCount());
    }

    void renameAssessments_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("names");
        // The name contains markup on purpose: it has to arrive as it was typed.
        QTest::newRow("one") << 1 << QStringList{"&Rename:<b>North</b> ward"} << QStringList{"<b>North</b> ward", "B", "C"};
        QTest::newRow("one cancelled") << 1 << QStringList{"&Cancel"} << QStringList{"A", "B", "C"};
        // Skipping leaves B as it is and goes on to C. In the next row the cancel comes at B: the
        // name already given to A stays, and C is not asked about.
        QTest::newRow("three") << 3 << QStringList{"&Rename:x", "&Skip", "&Rename:z"} << QStringList{"x", "B", "z"};
        QTest::newRow("cancel at the second") << 3 << QStringList{"&Rename:x", "&Cancel"} << QStringList{"x", "B", "C"};
    }

    void renameAssessments()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, names);
        const QList<Result *> results = threeAssessments();
        selectResults(results.mid(0, selected));

        auto asked = QSharedPointer<QList<Asked>>::create();
        // The click returns only after the last dialog is closed, so the answers have to be
        // prepared before it.
        answerInTurn(answers, asked);
        QTest::mouseClick(buttonNamed(m_page, QStringLiteral("Rename")), Qt::LeftButton);
        // As many dialogs as answers: after a cancel no further one may have opened.
        QCOMPARE(asked->size(), answers.size());
        for (const Asked &seen : *asked) {
            QCOMPARE(seen.title, QStringLiteral("Rename Assessment"));
            QCOMPARE(seen.message, QStringLiteral("Please enter a new name:"));
            QCOMPARE(seen.buttons.contains(QStringLiteral("&Skip")), selected > 1);
        }
        QStringList now;
        for (Result *result : results)
            now << result->name();
        QCOMPARE(now, names);
        // The model shows the new name too, not just the assessment.
        QCOMPARE(m_results->data(m_results->indexOf(results.first())).toString(), names.first());
    }

    void removeAssessments_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("one") << 1 << QStringList{"&Remove"} << QStringList{"B", "C"};
        QTest::newRow("one cancelled") << 1 << QStringList{"&Cancel"} << QStringList{"A", "B", "C"};
        QTest::newRow("three") << 3 << QStringList{"&Remove", "&Remove", "&Remove"} << QStringList{};
        // Skipping passes over A only. In the next row the cancel at B comes after A was removed,
        // and that removal stands.
        QTest::newRow("skip the first") << 3 << QStringList{"&Skip", "&Remove", "&Remove"} << QStringList{"A"};
        QTest::newRow("cancel at the second") << 3 << QStringList{"&Remove", "&Cancel"} << QStringList{"B", "C"};
    }

    void removeAssessments()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, left);
        const QList<Result *> results = threeAssessments();
        selectResults(results.mid(0, selected));
        // The last one chosen is on show.
        QCOMPARE(m_page->activeResult(), results.at(selected - 1));
        // The name is kept because the assessment itself may be deleted by the removal.
        const QString shownName = m_page->activeResult()->name();

        auto asked = QSharedPointer<QList<Asked>>::create();
        answerInTurn(answers, asked);
        QTest::mouseClick(buttonNamed(m_page, QStringLiteral("Remove")), Qt::LeftButton);
        QCOMPARE(asked->size(), answers.size());
        for (int i = 0; i < asked->size(); ++i) {
            QCOMPARE(asked->at(i).title, QStringLiteral("Remove Assessment"));
            // The dialogs ask in the order of the selection, so the second one, with i at 1, asks
            // about 'A' + 1, which is B.
            QCOMPARE(asked->at(i).message, QStringLiteral("Are you sure you wish to remove %1?").arg(QString(QChar('A' + i))));
            QCOMPARE(asked->at(i).format, Qt::PlainText);
            QCOMPARE(asked->at(i).buttons.contains(QStringLiteral("&Skip")), selected > 1);
        }
        // Whatever was passed to deleteLater is deleted now, so the checks below see the page
        // after the removed objects are really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (Result *result : m_area->results())
            names << result->name();
        QCOMPARE(names, left);
        QCOMPARE(m_results->rowCount(), left.size());
        // The page has to be empty only if the assessment on show was removed. With a cancel at
        // the second of three, C is on show and stays, so this part is left out.
        if (!left.contains(shownName)) {
            QVERIFY(!m_page->activeResult());
            QVERIFY(!m_page->shownScene());
            QCOMPARE(m_page->layersView()->layersModel()->rowCount(), 0);
        }
    }

    void mergeWizardHasFourPagesAndRunsModally()
    {
        // The starting value cannot be a number of pages, so a wizard that was never met fails the
        // comparison.
        int pages = -1;
        bool modal = false;
        answerNextDialog([&](QWidget *dialog) {
            auto *wizard = qobject_cast<ResultMergeWizard *>(dialog);
            QVERIFY(wizard);
            pages = wizard->pageIds().size();
            modal = wizard->isModal();
            // Ends the modal run; without it the call below would not return.
            wizard->reject();
        });
        m_page->launchMergeWizard();
        QCOMPARE(pages, 4);
        QVERIFY(modal);
    }

    // The menu at the point of the results view: it makes its assessment the active one;
    // "Rename" and "Remove" act on the selection, as the buttons do.
    void resultsActionsMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("Show Application SLAs") << "Show Application SLAs";
        QTest::newRow("Rename") << "Rename";
        QTest::newRow("Remove") << "Remove";
    }

    void resultsActionsMenu()
    {
        QFETCH(QString, entry);
        const QList<Result *> results = threeAssessments();
        selectResults({results.at(0)});
        QCOMPARE(m_page->activeResult(), results.at(0));
        Result *chosen = results.at(1);
        const QPoint point(12, 7);

        QStringList entries;
        QPoint shownAt;
        bool iconed = false;
        // Noted while the menu is open, since the assessment has to be active before an entry is
        // chosen and not only afterwards.
        Result *activeInMenu = nullptr;
        answerNextMenu([&](QMenu *menu) {
            for (QAction *action : menu->actions())
                entries << action->text();
            shownAt = menu->pos();
            iconed = !menu->actions().first()->icon().isNull();
            activeInMenu = m_page->activeResult();
            // A missing entry has the position -1, for which value gives null instead of failing;
            // the check below then reports it.
            QAction *action = menu->actions().value(entries.indexOf(entry));
            QVERIFY(action);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
        QString slaTitle;
        auto asked = QSharedPointer<QList<Asked>>::create();
        // The dialog opens as a consequence of the click in the menu, before the call below
        // returns, so its answer is prepared here too.
        if (entry == QLatin1String("Show Application SLAs")) {
            answerNextDialog([&](QWidget *dialog) {
                slaTitle = dialog->windowTitle();
                QTest::mouseClick(buttonNamed(dialog, QStringLiteral("&Cancel")), Qt::LeftButton);
            });
        } else {
            answerInTurn({entry == QLatin1String("Rename") ? QStringLiteral("&Rename:x") : QStringLiteral("&Remove")},
                         asked);
        }
        m_page->showResultsActionsMenu(chosen, point);

        QCOMPARE(entries, (QStringList{"Show Application SLAs", "Rename", "Remove"}));
        QCOMPARE(shownAt, m_page->resultsView()->mapToGlobal(point));
        QVERIFY(iconed);
        QCOMPARE(activeInMenu, chosen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (Result *result : m_area->results())
            names << result->name();
        if (entry == QLatin1String("Show Application SLAs")) {
            QCOMPARE(slaTitle, QStringLiteral("Application SLAs for Assessment <B>"));
            QCOMPARE(names, (QStringList{"A", "B", "C"}));
        } else if (entry == QLatin1String("Rename")) {
            QCOMPARE(asked->size(), 1);
            QCOMPARE(names, (QStringList{"x", "B", "C"}));
        } else {
            QCOMPARE(asked->size(), 1);
            // A is the selected one and B the one the menu was opened for. The question names A,
            // and B is still active at the end.
            QCOMPARE(asked->first().message, QStringLiteral("Are you sure you wish to remove A?"));
            QCOMPARE(names, (QStringList{"B", "C"}));
        }
        QCOMPARE(m_page->activeResult(), chosen);
    }

    void runningAssessmentIsNotRemoved()
    {
        m_page->resultsView()->defaultSelection();
        m_sample->setRunning(true);
        QSignalSpy notices(m_model->notifications(), &Notifications::notify);
        // No answer is prepared, because a running assessment leads to a warning without any
        // question. A dialog opening here would hold up the test.
        QTest::mouseClick(buttonNamed(m_page, QStringLiteral("Remove")), Qt::LeftButton);
        QCOMPARE(notices.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_area->results(), ResultList{m_sample});
        // Set back, so that the project is put away without a running assessment.
        m_sample->setRunning(false);
    }

    void mergeAssessments()
    {
        QPushButton *merge = buttonNamed(m_page, QStringLiteral("Merge"));
        m_page->resultsView()->defaultSelection();
        QTest::mouseClick(merge, Qt::LeftButton);
        // With only one assessment selected the button does nothing.
        QCOMPARE(m_area->results().size(), 1);

        // Merging a single assessment by a direct call gives a copy of it, which is how the tests
        // get a second one; the page itself asks for at least two.
        Result *copy = m_area->mergeResults({m_sample});
        QCOMPARE(copy->cycleCount(), m_sample->cycleCount());
        selectResults({m_sample, copy});
        QTest::mouseClick(merge, Qt::LeftButton);
        QCOMPARE(m_area->results().size(), 3);
        Result *merged = m_area->results().last();
        QVERIFY(merged->name().startsWith(QLatin1String("Merge ")));
        // Cycles, locations and measurements are put side by side even where they are equal, so
        // each number doubles. The clients are joined and stay the same.
        QCOMPARE(merged->cycleCount(), 2 * m_sample->cycleCount());
        QCOMPARE(merged->locations().size(), 2 * m_sample->locations().size());
        QCOMPARE(merged->measurements().size(), 2 * m_sample->measurements().size());
        QCOMPARE(merged->clients(), m_sample->clients());
        QCOMPARE(m_results->rowCount(), 3);
        QCOMPARE(m_results->data(m_results->index(2, 0)).toString(), merged->name());
    }

    // A changed assessment refreshes the page once, after its tree is rebuilt, and the
    // map on show is always one of the live tree.
    void regenerateKeepsTheLayerAndNeverShowsAStaleOne()
    {
        m_page->resultsView()->defaultSelection();
        const QStringList path{"Network", "RF Signals", "Signal Strength", "clinic"};
        m_page->layersView()->selectionModel()->select(layerIndex(m_page->layersView()->layersModel(), path),
                                                        QItemSelectionModel::ClearAndSelect);
        HeatVorn *heatVorn = m_model->analysis()->active();
        // Set up after the layer was chosen, so that it counts only what the change of the
        // assessment sets off.
        QSignalSpy chosen(m_page->layersView(), &LayersView::selected);

        const int cycles = m_sample->cycleCount();
        m_sample->removeMeasurement(cycles);
        // Exactly one: none would leave the old layer on show, and two would mean that the page
        // was refreshed twice for one change.
        QCOMPARE(chosen.count(), 1);
        checkShownLayer(heatVorn, path);
        // The index points at the layer itself. One element less than before shows that the
        // selection is in the rebuilt tree.
        QCOMPARE(static_cast<Layer *>(m_page->layersView()->selectionModel()->selectedIndexes().first().internalPointer())->elements().size(),
                 cycles - 1);

        // From elsewhere: the keeper, a script on the HeatVorn.
        m_model->analysis()->regenerate();
        checkShownLayer(heatVorn, path);
        heatVorn->regenerate();
        checkShownLayer(heatVorn, path);
        heatVorn->clear();
        // An emptied tree resets the model without leaving a selection, which is what makes the
        // page clear its map.
        QVERIFY(!m_page->shownScene());
        QCOMPARE(m_page->layersView()->layersModel()->rowCount(), 0);
    }

    // A kept map is shown again only while what it was painted from is unchanged; the
    // map on show follows a change too. Unchanged, going back is served from the cache.
    void keptMapIsShownOnlyWhileWhatItIsPaintedFromIsUnchanged_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("paintedAnew");
        QTest::newRow("nothing") << Change([](Area *, Result *) {}) << false;
        // The name is shown by the view and is not part of the map, so the page does not repaint
        // for it.
        QTest::newRow("drawing name") << Change([](Area *area, Result *) { area->setDrawingName("Ward 8"); }) << false;
        QTest::newRow("radius of influence")
            << Change([](Area *area, Result *) { area->setRadiusOfInfluence(2 * area->radiusOfInfluence()); }) << true;
        // Mirroring keeps the size, so only the content of the drawing tells that it has changed.
        QTest::newRow("drawing")
            << Change([](Area *area, Result *) { area->setDrawing(area->drawing().mirrored(true, false)); }) << true;
        QTest::newRow("scale")
            << Change([](Area *area, Result *) { area->setDrawingScale(1.5 * area->drawingScale()); }) << true;
        QTest::newRow("unit") << Change([](Area *area, Result *) { area->setUnitName("ft"); }) << true;
        // This change and the next one reach the map by another way than the area's: they rebuild
        // the tree, and the old layers take their maps along.
        QTest::newRow("a value of the assessment") << Change([](Area *, Result *result) { result->removeMeasurement(1); })
                                                   << true;
        QTest::newRow("its SLAs") << Change([](Area *, Result *result) {
            result->config()->signalSla()->setTargetRfSignal(QStringLiteral("-30"));
        }) << true;
    }

    void keptMapIsShownOnlyWhileWhatItIsPaintedFromIsUnchanged()
    {
        QFETCH(Change, change);
        QFETCH(bool, paintedAnew);
        m_page->resultsView()->defaultSelection();
        const QString client = QStringLiteral("Laptop - ") + m_sample->clients().first();
        const QStringList a{"Client", client, "RF Signals", "Signal Strength for SSID clinic"};
        const QStringList b{"Network", "RF Signals", "Signal Strength", "clinic"};
        choose(a);
        // The pointer turns null when the scene is deleted, which is how the test learns below
        // whether the cache has released it.
        const QPointer<LayerScene> keptA = m_page->shownScene();
        QVERIFY(keptA);
        choose(b);
        const QPointer<LayerScene> shownB = m_page->shownScene();
        QVERIFY(m_page->sceneCache().layers().size() == 2);

        change(m_area, m_sample);
        // After a change the map is painted again in the background; without one the condition
        // holds at once.
        QTRY_VERIFY(m_page->shownScene() && !m_page->isPainting());
        // A deleted scene makes the noted pointer null, so a new scene that happens to get the
        // same address is not taken for the old one.
        QCOMPARE(m_page->shownScene() == shownB, !paintedAnew);
        checkMapPaintedNow(b);

        choose(a);
        QCOMPARE(m_page->shownScene() == keptA, !paintedAnew);
        QCOMPARE(bool(keptA), !paintedAnew);
        checkMapPaintedNow(a);
    }

    // A map on its way when the radius changes was sketched before: it is painted again.
    void mapOnItsWayIsPaintedAgainAfterAChange()
    {
        m_page->resultsView()->defaultSelection();
        // The first painting has to be over, so that the one seen below is certain to be for the
        // newly chosen layer.
        QTRY_VERIFY(m_page->shownScene() && !m_page->isPainting());
        const QStringList path{"Network", "RF Signals", "Signal Strength", "clinic"};
        m_page->layersView()->selectionModel()->select(layerIndex(m_page->layersView()->layersModel(), path),
                                                        QItemSelectionModel::ClearAndSelect);
        // The event loop has not run since the selection, so the picture cannot have been
        // delivered and the change below meets it on its way.
        QVERIFY(m_page->isPainting());
        m_area->setRadiusOfInfluence(2 * m_area->radiusOfInfluence());
        QTRY_VERIFY(m_page->shownLayer() && m_page->shownLayer()->name() == path.last() && !m_page->isPainting());
        checkMapPaintedNow(path);
    }

    void drawingNameFollowsTheWatchedArea()
    {
        m_page->resultsView()->defaultSelection();
        m_area->setDrawingName(QStringLiteral("<i>ward</i> 3"));
        // The label is read as markup, so the angle brackets of the name have to arrive escaped.
        QVERIFY(m_page->drawingView()->drawingNameLabel().contains(QStringLiteral("&lt;i&gt;ward&lt;/i&gt; 3")));
        Area *other = m_model->project()->sites().first()->createArea();
        // The survey tells the page about the new area, and watch cuts the connection to the old
        // one; the name given to the old area afterwards must not reach the label.
        m_model->survey()->setActiveArea(other);
        m_area->setDrawingName(QStringLiteral("elsewhere"));
        QVERIFY(!m_page->drawingView()->drawingNameLabel().contains(QStringLiteral("elsewhere")));
    }

    void signalSlaDialogRegradesTheAssessment_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void signalSlaDialogRegradesTheAssessment()
    {
        QFETCH(bool, accept);
        m_page->resultsView()->defaultSelection();
        const QString client = QStringLiteral("Laptop - ") + m_sample->clients().first();
        const QStringList path{"Client", client, "RF Signals", "Signal Strength for SSID clinic"};
        m_page->layersView()->selectionModel()->select(layerIndex(m_page->layersView()->layersModel(), path),
                                                        QItemSelectionModel::ClearAndSelect);
        // The mean, the summary and the target are noted before the dialog; after a cancel the
        // mean and the target have to be the same again.
        const double before = meanQuality(path);
        const QString summaryBefore = summary();
        const QString targetBefore = m_sample->config()->signalSla()->targetRfSignal();
        // The project has to start without unsaved changes, otherwise the check after the dialog
        // would prove nothing.
        QVERIFY(!m_model->project()->isUnsaved());

        QString title;
        answerNextDialog([&](QWidget *dialog) {
            title = dialog->windowTitle();
            auto *view = dialog->findChild<QTableView *>();
            QVERIFY(view);
            // A target RF signal strength few places reach.
            editCell(view, view->model()->index(0, 2), QStringLiteral("-30"));
            // Column 2 holds the target and column 1 the minimum, as the values read back below
            // show: -30 and -40.
            editCell(view, view->model()->index(0, 1), QStringLiteral("-40"));
            QTest::mouseClick(buttonNamed(dialog, accept ? QStringLiteral("&OK") : QStringLiteral("&Cancel")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(buttonNamed(m_page, QStringLiteral("Change Signal SLA")), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Signal SLAs for Assessment <%1>").arg(m_sample->name()));
        if (!accept) {
            QCOMPARE(m_sample->config()->signalSla()->targetRfSignal(), targetBefore);
            QCOMPARE(meanQuality(path), before);
            QVERIFY(!m_model->project()->isUnsaved());
            return;
        }
        QCOMPARE(m_sample->config()->signalSla()->targetRfSignal(), QStringLiteral("-30"));
        QCOMPARE(m_sample->config()->signalSla()->minRfSignal(), QStringLiteral("-40"));
        // A higher target is reached in fewer places, so the mean over the elements has to fall.
        QVERIFY(meanQuality(path) < before);
        QVERIFY(summary() != summaryBefore);
        QVERIFY(m_model->project()->isUnsaved());
        // The same layer is on show, from the new tree.
        checkShownLayer(m_model->analysis()->active(), path);
        // Other configurations keep their SLA.
        QVERIFY(m_model->project()->firstConfig()->signalSla()->targetRfSignal() != QStringLiteral("-30"));

        // Saved with the project and read back.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ward.svProject"));
        QVERIFY(m_model->saveProject(file));
        m_model->openProject(file);
        // The project was replaced by the one read from the file, so the assessment is looked up
        // again instead of using the sample from before.
        Result *reread = m_model->project()->sites().first()->areas().first()->results().first();
        QCOMPARE(reread->config()->signalSla()->targetRfSignal(), QStringLiteral("-30"));
        QCOMPARE(reread->config()->signalSla()->minRfSignal(), QStringLiteral("-40"));
    }

    void trafficSlaDialogStoresAnExcludedSla()
    {
        m_page->resultsView()->defaultSelection();
        const int enabledBefore = enabledTrafficSlas(m_sample->config());
        answerNextDialog([&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Application SLAs for Assessment <%1>").arg(m_sample->name()));
            auto *view = dialog->findChild<QAbstractItemView *>();
            QAbstractItemModel *model = view->model();
            QModelIndex check;
            // The model has two levels, and the check boxes are on the second. Both loops stop at
            // the first checked one, since their conditions end as soon as an index has been
            // found.
            for (int row = 0; row < model->rowCount() && !check.isValid(); ++row) {
                const QModelIndex host = model->index(row, 0);
                for (int child = 0; child < model->rowCount(host) && !check.isValid(); ++child) {
                    if (model->index(child, 0, host).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                        check = model->index(child, 0, host);
                }
            }
            QVERIFY(check.isValid());
            // Unchecked through the model, which does not depend on where the box is drawn.
            QVERIFY(model->setData(check, Qt::Unchecked, Qt::CheckStateRole));
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("&OK")), Qt::LeftButton);
        });
        QTest::mouseClick(buttonNamed(m_page, QStringLiteral("Change Application SLA")), Qt::LeftButton);
        // Exactly one less: the excluded SLA is stored, and the others are untouched.
        QCOMPARE(enabledTrafficSlas(m_sample->config()), enabledBefore - 1);
        QVERIFY(m_model->project()->isUnsaved());
        // The layers are computed and painted again after the dialog, so the map may come up only
        // after the loop has run.
        QTRY_VERIFY(m_page->shownScene());
    }

    // An assessment without SLAs to change says so instead of opening an empty dialog.
    void assessmentWithoutSlasSaysSo()
    {
        m_page->resultsView()->defaultSelection();
        // Taken away after the assessment was chosen, so the page already has it as the active one
        // when the buttons are pressed.
        m_sample->config()->setSignalSla(nullptr);
        m_sample->config()->setTrafficSlas({});
        QSignalSpy notices(m_model->notifications(), &Notifications::notify);
        // No answer is prepared for either click; the notice has to come instead of a dialog.
        QTest::mouseClick(buttonNamed(m_page, QStringLiteral("Change Signal SLA")), Qt::LeftButton);
        QTest::mouseClick(buttonNamed(m_page, QStringLiteral("Change Application SLA")), Qt::LeftButton);
        QCOMPARE(notices.count(), 2);
        // The notices are in the order of the clicks: 0 is the signal button's and 1 the
        // application button's.
        const auto notice = [&](int i) { return notices.at(i).first().value<Notice>(); };
        QVERIFY(notice(0).message().contains(QStringLiteral("no RF signal SLA")));
        QVERIFY(notice(1).message().contains(QStringLiteral("no application SLAs")));
        QVERIFY(notice(0).types().testFlag(Notice::Strong));
    }

private:
    // The sample named "A" and two copies "B" and "C".
    QList<Result *> threeAssessments()
    {
        Result *b = m_area->mergeResults({m_sample});
        Result *c = m_area->mergeResults({m_sample});
        // The names are set after the copies are made, because merging gives each copy a name of
        // its own. The order returned is that of the area's list, on which the expected names
        // rely.
        m_sample->setName(QStringLiteral("A"));
        b->setName(QStringLiteral("B"));
        c->setName(QStringLiteral("C"));
        return {m_sample, b, c};
    }

    QString summary()
    {
        // The summary is made from the active HeatVorn and taken as plain text, so two states can
        // be compared as strings.
        Compliance compliance(m_model->analysis()->active());
        return compliance.generate().toPlainText();
    }

    void selectResults(const QList<Result *> &results)
    {
        m_selection->clearSelection();
        // Added one at a time, so the page activates each in turn and the last one stays on show.
        // The check below also requires the selection to be in this order.
        for (Result *result : results)
            m_selection->select(m_results->indexOf(result), QItemSelectionModel::Select);
        QCOMPARE(m_page->resultsView()->selectedResults(), results);
    }

    void checkShownLayer(HeatVorn *heatVorn, const QStringList &path)
    {
        // Walks the live tree itself and not the view's model, so a page that still shows a layer
        // of an old tree is found out.
        Layer *layer = heatVorn->tree();
        for (const QString &name : path) {
            Layer *next = nullptr;
            for (Layer *child : layer->layers()) {
                // Of several children with the same name the first counts, as it does in
                // layerIndex.
                if (!next && child->name() == name)
                    next = child;
            }
            QVERIFY2(next, qPrintable(name));
            layer = next;
        }
        QTRY_COMPARE(m_page->shownLayer(), layer);
        QCOMPARE(m_page->shownScene(), layer->scene());
        QCOMPARE(m_page->drawingView()->scene(), m_page->shownScene());
    }

    Layer *layerAt(const QStringList &path)
    {
        const QModelIndex index = layerIndex(m_page->layersView()->layersModel(), path);
        // Null for a path that does not exist, so callers check it before use.
        return index.isValid() ? static_cast<Layer *>(index.internalPointer()) : nullptr;
    }

    // Chooses the layer in the view and waits for its map.
    void choose(const QStringList &path)
    {
        Layer *layer = layerAt(path);
        QVERIFY2(layer, qPrintable(path.join(" / ")));
        m_page->layersView()->selectionModel()->select(layerIndex(m_page->layersView()->layersModel(), path),
                                                        QItemSelectionModel::ClearAndSelect);
        // All three are needed: the former map stays on show until the new one is ready, so a
        // scene alone would be there at once, and a repainting may still be going on for the right
        // layer.
        QTRY_VERIFY(m_page->shownLayer() == layer && m_page->shownScene() && !m_page->isPainting());
    }

    // The map on show is the layer's as painted now: the picture and the circles' radius.
    void checkMapPaintedNow(const QStringList &path)
    {
        Layer *layer = layerAt(path);
        QVERIFY2(layer, qPrintable(path.join(" / ")));
        QCOMPARE(m_page->shownLayer(), layer);
        LayerScene *scene = m_page->shownScene();
        QCOMPARE(m_page->drawingView()->scene(), scene);
        // The layer's own image has to match the picture on show completely; a map kept from
        // before a change of the inputs would differ.
        QVERIFY(Fixture::differingShare(shownPicture(scene), layer->image(), 0) == 0.0);
        // The circles are drawn in the scale of the drawing: a radius of 3 at a scale of 20 gives
        // 60, so a change of either has to show in every circle.
        const double r = m_area->radiusOfInfluence() * m_area->drawingScale();
        // Without any circles the loop would compare nothing and pass.
        QVERIFY(!scene->elementsItem()->circles().isEmpty());
        for (const ElementsItem::Circle &circle : scene->elementsItem()->circles())
            QCOMPARE(circle.radius, r);
    }

    // Averages the layer that is selected, and looks at the path only to confirm it: the last name
    // has to be that of the layer. It gives -1 when nothing, or a layer of another name, is
    // selected.
    double meanQuality(const QStringList &path)
    {
        const QModelIndexList selected = m_page->layersView()->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return -1;
        auto *layer = static_cast<Layer *>(selected.first().internalPointer());
        if (QStringList(layer->name()) != path.mid(path.size() - 1))
            return -1;
        double sum = 0;
        for (const Element *element : layer->elements())
            sum += element->quality();
        return sum / layer->elements().size();
    }

    static int enabledTrafficSlas(Config *config)
    {
        int count = 0;
        for (TrafficSla *sla : config->trafficSlas())
            count += sla->enabled();
        return count;
    }

    SvModel *m_model = nullptr;
    ResultsModel *m_results = nullptr;
    QItemSelectionModel *m_selection = nullptr;
    AnalysisWindow *m_page = nullptr;
    // The area and the sample are borrowed from the project that init opened and are not deleted
    // here.
    Area *m_area = nullptr;
    Result *m_sample = nullptr;
};

// The moc output is included below because the class with Q_OBJECT is declared in a source file
// and not in a header.
SV_PAGE_TEST_MAIN(TestAnalysisPage)
#include "tst_analysispage.moc"
