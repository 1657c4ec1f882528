// The drawing view framework: one scene per area, dropped with its area, zoom and
// drag on a real view.
#include "app/model.h"
#include "document/area.h"
#include "pagekit/areascene.h"
#include "pagekit/areawidget.h"
#include "pagekit/areawindow.h"
#include "testcontroller.h"

#include <QAction>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QScrollBar>

namespace {

QImage drawing(int width, int height, QColor colour = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before use.
    image.fill(colour);
    return image;
}

// A page view that records the hooks it was given.
class RecordingWidget : public AreaWidget
{
public:
    // Kept as text in the order of the calls, so a test can compare the whole sequence at once; a
    // null area is written as none.
    QStringList calls;
    QList<QPoint> moves;
    void unwatch(Area *area) override { calls << QStringLiteral("unwatch %1").arg(area ? area->objectName() : "none"); }
    void watch(Area *area) override { calls << QStringLiteral("watch %1").arg(area ? area->objectName() : "none"); }
    void pressedAt(const QPoint &) override { calls << QStringLiteral("pressed"); }
    void movedTo(const QPoint &position) override { moves << position; }
    void releasedAt(const QPoint &) override { calls << QStringLiteral("released"); }
};

// A page that keeps one marker item of its own and takes it back when the scene goes.
class MarkerPage : public AreaWindow
{
public:
    MarkerPage() : AreaWindow(QStringLiteral("Site")) {}
    // A member, not a heap item. A QGraphicsScene deletes the items it still holds, so the marker
    // must be out of the scene before the scene goes.
    QGraphicsRectItem marker{0, 0, 5, 5};
    int dropped = 0;

protected:
    void sceneDropped(AreaScene *scene) override
    {
        ++dropped;
        // The marker may be in another scene or in none, and removeItem() is meant for the scene's
        // own items only.
        if (marker.scene() == scene)
            scene->removeItem(&marker);
    }
};

// Delivers the event to the viewport, where a scroll area receives its mouse input, and returns
// once it is handled. button is the one that caused the event, held those still down after it: a
// move has no button, and releasing the only button leaves held empty.
void sendMouse(QWidget *viewport, QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, position, viewport->mapToGlobal(position), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

// Each test builds its own window or view and gets a new model from init(). The controller with
// its zoom actions is shared by all of them.
class TestAreaView : public QObject
{
    Q_OBJECT

private:
    SvModel *m_model = nullptr;
    // The cast holds because the test main installs a TestController.
    TestController *controller() { return static_cast<TestController *>(SvApplication::controller()); }

private slots:
    void init() { m_model = new SvModel; }
    void cleanup()
    {
        delete m_model;
        m_model = nullptr;
    }

    void eachAreaKeepsItsSceneAndItems()
    {
        AreaWindow window(QStringLiteral("Site"));
        auto *view = new RecordingWidget;
        window.setAreaWidget(view);
        // Locals are destroyed in reverse order, so both areas go while the window is still there.
        Area first, second;
        first.setObjectName("first");
        second.setObjectName("second");
        first.setDrawingName(QStringLiteral("ground.png"));
        second.setDrawingName(QStringLiteral("roof.png"));

        window.watch(&first);
        AreaScene *firstScene = window.sceneOf(&first);
        // This item must survive the switch to the other area and back, which shows that the scene
        // is kept and not rebuilt.
        auto *item = firstScene->addRect(0, 0, 10, 10);
        window.watch(&second);
        QVERIFY(view->scene() == window.sceneOf(&second));
        QVERIFY(view->scene() != firstScene);
        window.watch(&first);
        QCOMPARE(view->scene(), static_cast<QGraphicsScene *>(firstScene));
        QVERIFY(firstScene->items().contains(item));
        QCOMPARE(window.area(), &first);
        // Each switch lets go of the old area before it takes the new one. The first unwatch comes
        // with no area, hence none.
        QCOMPARE(view->calls, QStringList({"unwatch none", "watch first", "unwatch first", "watch second",
                                           "unwatch second", "watch first"}));

        // No area: the view shows nothing and keeps the last name.
        window.watch(nullptr);
        QCOMPARE(view->scene(), nullptr);
        QVERIFY(view->drawingNameLabel().contains("ground.png"));
        QCOMPARE(window.area(), nullptr);
    }

    void theViewFollowsTheSurveysArea()
    {
        AreaWindow window(QStringLiteral("Survey"));
        window.setAreaWidget(new AreaWidget);
        Area area;
        // Emitted in the survey's place. The window has to pick the area up by itself, as watch()
        // is not called here.
        emit m_model->survey()->areaChanged(&area);
        QCOMPARE(window.area(), &area);
        // The label is rich text, so the < and > of the name must come out escaped, or <b> would
        // be read as a tag.
        area.setDrawingName(QStringLiteral("hall <b>.png"));
        QCOMPARE(window.areaWidget()->drawingNameLabel(),
                 QStringLiteral("<font face=arial color=blue>hall &lt;b&gt;.png</font>"));
    }

    void aDestroyedAreasSceneIsDroppedWithoutThePagesItems()
    {
        MarkerPage page;
        page.setAreaWidget(new AreaWidget);
        // On the heap, so that the test decides when the area dies.
        auto *area = new Area;
        page.watch(area);
        AreaScene *scene = page.sceneOf(area);
        scene->addItem(&page.marker);
        // A QPointer turns null when its object is deleted, which shows below that the scene is
        // gone.
        QPointer<AreaScene> watched(scene);

        delete area;
        QCOMPARE(page.dropped, 1);
        QVERIFY(watched.isNull());
        QCOMPARE(page.marker.scene(), nullptr);
        QCOMPARE(page.areaWidget()->scene(), nullptr);
        QCOMPARE(page.area(), nullptr);

        // A new area gets a fresh scene with its own drawing, whatever its address.
        Area fresh;
        fresh.setDrawing(drawing(40, 30, Qt::red));
        page.watch(&fresh);
        QCOMPARE(page.sceneOf(&fresh)->sceneRect(), QRectF(0, 0, 40, 30));
        QCOMPARE(page.sceneOf(&fresh)->drawingItem()->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
    }

    void aNewDrawingSetsTheSceneAndFitsEveryView()
    {
        Area area;
        AreaScene scene(&area);
        // Items have a z value of 0 unless told otherwise, so at -100 the drawing lies behind
        // them.
        QCOMPARE(scene.drawingItem()->zValue(), -100.0);
        QCOMPARE(scene.drawingItem()->transformationMode(), Qt::SmoothTransformation);
        // The count runs on through all tests of the program, so only the difference is compared.
        const int fitsBefore = controller()->zoomAllCount;
        area.setDrawing(drawing(800, 200));
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 800, 200));
        QCOMPARE(controller()->zoomAllCount, fitsBefore + 1);

        AreaWidget view;
        view.resize(400, 400);
        view.setScene(&scene);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Back to scale 1, so that a small scale below can only come from fitting the next
        // drawing.
        view.resetTransform();
        // Fitting 1600 units into a view 400 wide gives a scale of at most 400 / 1600 = 0.25,
        // which is under the 0.3 tested.
        area.setDrawing(drawing(1600, 400));
        // Fitted: the whole width shows, scaled down to the view.
        QVERIFY(view.transform().m11() < 0.3);
        QVERIFY(view.mapFromScene(QPointF(1600, 400)).x() <= view.viewport()->width());
    }

    // A page not shown when its drawing came fits it once it is shown.
    void hiddenViewFitsWhenShown()
    {
        Area area;
        AreaScene scene(&area);
        AreaWidget view;
        view.resize(400, 400);
        view.setScene(&scene);
        area.setDrawing(drawing(1600, 400));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.mapFromScene(QPointF(1600, 400)).x() <= view.viewport()->width());
        // The lower bound tells a fit from a view that is merely scaled too small: the right edge
        // of the drawing must come within 10 pixels of the viewport's edge.
        QVERIFY(view.mapFromScene(QPointF(1600, 400)).x() > view.viewport()->width() - 10);
    }

