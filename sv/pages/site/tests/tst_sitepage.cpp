// The Site page on real widgets: drawings loaded through the panel, the scale set
// with a line and a typed length, the radius typed, and what is refused.
#include "document/area.h"
#include "pagekit/areascene.h"
#include "pagekit/drawingloader.h"
#include "pages/site/projectwidget.h"
#include "pages/site/projectwindow.h"
#include "pages/site/scaleentry.h"
#include "testcontroller.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>

namespace {

// A new QImage has uninitialised pixels, so the fill is what makes two plans of one size compare
// equal.
QImage plan(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A BMP header that claims more pixels than a project may hold; no pixel follows.
QByteArray hugeBmpHeader()
{
    QByteArray bytes(54, '\0');
    // Writes a 32-bit value lowest byte first, as BMP stores its numbers: 20000 is 0x4E20 and
    // becomes the bytes 20 4E 00 00.
    auto put32 = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The fields follow the BMP layout: file size, offset of the pixels (14 + 40 = 54), then the
    // size of the info header.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 20000); // width
    put32(22, 10000); // height
    // One plane at 24 bits a pixel: 20000 x 10000 x 3 bytes are 600000000, and with the 54 header
    // bytes 600000054, the file size the "too large" row uses.
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

} // namespace

// Drives a real ProjectWindow through mouse and key events and checks the Area it watches. Qt Test
// runs init and cleanup around each test function and each data row, so a case starts from a new
// area and window, while m_dir and the files in it last for the whole run. Answers to dialogs are
// arranged before the step that opens them.
class TestSitePage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both are replaced in init and deleted in cleanup, so the helpers below work only between the
    // two.
    ProjectWindow *m_window = nullptr;
    Area *m_area = nullptr;

    ProjectWidget *view() const { return m_window->projectWidget(); }
    QWidget *viewport() const { return view()->viewport(); }
    // The cast is unchecked: it relies on the application having been set up with a
    // TestController.
    TestController *controller() { return static_cast<TestController *>(SvApplication::controller()); }
    QToolButton *setScaleButton() const { return view()->panel()->findChild<QToolButton *>("setScaleButton"); }
    QLineEdit *influenceEdit() const { return view()->panel()->findChild<QLineEdit *>("influenceEdit"); }

    void moveTo(QPoint to)
    {
        // No button is held in this event, so the view sees a plain pointer move and not a drag.
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }

    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(viewport(), button, Qt::NoModifier, at);
        QTest::mouseRelease(viewport(), button, Qt::NoModifier, at);
    }

    // A set-scale line between two view points, drawn as a person would: the button
    // checked, a click, a move, a click.
    void drawLine(QPoint from, QPoint to)
    {
        // The button is a toggle. Clicking it while it is still checked, as after a refused line,
        // would switch the mode off.
        if (!setScaleButton()->isChecked())
            QTest::mouseClick(setScaleButton(), Qt::LeftButton);
        click(from);
        moveTo(to);
        click(to);
    }

    // Answers the set-scale dialog: reads what it offers, types a length and a unit.
    void answerScale(const QString &length, const QString &unit, QString *offered = nullptr,
                     QString *offeredUnit = nullptr)
    {
        // The answer runs after this function has returned, when the dialog opens, so length and
        // unit are captured by copy. The strings behind offered and offeredUnit belong to the
        // caller and must still exist then.
        answerNextDialog([=](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Set Scale"));
            auto *edit = dialog->findChild<QLineEdit *>("scaleEdit");
            auto *units = dialog->findChild<QComboBox *>("unitsCombo");
            // Read before the new values go in, since these are what the dialog itself proposed.
            if (offered)
                *offered = edit->text();
            if (offeredUnit)
                *offeredUnit = units->currentText();
            edit->setText(length);
            units->setCurrentText(unit);
            QTest::mouseClick(pushButtonNamed(dialog, "Set Scale"), Qt::LeftButton);
        });
    }

