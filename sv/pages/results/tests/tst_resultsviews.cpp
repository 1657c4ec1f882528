// The shared list of assessments and the layer tree view: rows that follow their
// area and tree, the selection shared between two lists, and the layer found again
// by its path of names after the tree is rebuilt.
#include "document/area.h"
#include "document/project.h"
#include "document/result.h"
#include "document/site.h"
#include "heatmap/heatvorn.h"
#include "heatmap/layer.h"
#include "pages/results/layersmodel.h"
#include "pages/results/layersview.h"
#include "pages/results/resultsmodel.h"
#include "pages/results/resultsview.h"
#include "testcontroller.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

namespace {

// The tests rely on the contents of this project: its first area holds one assessment, and the
// layer names expected below come from it.
const QString examplePath = QStringLiteral(SV_SOURCE_DIR "/examples/clinic-ward.svProject");

// Replaces the tree's layers by groups along the given paths ("A/B/C"), announcing
// the rebuild as the HeatVorn does.
void rebuild(HeatVorn &heatVorn, const QStringList &paths)
{
    // Announced while the old layers are still in the tree, so that the model and the view can let
    // go of them before clearLayers takes them away.
    QMetaObject::invokeMethod(&heatVorn, "cleared");
    heatVorn.tree()->clearLayers();
    for (const QString &path : paths) {
        // Each path is walked from the root, and a group is created only where the name is
        // missing. Paths with a common beginning therefore share groups: "A/B/D" and "A/B/C" give
        // one A with one B, which holds D and then C.
        Layer *parent = heatVorn.tree();
        for (const QString &name : path.split(QLatin1Char('/'))) {
            Layer *found = nullptr;
            for (Layer *layer : parent->layers()) {
                if (layer->name() == name)
                    found = layer;
            }
            if (!found) {
                found = Layer::createGroup(name, Layer::Minimum);
                parent->addLayer(found);
            }
            parent = found;
        }
    }
    // Comes last, so that whoever looks for the recorded layer walks a finished tree.
    QMetaObject::invokeMethod(&heatVorn, "generated");
}

// Goes down one level for each name. The match starts at the first child of the index reached so
// far and, without the recursive flag, looks only among its siblings, so a layer of the same name
// elsewhere is not taken. A missing name gives an invalid index.
QModelIndex indexAt(const LayersModel *model, const QStringList &names)
{
    QModelIndex index;
    for (const QString &name : names) {
        const QModelIndexList found = model->match(model->index(0, 0, index), Qt::DisplayRole, name, 1,
                                                   Qt::MatchExactly);
        if (found.isEmpty())
            return QModelIndex();
        index = found.first();
    }
    return index;
}

// The names from the top down to the selected layer, or empty.
QString selectedPath(const LayersView &view)
{
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return QString();
    QStringList names;
    // Climbs from the layer to the top level, so each name is put in front of those already
    // collected.
    for (QModelIndex index = selected.first(); index.isValid(); index = index.parent())
        names.prepend(index.data().toString());
    return names.join(QLatin1Char('/'));
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and for each data row too. Every
// test thus gets a newly opened project and may remove assessments or delete areas without
// disturbing the next.
class TestResultsViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariants, for which it needs these pointer types
        // to be known to the meta-type system.
        qRegisterMetaType<Result *>();
        qRegisterMetaType<Layer *>();
    }

    void init()
    {
        m_project = new Project(this);
        QVERIFY2(m_project->open(examplePath), qPrintable(m_project->errorString()));
        m_area = m_project->sites().first()->areas().first();
        // The row numbers in the tests count from this single assessment, so a changed example
        // fails here first.
        QCOMPARE(m_area->results().size(), 1);
    }

    // The test object is the project's parent but lives until the end of the run; deleting here
    // keeps the projects from piling up.
    void cleanup() { delete m_project; }

