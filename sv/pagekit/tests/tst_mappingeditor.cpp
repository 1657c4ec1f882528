// The drawing loader's file dialog and remembered place, and the mapping editor's
// typed scale and radius with what it refuses.
#include "document/area.h"
#include "pagekit/areasource.h"
#include "pagekit/drawingloader.h"
#include "pagekit/mappingeditor.h"
#include "testcontroller.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A source whose area the test sets directly; a null pointer plays the part of a page without an
// area.
struct FixedSource : AreaSource
{
    Area *shown = nullptr;
    Area *area() const override { return shown; }
};

} // namespace

// Each test registers what to do in the dialog before the exec() that blocks on it, and checks the
// results on the area, the loader or copied values once exec() has returned.
class TestMappingEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The cast holds because the test main installs a TestController.
    TestController *controller() { return static_cast<TestController *>(SvApplication::controller()); }

private slots:
    void initTestCase()
    {
        // The loader and the tests must reach the same settings, which QSettings() finds by these
        // names.
        QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Sitrova"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
    }

    // The first dialog starts in the default folder; the chosen file is where the
    // next one starts, also in the next run; a cancel changes nothing.
    void loaderRemembersTheLastFile()
    {
        // Settings outlast the program, so a path kept by an earlier run would otherwise decide
        // where the first dialog starts.
        QSettings().remove(QStringLiteral("DrawingLoader/openPath"));
        QVERIFY(QDir().mkpath(m_dir.filePath("plans")));
        controller()->setDefaultDirectory(m_dir.filePath("plans"));
        const QString chosen = m_dir.filePath("plans/ward.png");
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(chosen));
        {
            // The inner scope destroys this loader before the next one is made, so the next one
            // starts as it would in a new run.
            DrawingLoader loader;
            QCOMPARE(loader.openPath(), m_dir.filePath("plans"));
            QSignalSpy selected(&loader, &DrawingLoader::pathSelected);
            QString startedIn;
            answerFileDialog(chosen, &startedIn);
            loader.exec();
            QCOMPARE(startedIn, m_dir.filePath("plans"));
            QCOMPARE(selected.count(), 1);
            QCOMPARE(selected.at(0).at(0).toString(), chosen);
            QCOMPARE(loader.openPath(), chosen);

            cancelFileDialog();
            loader.exec();
            QCOMPARE(selected.count(), 1);
            QCOMPARE(loader.openPath(), chosen);
        }
        // Moved away from plans, so that a loader falling back to the default folder would give
        // another path and fail the check.
        controller()->setDefaultDirectory(m_dir.path());
        DrawingLoader next;
        QCOMPARE(next.openPath(), chosen);
    }

    // The formats the program reads come first, then every file.
    void loaderOffersTheImageFormatsFirst()
    {
        DrawingLoader loader;
        QStringList filters;
        // The filters are copied while the dialog is up. It is then rejected, as exec() would not
        // return otherwise.
        answerNextDialog([&](QWidget *dialog) {
            filters = qobject_cast<QFileDialog *>(dialog)->nameFilters();
            qobject_cast<QDialog *>(dialog)->reject();
        });
        loader.exec();
        QCOMPARE(filters.size(), 2);
        QVERIFY2(filters.at(0).startsWith(QStringLiteral("Images (")), qPrintable(filters.at(0)));
        // The filter is searched for these four and not compared whole, so it may hold further
        // formats.
        for (const char *format : {"*.png", "*.jpg", "*.bmp", "*.gif"})
            QVERIFY2(filters.at(0).contains(QLatin1String(format)), format);
        QCOMPARE(filters.at(1), QStringLiteral("All Files (*)"));
    }

    void typedScaleAndRadiusAreApplied()
    {
        Area area;
        FixedSource source;
        source.shown = &area;
        MappingEditor editor(&source);
        QString shownScale, shownRadius;
        answerNextDialog([&](QWidget *dialog) {
            // The fields are found by object name; if the dialog names them otherwise, findChild()
            // gives null here.
            auto *scale = dialog->findChild<QLineEdit *>("scaleEdit");
            auto *radius = dialog->findChild<QLineEdit *>("radiusEdit");
            // Read before the new text goes in: the dialog must open with the area's own values,
            // which are 10 and 10 for a new Area.
            shownScale = scale->text();
            shownRadius = radius->text();
            scale->setText("12.5");
            radius->setText("30");
            QTest::mouseClick(pushButtonNamed(dialog, "OK"), Qt::LeftButton);
        });
        editor.exec();
        QCOMPARE(shownScale, QStringLiteral("10"));
        QCOMPARE(shownRadius, QStringLiteral("10"));
        QCOMPARE(area.drawingScale(), 12.5);
        QCOMPARE(area.radiusOfInfluence(), 30.0);

        answerNextDialog([](QWidget *dialog) {
            // 99 would be a valid scale, so it is the Cancel alone that keeps the area at 12.5.
            dialog->findChild<QLineEdit *>("scaleEdit")->setText("99");
            QTest::mouseClick(pushButtonNamed(dialog, "Cancel"), Qt::LeftButton);
        });
        editor.exec();
        QCOMPARE(area.drawingScale(), 12.5);

        // Without an area nothing opens.
        source.shown = nullptr;
        // No answer is registered here, so a dialog that did open would block the test.
        editor.exec();
    }

    void refusedValues_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("radius");
        // The part of the message that names the field and quotes the value as it was typed.
        QTest::addColumn<QString>("named");
        QTest::newRow("scale 0") << "0" << "10" << "drawing scale \"0\"";
        QTest::newRow("negative scale") << "-4" << "10" << "drawing scale \"-4\"";
        QTest::newRow("scale not a number") << "ten" << "10" << "drawing scale \"ten\"";
        // nan and inf parse as numbers, so a check for parsing alone would accept them, and inf is
        // even above 0.
        QTest::newRow("scale NaN") << "nan" << "10" << "drawing scale \"nan\"";
        QTest::newRow("scale infinite") << "inf" << "10" << "drawing scale \"inf\"";
        QTest::newRow("radius 0") << "10" << "0" << "radius of influence \"0\"";
        QTest::newRow("negative radius") << "10" << "-1" << "radius of influence \"-1\"";
        QTest::newRow("radius NaN") << "10" << "nan" << "radius of influence \"nan\"";
        // 1e400 is beyond the range of a double, which ends near 1.8e308.
        QTest::newRow("radius infinite") << "10" << "1e400" << "radius of influence \"1e400\"";
        // Finite and above 0, so it is refused for its size alone, yet with the same message as
        // the other rows.
        QTest::newRow("radius beyond the largest") << "10" << "330.5" << "radius of influence \"330.5\"";
    }

    // OK keeps the dialog open with a message naming the field; the area is unchanged.
    void refusedValues()
    {
        QFETCH(QString, scale);
        QFETCH(QString, radius);
        QFETCH(QString, named);
        Area area;
        // Differs from each scale in the table. In the radius rows the typed scale is a valid 10,
        // so a remaining 7 shows that one refused field keeps the other from being applied too.
        area.setDrawingScale(7);
        FixedSource source;
        source.shown = &area;
        MappingEditor editor(&source);
        QString message;
        bool stayedOpen = false;
        answerNextDialog([&](QWidget *dialog) {
            dialog->findChild<QLineEdit *>("scaleEdit")->setText(scale);
            dialog->findChild<QLineEdit *>("radiusEdit")->setText(radius);
            // Registered before the click, because the message box opens while the click is
            // handled and mouseClick() returns only once the box is answered.
            answerMessageBox(QMessageBox::Ok, &message);
            QTest::mouseClick(pushButtonNamed(dialog, "OK"), Qt::LeftButton);
            // Read after the message box has closed, so true means that the refusal left the
            // dialog up.
            stayedOpen = dialog->isVisible();
            // The refused OK did not close the dialog, so this ends editor.exec().
            QTest::mouseClick(pushButtonNamed(dialog, "Cancel"), Qt::LeftButton);
        });
        editor.exec();
        // Checked out here, since a failed QVERIFY in the answer would leave only the lambda, with
        // the dialog still open.
        QVERIFY(stayedOpen);
        QVERIFY2(message.contains(named) && message.contains("is not a number above 0"), qPrintable(message));
        QCOMPARE(area.drawingScale(), 7.0);
        // The radius was not set in this test, so 10 is the value a new Area has.
        QCOMPARE(area.radiusOfInfluence(), 10.0);
    }
};

SV_PAGE_TEST_MAIN(TestMappingEditor)
#include "tst_mappingeditor.moc"