    void typeInfluence(const QString &text)
    {
        // Selecting first makes the typed keys replace the old radius instead of adding to it.
        // Return then finishes the edit, which setText alone would not do.
        influenceEdit()->selectAll();
        QTest::keyClicks(influenceEdit(), text);
        QTest::keyClick(influenceEdit(), Qt::Key_Return);
    }

private slots:
    void init()
    {
        // The area keeps its defaults here, which later checks count on: 10 pixels a foot and a
        // radius of 10 ft.
        m_area = new Area;
        m_area->setDrawing(plan(400, 300));
        m_window = new ProjectWindow;
        m_window->resize(900, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->watch(m_area);
        // With the identity transform one view pixel is one scene unit, so a line from x 50 to x
        // 250 measures 200 pixels of the drawing.
        view()->resetTransform();
    }

    void cleanup()
    {
        // The window goes first because it may still be watching the area.
        delete m_window;
        delete m_area;
    }

    void drawingsOfEachFormatLoad_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *format : {"png", "jpg", "bmp", "ppm"})
            QTest::newRow(format) << QString::fromLatin1(format);
    }

    void drawingsOfEachFormatLoad()
    {
        QFETCH(QString, format);
        // The space checks that the name shown is the whole file name without its extension.
        const QString path = m_dir.filePath(QStringLiteral("Ward 7.%1").arg(format));
        QVERIFY(plan(640, 480).save(path, qPrintable(format)));
        controller()->setDefaultDirectory(m_dir.path());

        // Arranged ahead of the click, because the click is what opens the file dialog.
        answerFileDialog(path);
        QTest::mouseClick(view()->panel()->findChild<QToolButton *>("loadSiteMapButton"), Qt::LeftButton);
        // Polls, so that the check also holds when the load finishes after the click has returned.
        // The size differs from the 400 x 300 drawing of init, so the old one cannot pass.
        QTRY_COMPARE(m_area->drawing().size(), QSize(640, 480));
        QCOMPARE(m_area->drawingName(), QStringLiteral("Ward 7"));
        QCOMPARE(m_area->drawingPath(), path);
        QCOMPARE(view()->scene()->sceneRect(), QRectF(0, 0, 640, 480));
        QVERIFY(view()->drawingNameLabel().contains("Ward 7"));
        QCOMPARE(view()->loader()->openPath(), path);
    }

    void unreadableDrawingsAreRefusedAndChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<qint64>("fileSize"); // 0: as written; else a sparse file of that size
        // Empty content means that no file is written, which is what makes this one missing.
        QTest::newRow("missing") << "absent.png" << QByteArray() << "does not exist" << qint64(0);
        QTest::newRow("not an image") << "notes.png" << QByteArray("plain words, no picture") << "is not an image"
                                      << qint64(0);
        // As long as its pixels need, so that only its size is refused.
        QTest::newRow("too large") << "huge.bmp" << hugeBmpHeader() << "more than 600 MB" << qint64(600000054);
        // The same header as the row above, but the file ends after its 54 bytes, so the pixels it
        // claims are not there.
        QTest::newRow("cut short") << "short.bmp" << hugeBmpHeader() << "cut short" << qint64(0);
    }

    void unreadableDrawingsAreRefusedAndChangeNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(qint64, fileSize);
        const QString path = m_dir.filePath(name);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            // Grows the file past its header without writing the pixels, from 54 bytes to the full
            // claimed length.
            if (fileSize)
                QVERIFY(file.resize(fileSize));
        }
        // Compared by content afterwards, together with a count of signals, so that neither a
        // swapped drawing nor a needless notification gets through.
        const QImage before = m_area->drawing();
        QSignalSpy drawingChanged(m_area, &Area::drawingChanged);
        QString message;
        // Has to be in place before loadDrawing, which reports the refusal in a message box.
        answerMessageBox(QMessageBox::Ok, &message);
        view()->loadDrawing(path);
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains(path), qPrintable(message));
        QCOMPARE(drawingChanged.count(), 0);
        QCOMPARE(m_area->drawing(), before);
        // The name and the empty path are those of an area that has loaded no file, so a refusal
        // must leave both alone.
        QCOMPARE(m_area->drawingName(), QStringLiteral("Default Grid"));
        QVERIFY(m_area->drawingPath().isEmpty());
    }

    // A 200-pixel line of 25 m gives 8 pixels a metre; the next dialog offers the last
    // length and unit; then 50 ft over the same line.
    void scaleFromALineAndATypedLength()
    {
        QSignalSpy scaleChanged(m_area, &Area::scaleChanged);
        QString offered, offeredUnit;
        // Arranged before the line is drawn, since its second click opens the dialog.
        answerScale("25", "m", &offered, &offeredUnit);
        drawLine({50, 60}, {250, 60});
        QTRY_COMPARE(m_area->drawingScale(), 8.0);
        QCOMPARE(m_area->unitName(), QStringLiteral("m"));
        QCOMPARE(offered, QStringLiteral("20")); // 200 pixels at the default 10 a foot
        QCOMPARE(offeredUnit, QStringLiteral("ft"));
        QCOMPARE(view()->scaleLine()->line().length(), 200.0);
        QVERIFY(!setScaleButton()->isChecked());
        QCOMPARE(view()->panel()->units(), QStringLiteral("m"));

        answerScale("50", "ft", &offered, &offeredUnit);
        drawLine({50, 100}, {250, 100});
        // The same 200 pixels over 50 ft give 4 pixels a foot.
        QTRY_COMPARE(m_area->drawingScale(), 4.0);
        // The line is measured with the scale now in force: 200 pixels at 8 a metre are 25 m.
        QCOMPARE(offered, QStringLiteral("25"));
        QCOMPARE(offeredUnit, QStringLiteral("m"));
        QCOMPARE(m_area->unitName(), QStringLiteral("ft"));
        QCOMPARE(view()->panel()->units(), QStringLiteral("ft"));
        // Two accepted dialogs, two signals: changing the scale and the unit together is announced
        // once.
        QCOMPARE(scaleChanged.count(), 2);

        // The line follows the pointer between the clicks.
        QTest::mouseClick(setScaleButton(), Qt::LeftButton);
        // A single click starts the line, and without a second one no dialog opens, so no answer
        // is arranged here.
        click({10, 10});
        moveTo({70, 90});
        // Mapped through the view because a scene point equals a view point only when the drawing
        // is neither scrolled nor centred with a margin.
        QCOMPARE(view()->scaleLine()->line().p1(), view()->mapToScene(10, 10));
        QCOMPARE(view()->scaleLine()->line().p2(), view()->mapToScene(70, 90));
    }

    // The radius of influence is a length in the area's unit: switching the unit
    // converts it (10 ft are 3.048 m), a new scale in the same unit keeps it.
    void switchingTheUnitConvertsTheRadius()
    {
        answerScale("25", "m");
        drawLine({50, 60}, {250, 60});
        QTRY_COMPARE(m_area->unitName(), QStringLiteral("m"));
        QCOMPARE(m_area->radiusOfInfluence(), 3.048);
        QCOMPARE(influenceEdit()->text(), QStringLiteral("3.048"));
        // The width is the diameter in pixels: 2 x 3.048 m x 8 pixels a metre = 48.768.
        QCOMPARE(view()->influenceCircle()->rect().width(), 2 * 3.048 * 8);

        // 200 pixels over 40 m give 5 pixels a metre. The unit stays m, so the radius must not be
        // converted a second time.
        answerScale("40", "m");
        drawLine({50, 100}, {250, 100});
        QTRY_COMPARE(m_area->drawingScale(), 5.0);
        QCOMPARE(m_area->radiusOfInfluence(), 3.048);

        answerScale("50", "ft");
        drawLine({50, 140}, {250, 140});
        QTRY_COMPARE(m_area->unitName(), QStringLiteral("ft"));
        // Back in feet, 3.048 / 0.3048 gives the 10 ft of the start, so the round trip loses
        // nothing.
        QCOMPARE(m_area->radiusOfInfluence(), 10.0);
        QCOMPARE(influenceEdit()->text(), QStringLiteral("10"));
    }

    // The largest radius the field sets, 100 m, is 328.084 ft after a change of unit,
    // which an area holds. A radius no editor sets (read from a file or set by a
    // script) that a change of unit would take beyond the largest keeps the scale,
    // the unit and the radius as they were, and says why.
    void unitChangeAtTheLargestRadius()
    {
        answerScale("25", "m");
        drawLine({50, 60}, {250, 60});
        QTRY_COMPARE(m_area->unitName(), QStringLiteral("m"));
        typeInfluence("100");
        QCOMPARE(m_area->radiusOfInfluence(), 100.0);
        answerScale("50", "ft");
        drawLine({50, 100}, {250, 100});
        QTRY_COMPARE(m_area->unitName(), QStringLiteral("ft"));
        // The area holds the full quotient, while the field shows it rounded to six digits.
        QCOMPARE(m_area->radiusOfInfluence(), 100 / 0.3048);
        QCOMPARE(influenceEdit()->text(), QStringLiteral("328.084"));

        answerScale("25", "m");
        drawLine({50, 140}, {250, 140});
        QTRY_COMPARE(m_area->unitName(), QStringLiteral("m"));
        // Set on the area directly, because the field would cut 200 down to 100. The area itself
        // accepts it.
        QVERIFY(m_area->setRadiusOfInfluence(200));
        QString message;
        // Captures by reference, which works because the polling check below keeps message alive
        // until the dialogs are done.
        answerNextDialog([&](QWidget *dialog) {
            dialog->findChild<QLineEdit *>("scaleEdit")->setText("50");
            dialog->findChild<QComboBox *>("unitsCombo")->setCurrentText("ft");
            QTest::mouseClick(pushButtonNamed(dialog, "Set Scale"), Qt::LeftButton);
            // Arranged after the click, unlike in refusedScaleEntries: the typed length is valid,
            // so the dialog accepts it and the message comes from the step that applies the new
            // scale. 200 / 0.3048 is 656.168 ft.
            answerMessageBox(QMessageBox::Ok, &message);
        });
        drawLine({50, 180}, {250, 180});
        QTRY_VERIFY2(message.contains("The radius of influence of 200 m would be 656.168 ft, more than 330"),
                     qPrintable(message));
        QCOMPARE(m_area->unitName(), QStringLiteral("m"));
        QCOMPARE(m_area->drawingScale(), 8.0);
        QCOMPARE(m_area->radiusOfInfluence(), 200.0);
    }

    void completedLineEndsTheSetScaleMode()
    {
        // 200 pixels over 20 ft give the default 10 pixels a foot again, so the test depends on
        // the mode ending and not on a changed scale.
        answerScale("20", "ft");
        drawLine({50, 60}, {250, 60});
        QTRY_VERIFY(!setScaleButton()->isChecked());
        const QLineF kept = view()->scaleLine()->line();
        // With the mode off, two more clicks must neither begin a line nor replace the kept one.
        // No dialog answer is arranged for them either.
        click({20, 20});
        click({300, 20});
        QCOMPARE(view()->scaleLine()->line(), kept);
    }

    // "nan" and "inf" are here because text-to-number conversion can accept them, so a check for a
    // parse error alone would let them through.
    void refusedScaleEntries_data()
    {
        QTest::addColumn<QString>("typed");
        for (const char *typed : {"0", "-3", "abc", "nan", "inf", ""})
            QTest::newRow(typed) << QString::fromLatin1(typed);
    }

    // The dialog stays open with a message; cancelling it then changes nothing.
    void refusedScaleEntries()
    {
        QFETCH(QString, typed);
        QString message;
        answerNextDialog([&](QWidget *dialog) {
            dialog->findChild<QLineEdit *>("scaleEdit")->setText(typed);
            dialog->findChild<QComboBox *>("unitsCombo")->setCurrentText("m");
            // Must come before the click: the warning is modal and runs inside accept(), so the
            // click does not return until the box is answered.
            answerMessageBox(QMessageBox::Ok, &message);
            QTest::mouseClick(pushButtonNamed(dialog, "Set Scale"), Qt::LeftButton);
            // Still visible after the warning, which shows that the refusal did not close the
            // dialog; Cancel then has to do so.
            QVERIFY(dialog->isVisible());
            QTest::mouseClick(pushButtonNamed(dialog, "Cancel"), Qt::LeftButton);
        });
        drawLine({50, 60}, {250, 60});
        QTRY_VERIFY(message.contains("is not a number above 0"));
        // The default scale and unit, although "m" was selected in the dialog: a cancelled entry
        // drops the unit along with the length.
        QCOMPARE(m_area->drawingScale(), 10.0);
        QCOMPARE(m_area->unitName(), QStringLiteral("ft"));
    }

    // Both clicks on one spot: a message, no dialog, and Set Scale stays on.
    void lineWithoutLengthIsRefused()
    {
        QString message;
        // Only a message box is answered, as the refusal comes before the length is asked for.
        answerMessageBox(QMessageBox::Ok, &message);
        drawLine({80, 80}, {80, 80});
        QTRY_VERIFY(message.contains("The line has no length"));
        QCOMPARE(m_area->drawingScale(), 10.0);
        // The mode stays on, so the next two clicks can draw a proper line without pressing the
        // button again.
        QVERIFY(setScaleButton()->isChecked());
    }

    // The field limits a typed radius to 1 to 100. Text that is no number ends at 1 as well, not
    // at the 10 the area had before.
    void typedInfluence_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("radius");
        QTest::newRow("within") << "30" << 30.0;
        QTest::newRow("above 100") << "250" << 100.0;
        QTest::newRow("below 1") << "0.5" << 1.0;
        QTest::newRow("negative") << "-3" << 1.0;
        QTest::newRow("not a number") << "abc" << 1.0;
        QTest::newRow("nan") << "nan" << 1.0;
    }

    void typedInfluence()
    {
        QFETCH(QString, typed);
        QFETCH(double, radius);
        typeInfluence(typed);
        QCOMPARE(m_area->radiusOfInfluence(), radius);
        // The field is rewritten with the radius the area took, so "250" reads "100" afterwards.
        QCOMPARE(influenceEdit()->text(), QString::number(radius, 'g', 6));
    }

    // The circle stands at the drawing's centre with radius × scale pixels and follows
    // every change of either; dragging moves it.
    void influenceCircleFollowsScaleAndRadius()
    {
        QGraphicsEllipseItem *circle = view()->influenceCircle();
        QCOMPARE(circle->scene(), view()->scene());
        // Half of the 400 x 300 drawing. The rectangle is centred on the item's own origin, so the
        // position alone places the circle and a new radius does not shift it.
        QCOMPARE(circle->pos(), QPointF(200, 150));
        // 10 ft at 10 pixels a foot make a radius of 100 pixels.
        QCOMPARE(circle->rect(), QRectF(-100, -100, 200, 200));
        m_area->setDrawingScale(5);
        // 10 ft x 5 pixels a foot = 50.
        QCOMPARE(circle->rect(), QRectF(-50, -50, 100, 100));
        typeInfluence("30");
        // 30 ft x 5 pixels a foot = 150.
        QCOMPARE(circle->rect(), QRectF(-150, -150, 300, 300));
        QCOMPARE(influenceEdit()->text(), QStringLiteral("30"));

        const QPoint centre = view()->mapFromScene(200, 150);
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        // Unlike moveTo, this event reports the left button as held, which marks the move as a
        // drag.
        QMouseEvent drag(QEvent::MouseMove, centre + QPoint(40, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drag);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(40, 10));
        // At the identity transform the drag of (40, 10) view pixels moves the circle by the same
        // amount from (200, 150).
        QCOMPARE(circle->pos(), QPointF(240, 160));

        // Another area takes the items to its scene and centres the circle again.
        Area other;
        // The expected values follow from this area alone: the centre of 100 x 60 is (50, 30), and
        // 2 ft at the default 10 pixels a foot make 20.
        other.setDrawing(plan(100, 60));
        other.setRadiusOfInfluence(2);
        m_window->watch(&other);
        QCOMPARE(circle->scene(), view()->scene());
        QCOMPARE(circle->pos(), QPointF(50, 30));
        QCOMPARE(circle->rect(), QRectF(-20, -20, 40, 40));
        // The first area is no longer watched. If it were still connected, its radius of 30 at
        // scale 7 would give a circle of 210 pixels.
        m_area->setDrawingScale(7);
        QCOMPARE(circle->rect(), QRectF(-20, -20, 40, 40));
        // The window must let go of the local area before the function ends, since the window
        // lives on until cleanup.
        m_window->watch(nullptr);
        QVERIFY(!view()->scene());
    }

    void zoomAndDrag()
    {
        // Larger than the 900 x 700 window, so that both scroll bars have room to move.
        m_area->setDrawing(plan(3000, 2000));
        view()->resetTransform();
        controller()->findAction("zoomInAction")->trigger();
        QCOMPARE(view()->transform().m11(), 1.25);
        controller()->findAction("zoomOutAction")->trigger();
        controller()->findAction("zoomOutAction")->trigger();
        // One step is a factor of 1.25, so one step in and two out leave 1.25 / 1.25 / 1.25 = 0.8.
        QCOMPARE(view()->transform().m11(), 0.8);

        view()->resetTransform();
        for (int step = 0; step < 3; ++step) {
            // An angle delta of 120 is one notch of a common wheel, and here one zoom step.
            QWheelEvent wheel(QPointF(100, 100), viewport()->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport(), &wheel);
        }
        // Three steps give 1.25 x 1.25 x 1.25 = 1.953125, compared with a tolerance for rounding.
        QVERIFY(std::abs(view()->transform().m11() - 1.953125) < 1e-9);

        // The right button drags the drawing along with the mouse.
        view()->horizontalScrollBar()->setValue(500);
        view()->verticalScrollBar()->setValue(500);
        QTest::mousePress(viewport(), Qt::RightButton, Qt::NoModifier, {300, 300});
        QMouseEvent move(QEvent::MouseMove, QPointF(270, 280), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QTest::mouseRelease(viewport(), Qt::RightButton, Qt::NoModifier, {270, 280});
        // The mouse goes 30 left and 20 up, so the view scrolls 30 right and 20 down: 500 + 30 and
        // 500 + 20.
        QCOMPARE(view()->horizontalScrollBar()->value(), 530);
        QCOMPARE(view()->verticalScrollBar()->value(), 520);

        controller()->findAction("zoomAllAction")->trigger();
        const QRectF shown = view()->mapToScene(viewport()->rect()).boundingRect();
        // The drawing must be in view up to 2 pixels at its edges, which leaves room for rounding.
        QVERIFY(shown.contains(QRectF(0, 0, 3000, 2000).adjusted(2, 2, -2, -2)));
        // The zoom must also be tight, but the window's proportions differ from the drawing's, so
        // a close fit in one direction is enough.
        QVERIFY(shown.width() < 3200 || shown.height() < 2200);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp.
SV_PAGE_TEST_MAIN(TestSitePage)
#include "tst_sitepage.moc"