    void resultsModelFollowsItsArea()
    {
        ResultsModel model;
        // Goes on checking the model's consistency as its signals arrive, so the resets caused
        // further down are tested too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        model.setArea(m_area);
        Result *sample = m_area->results().first();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 1);
        // A row has no columns below it, which keeps the list flat.
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.data(model.index(0, 0)).toString(), sample->name());
        QVERIFY(!model.data(model.index(0, 0), Qt::EditRole).isValid());
        QCOMPARE(model.resultAt(model.index(0, 0)), sample);
        QCOMPARE(model.resultAt(QModelIndex()), nullptr);
        QCOMPARE(model.indexOf(sample), model.index(0, 0));
        QVERIFY(!model.indexOf(nullptr).isValid());

        // Merging a single assessment is enough to get a second one. It is added at the end of the
        // area's list, hence row 1.
        Result *merged = m_area->mergeResults({sample});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.indexOf(merged).row(), 1);

        // A new name shows at once.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        merged->setName(QStringLiteral("<b>east wing</b>"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("<b>east wing</b>"));

        m_area->removeResult(merged);
        m_area->removeResult(sample);
        QCOMPARE(model.rowCount(), 0);

        // The model moves to another area and then loses it. When the destroyed signal arrives,
        // the model's QPointer is already null, so the reset leaves no rows instead of reading a
        // dead area.
        Area *other = m_project->sites().first()->createArea();
        model.setArea(other);
        QCOMPARE(model.rowCount(), 0);
        other->createResult();
        QCOMPARE(model.rowCount(), 1);
        delete other;
        QCOMPARE(model.rowCount(), 0);
    }

    // The assessment being measured stays in its area.
    void runningAssessmentIsNotRemoved()
    {
        Result *sample = m_area->results().first();
        sample->setRunning(true);
        // The refusal shows only in the unchanged list. The same call succeeds after
        // setRunning(false), which proves that the running state alone held it back.
        m_area->removeResult(sample);
        QCOMPARE(m_area->results(), ResultList{sample});
        sample->setRunning(false);
        m_area->removeResult(sample);
        QVERIFY(m_area->results().isEmpty());
    }

    void twoListsShareOneChoice()
    {
        ResultsModel model;
        model.setArea(m_area);
        Result *sample = m_area->results().first();
        Result *second = m_area->mergeResults({sample});
        // Must be built on the same model as the views. Being declared after the model, it is
        // destroyed before it, so the model, which is also its parent, does not delete it a second
        // time.
        QItemSelectionModel selection(&model);
        ResultsView analysisList(&model, &selection);
        ResultsView reportList(&model, &selection);
        QCOMPARE(analysisList.selectionMode(), QAbstractItemView::ExtendedSelection);
        QSignalSpy analysisChose(&analysisList, &ResultsView::selected);
        QSignalSpy reportChose(&reportList, &ResultsView::selected);

        // The choice goes in through one list and must come out of both, once each.
        reportList.select(second);
        QCOMPARE(analysisChose.count(), 1);
        QCOMPARE(analysisChose.first().first().value<Result *>(), second);
        QCOMPARE(reportChose.count(), 1);
        QCOMPARE(analysisList.selectedResults(), QList<Result *>{second});

        // A choice made by the program replaces the last one made by the program.
        analysisList.defaultSelection();
        QCOMPARE(reportChose.last().first().value<Result *>(), sample);
        QCOMPARE(reportList.selectedResults(), QList<Result *>{sample});

        // Control-click adds an assessment to the choice.
        analysisList.show();
        // The click needs a window on screen and rows that have been laid out, otherwise
        // visualRect gives no place to hit.
        QVERIFY(QTest::qWaitForWindowExposed(&analysisList));
        QTest::mouseClick(analysisList.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          analysisList.visualRect(model.indexOf(second)).center());
        // Row 0 from defaultSelection stays and the click adds row 1, which makes two.
        QCOMPARE(reportList.selectedResults().size(), 2);
    }

    void rightClickAsksForTheActionsMenu()
    {
        ResultsModel model;
        model.setArea(m_area);
        // Without a shared selection model the view keeps the one that setModel gave it.
        ResultsView view(&model, nullptr);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy asked(&view, &ResultsView::resultsActionsMenuRequested);
        // visualRect answers in viewport coordinates, the ones showCustomMenu passes on to
        // indexAt.
        const QPoint onRow = view.visualRect(model.index(0, 0)).center();
        view.showCustomMenu(onRow);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().first().value<Result *>(), m_area->results().first());
        // The view is 200 high with one row at its top, so this point lies on empty space: no
        // assessment, and the count stays at 1.
        view.showCustomMenu(QPoint(5, 190));
        QCOMPARE(asked.count(), 1);
    }

    void layersModelShowsTheTreeBelowItsRoot()
    {
        HeatVorn heatVorn;
        heatVorn.generate(m_area->results().first());
        LayersView view;
        LayersModel *model = view.layersModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->layerAt(QModelIndex()), nullptr);
        model->setHeatVorn(&heatVorn);
        QVERIFY(view.isHeaderHidden());
        // With a HeatVorn set, the invalid index stands for the root of the tree. The root has no
        // row of its own; its children are the top-level rows.
        QCOMPARE(model->layerAt(QModelIndex()), heatVorn.tree());
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Client"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Network"));
        QVERIFY(!model->index(2, 0).isValid());
        const QModelIndex signal = indexAt(model, {"Network", "RF Signals", "Signal Strength", "clinic"});
        QVERIFY(signal.isValid());
        QCOMPARE(model->parent(signal).data().toString(), QStringLiteral("Signal Strength"));
        // A top-level layer reports no parent, although its Layer hangs below the root.
        QVERIFY(!model->parent(model->index(0, 0)).isValid());

        // Without an earlier choice the first top-level layer is chosen.
        QSignalSpy chosen(&view, &LayersView::selected);
        view.defaultSelection();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().value<Layer *>()->name(), QStringLiteral("Client"));

        // Every rebuild of the assessment's tree: the view lets go of the old layers and
        // finds its layer again in the new tree.
        view.selectionModel()->select(signal, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(view.recordedPath(), QStringList({"clinic", "Signal Strength", "RF Signals", "Network"}));
        // More than one round, to show that a selection which was itself restored can be restored
        // again.
        for (int round = 0; round < 3; ++round) {
            QSignalSpy cleared(&heatVorn, &HeatVorn::cleared);
            heatVorn.regenerate();
            QCOMPARE(cleared.count(), 1);
            QCOMPARE(selectedPath(view), QStringLiteral("Network/RF Signals/Signal Strength/clinic"));
            // Collects the layers of the new tree at all depths. The announced pointer is compared
            // with them before its name is read, so a layer of the old tree fails the check
            // instead of being used after its end.
            const QList<Layer *> live = heatVorn.tree()->findChildren<Layer *>();
            const Layer *shown = chosen.last().first().value<Layer *>();
            QVERIFY(live.contains(const_cast<Layer *>(shown)));
            QCOMPARE(shown->name(), QStringLiteral("clinic"));
        }

        // The HeatVorn's end empties the model.
        auto *doomed = new HeatVorn;
        doomed->generate(m_area->results().first());
        model->setHeatVorn(doomed);
        // Makes sure there were rows to lose, or the zero after the delete would prove nothing.
        QVERIFY(model->rowCount() > 0);
        delete doomed;
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->layerAt(QModelIndex()), nullptr);
    }

    // Each row gives the paths of the rebuilt tree and the selection expected after C in "A/B/C"
    // was chosen. The search goes from the top down and stops at the first missing name. In
    // "middle gone", A is found but has only D below it, so A is selected and the C under D is not
    // considered. In "top gone" there is no A, so the B and C under X do not count either.
    void reselectionAfterRebuild_data()
    {
        QTest::addColumn<QStringList>("rebuilt");
        QTest::addColumn<QString>("selected");
        QTest::newRow("kept") << QStringList{"X/Y", "A/B/D", "A/B/C"} << "A/B/C";
        QTest::newRow("leaf gone") << QStringList{"A/B/D"} << "A/B";
        QTest::newRow("middle gone") << QStringList{"A/D/C"} << "A";
        QTest::newRow("top gone") << QStringList{"X/B/C"} << "";
        QTest::newRow("tree empty") << QStringList{} << "";
        QTest::newRow("kept with new children") << QStringList{"A/B/C/E"} << "A/B/C";
    }

    void reselectionAfterRebuild()
    {
        QFETCH(QStringList, rebuilt);
        QFETCH(QString, selected);
        HeatVorn heatVorn;
        LayersView view;
        view.layersModel()->setHeatVorn(&heatVorn);
        rebuild(heatVorn, {"X/Y", "A/B/C"});
        view.selectionModel()->select(indexAt(view.layersModel(), {"A", "B", "C"}), QItemSelectionModel::Select);
        // The record runs from the leaf upwards, the reverse of the path used to find the layer.
        QCOMPARE(view.recordedPath(), QStringList({"C", "B", "A"}));

        // Created after the first choice, so it counts only what the rebuild causes.
        QSignalSpy chosen(&view, &LayersView::selected);
        rebuild(heatVorn, rebuilt);
        QCOMPARE(selectedPath(view), selected);
        // One signal for the layer finally found, with none for the layers passed on the way. When
        // nothing is found there is no signal, and no other layer is chosen in its place.
        QCOMPARE(chosen.count(), selected.isEmpty() ? 0 : 1);
        // The last part of the path is the expected layer's name: "A/B" gives "B".
        if (!selected.isEmpty())
            QCOMPARE(chosen.first().first().value<Layer *>()->name(), selected.section(QLatin1Char('/'), -1));
    }

    // Between the end of the old tree and the new one the view shows nothing at all.
    void nothingIsShownWhileTheTreeIsRebuilt()
    {
        HeatVorn heatVorn;
        LayersView view;
        view.layersModel()->setHeatVorn(&heatVorn);
        rebuild(heatVorn, {"A/B"});
        view.defaultSelection();
        // Both start with values that the checks reject, so the test also fails if the handler is
        // not run.
        int rowsWhenCleared = -1;
        bool selectionWhenCleared = true;
        // Direct connections run in the order they were made. This one comes after setHeatVorn, so
        // it sees the view once the model has reacted to cleared.
        connect(&heatVorn, &HeatVorn::cleared, this, [&] {
            rowsWhenCleared = view.layersModel()->rowCount();
            selectionWhenCleared = view.selectionModel()->hasSelection();
        });
        rebuild(heatVorn, {"A/B"});
        QCOMPARE(rowsWhenCleared, 0);
        QVERIFY(!selectionWhenCleared);
        QCOMPARE(selectedPath(view), QStringLiteral("A"));
    }

private:
    Project *m_project = nullptr;
    Area *m_area = nullptr;
};

// The moc output is included below because the class with Q_OBJECT is defined in this source and
// not in a header.
SV_PAGE_TEST_MAIN(TestResultsViews)
#include "tst_resultsviews.moc"
