// Maps painted on another thread: the picture is the one painted at once, only the
// newest request is answered, a layer that goes or a cancel drops its picture, and a
// restart paints what is still wanted again.
#include "backgroundpainter.h"
#include "heatmapfixture.h"
#include "heatvorn.h"
#include "layer.h"

#include <QSignalSpy>
#include <QtTest>

// The tests fill a painter's requests and read its painted signals through a QSignalSpy, with the
// layers of the ward fixture as input. No event loop runs until a QTRY or qWait line, so the steps
// before such a line happen without events being handled between them.
class TestBackgroundPainter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so a cleared tree or a
    // doubled radius does not leak into the next run.
    void init()
    {
        m_area = Fixture::area(this);
        m_heatVorn = std::make_unique<HeatVorn>();
        m_heatVorn->generate(Fixture::wardAssessment(m_area));
        m_layers = Fixture::allLayers(m_heatVorn->tree());
        // The tests index layers up to 3, and QList::at() needs an index within range.
        QVERIFY(m_layers.size() > 4);
    }
    void cleanup()
    {
        // The maps were generated from the area's assessment, so they go before the area does.
        m_heatVorn.reset();
        delete m_area;
        m_area = nullptr;
    }

    void thePictureIsTheOnePaintedAtOnce()
    {
        BackgroundPainter painter;
        QSignalSpy painted(&painter, &BackgroundPainter::painted);
        Layer *layer = m_layers.at(3);
        painter.request(layer);
        QVERIFY(painter.isBusy());
        // Runs the event loop until the signal arrives or the wait times out.
        QTRY_COMPARE(painted.count(), 1);
        QVERIFY(!painter.isBusy());
        QCOMPARE(painted.first().at(0).value<Layer *>(), layer);
        const HeatMapPicture picture = painted.first().at(1).value<HeatMapPicture>();
        // The expected image is painted by the layer itself on this thread and must match pixel
        // for pixel.
        QCOMPARE(picture.image, layer->image());
        QCOMPARE(picture.origin, layer->origin());
    }

    void onlyTheNewestRequestIsAnswered()
    {
        BackgroundPainter painter;
        QSignalSpy painted(&painter, &BackgroundPainter::painted);
        // Asks for layers 0 to 3 in a row, so the newest request is layer 3.
        for (Layer *layer : m_layers.mid(0, 4))
            painter.request(layer);
        QTRY_VERIFY(!painter.isBusy());
        // Handles events a little longer, so that a surplus signal arriving after the painter went
        // idle would still be counted.
        QTest::qWait(50);
        QCOMPARE(painted.count(), 1);
        QCOMPARE(painted.first().at(0).value<Layer *>(), m_layers.at(3));
    }

    void aCancelOrADeletedLayerDropsThePicture_data()
    {
        QTest::addColumn<bool>("deleteLayer");
        QTest::newRow("cancel") << false;
        QTest::newRow("layer deleted") << true;
    }

    void aCancelOrADeletedLayerDropsThePicture()
    {
        QFETCH(bool, deleteLayer);
        BackgroundPainter painter;
        QSignalSpy painted(&painter, &BackgroundPainter::painted);
        painter.request(m_layers.at(2));
        // From here on only the signal count is read, not m_layers, whose pointers may have gone
        // with the tree.
        if (deleteLayer)
            m_heatVorn->clear();
        else
            painter.cancel();
        QTRY_VERIFY(!painter.isBusy());
        QTest::qWait(50);
        QCOMPARE(painted.count(), 0);
    }

    // After a change of the radius, only what is still wanted is painted, from the new radius.
    void restartPaintsTheWantedMapAgain_data()
    {
        QTest::addColumn<QList<int>>("requested");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("answered");
        // The last column is the index of the layer whose picture must come, or -1 for none. With
        // requests 2 and 3, only 3 is answered.
        QTest::newRow("on its way") << QList<int>{2} << false << 2;
        QTest::newRow("waiting") << QList<int>{2, 3} << false << 3;
        QTest::newRow("cancelled") << QList<int>{2} << true << -1;
        QTest::newRow("idle") << QList<int>{} << false << -1;
    }

    void restartPaintsTheWantedMapAgain()
    {
        QFETCH(QList<int>, requested);
        QFETCH(bool, cancelled);
        QFETCH(int, answered);
        BackgroundPainter painter;
        QSignalSpy painted(&painter, &BackgroundPainter::painted);
        for (int i : requested)
            painter.request(m_layers.at(i));
        if (cancelled)
            painter.cancel();
        // The radius changes while a request may still be under way. The image compared at the end
        // is taken from the layer after this change, so a picture made with the old radius does
        // not pass.
        m_area->setRadiusOfInfluence(2 * m_area->radiusOfInfluence());
        painter.restart();
        QTRY_VERIFY(!painter.isBusy());
        QTest::qWait(50);
        if (answered < 0) {
            QCOMPARE(painted.count(), 0);
            return;
        }
        // One signal in all: the picture begun before the restart must not be reported as well.
        QCOMPARE(painted.count(), 1);
        QCOMPARE(painted.first().at(0).value<Layer *>(), m_layers.at(answered));
        QCOMPARE(painted.first().at(1).value<HeatMapPicture>().image, m_layers.at(answered)->image());
    }

private:
    Area *m_area = nullptr;
    std::unique_ptr<HeatVorn> m_heatVorn;
    QList<Layer *> m_layers;
};

QTEST_MAIN(TestBackgroundPainter)
#include "tst_backgroundpainter.moc"