    void rightButtonDragScrollsWithTheMouse()
    {
        Area area;
        // Set before the scene exists, so the scene has to take over a drawing the area already
        // has. It is far larger than the view, which leaves room to scroll on both sides of 500.
        area.setDrawing(drawing(3000, 3000));
        AreaScene scene(&area);
        RecordingWidget view;
        view.setScene(&scene);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Undoes any fit made on showing; a fitted drawing would leave nothing to scroll.
        view.resetTransform();
        view.horizontalScrollBar()->setValue(500);
        view.verticalScrollBar()->setValue(500);

        QWidget *port = view.viewport();
        sendMouse(port, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
        // The mouse goes 30 pixels left, then 10 up. The drawing follows it, so the bars move the
        // other way: 500 + 30 = 530 and 500 + 10 = 510.
        sendMouse(port, QEvent::MouseMove, {70, 100}, Qt::NoButton, Qt::RightButton);
        sendMouse(port, QEvent::MouseMove, {70, 90}, Qt::NoButton, Qt::RightButton);
        sendMouse(port, QEvent::MouseButtonRelease, {70, 90}, Qt::RightButton, Qt::NoButton);
        QCOMPARE(view.horizontalScrollBar()->value(), 530);
        QCOMPARE(view.verticalScrollBar()->value(), 510);
        QCOMPARE(view.moves, QList<QPoint>({{70, 100}, {70, 90}}));
        QCOMPARE(view.calls, QStringList({"pressed", "released"}));

        // Without the right button a move scrolls nothing.
        sendMouse(port, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(view.horizontalScrollBar()->value(), 530);
    }

    void wheelAndZoomCommandsStepTheScale()
    {
        Area area;
        area.setDrawing(drawing(1000, 1000));
        AreaScene scene(&area);
        AreaWidget view;
        view.setScene(&scene);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.resetTransform();
        // An angle of 120 is one notch of a usual wheel. Each notch away multiplies the scale by
        // 1.25, so three give 1.25 * 1.25 * 1.25 = 1.953125, and one notch back gives 1.5625.
        for (int step = 0; step < 3; ++step) {
            QWheelEvent away({150, 150}, view.viewport()->mapToGlobal(QPoint(150, 150)), {}, {0, 120}, Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &away);
        }
        QVERIFY(qAbs(view.transform().m11() - 1.953125) < 1e-9);
        QWheelEvent towards({150, 150}, view.viewport()->mapToGlobal(QPoint(150, 150)), {}, {0, -120}, Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &towards);
        QVERIFY(qAbs(view.transform().m11() - 1.5625) < 1e-9);

        // The action reaches the view through the controller's signal and takes the same step as
        // the wheel: 1.5625 * 1.25 = 1.953125.
        controller()->findAction("zoomInAction")->trigger();
        QVERIFY(qAbs(view.transform().m11() - 1.953125) < 1e-9);
        controller()->findAction("zoomOutAction")->trigger();
        controller()->findAction("zoomAllAction")->trigger();
        // Fitting 1000 units into a view 300 wide gives about 300 / 1000 = 0.3, so the scale must
        // have dropped from 1.5625 to below 0.35.
        QVERIFY(view.transform().m11() < 0.35);
    }
};

SV_PAGE_TEST_MAIN(TestAreaView)
#include "tst_areaview.moc"
