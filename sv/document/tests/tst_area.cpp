/*
 * Tests areas within their site: defaults, change signals, refused numbers, drawings from disk or
 * XML, and the results they hold. Notices raised during a test are routed into m_notices, which
 * the tests compare with the exact texts and order expected. Small helpers supply a sample drawing
 * and the XML elements, so a test can save an area, read it into another and compare the two.
 */
#include "area.h"
#include "base/notice.h"
#include "defaultdrawing.h"
#include "result.h"
#include "site.h"

#include <QDomDocument>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "domtesting.h"

#include <QtTest>

// Sites and areas: names, drawings with their fallbacks, results, and their elements.
class TestArea : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newAreaHasTheDefaults();
    void areaNames();
    void areaIdsReadMoveTheCounterOn();
    void settersSignalOnlyOnChange();
    void loadDrawing();
    void newDrawingUnderTheSameNameIsAChange();
    void unreadableDrawingChangesNothing();
    void scaleAndRadiusRefuseWhatIsNoLength_data();
    void scaleAndRadiusRefuseWhatIsNoLength();
    void radiusBeyondTheLargestIsRefused();
    void writtenAndReadBack();
    void numbersAreWrittenShort();
    void drawingFallbacks_data();
    void drawingFallbacks();
    void createAndRemoveResults();
    void changesReachTheSite();

private:
    QStringList m_notices;
    // Owned by hand: created in init() and deleted in cleanup(), so each test has its own pair.
    Notifications *m_notifications = nullptr;
    NoticeRouter *m_router = nullptr;
};

// Small and painted, so it cannot be mistaken for the 800 by 600 default grid that a failed load
// leaves behind.
static QImage sampleDrawing()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(10, 10, 20, 12, Qt::darkBlue);
    return image;
}

static QDomElement savedArea(const Area &area)
{
    // Static, so that the document outlives the element handed back.
    static QDomDocument document;
    QDomElement item = document.createElement("area");
    saveTo(area, item);
    return item;
}

static QDomElement element(const QString &xml)
{
    static QDomDocument document;
    // Replaces the content of the one shared document, so use an element before asking for the
    // next.
    document.setContent(xml);
    return document.documentElement();
}

// Qt Test runs this before each test function and each data row, so notices do not carry over from
// one to the next.
void TestArea::init()
{
    m_notices.clear();
    m_notifications = new Notifications;
    m_router = new NoticeRouter(m_notifications);
    m_router->install();
    connect(m_notifications, &Notifications::notify, this,
            [this](const Notice &notice) { m_notices << notice.message(); });
}

void TestArea::cleanup()
{
    // The router was given a pointer to the notifications, so it goes first.
    delete m_router;
    delete m_notifications;
}

// Other tests rely on these values: setting one of them again counts as no change, and an element
// without a scale reads as 10.
void TestArea::newAreaHasTheDefaults()
{
    Area area;
    QCOMPARE(area.drawing(), defaultDrawing());
    QCOMPARE(area.drawing().size(), QSize(800, 600));
    QCOMPARE(area.drawingName(), QStringLiteral("Default Grid"));
    QVERIFY(area.drawingPath().isEmpty());
    QCOMPARE(area.unitName(), QStringLiteral("ft"));
    QCOMPARE(area.drawingScale(), 10.0);
    QCOMPARE(area.radiusOfInfluence(), 10.0);
    QVERIFY(area.results().isEmpty());
}

void TestArea::areaNames()
{
    // QSignalSpy stores signal arguments as QVariants, for which the pointer type has to be
    // registered.
    qRegisterMetaType<Area *>();
    Site site;
    QSignalSpy added(&site, &Site::areaAdded);
    Area *first = site.createArea();
    Area *second = site.createArea();
    QCOMPARE(first->objectName(), QStringLiteral("area1"));
    QCOMPARE(second->objectName(), QStringLiteral("area2"));
    QCOMPARE(first->site(), &site);
    // Deleting an area directly takes it out of its site, but its number is not used again: the
    // next one is area3, not area1. Three were added and two remain.
    delete first;
    QCOMPARE(site.createArea()->objectName(), QStringLiteral("area3"));
    QCOMPARE(added.count(), 3);
    QCOMPARE(site.areas().size(), 2);
}

// Numbering goes on after the highest id read, not after the count: area1 and area7 are two areas,
// yet the next is area8.
void TestArea::areaIdsReadMoveTheCounterOn()
{
    Site site;
    parseFrom(site, element("<site id=\"ward\"><areas><area id=\"area1\"/><area id=\"area7\"/></areas></site>"), "1.2");
    QCOMPARE(site.objectName(), QStringLiteral("ward"));
    QCOMPARE(site.areas().size(), 2);
    QCOMPARE(site.areas().at(1)->objectName(), QStringLiteral("area7"));
    QCOMPARE(site.createArea()->objectName(), QStringLiteral("area8"));
}

void TestArea::settersSignalOnlyOnChange()
{
    Area area;
    QSignalSpy changed(&area, &Area::changed);
    QSignalSpy units(&area, &Area::unitNameChanged);
    QSignalSpy scale(&area, &Area::scaleChanged);
    QSignalSpy radius(&area, &Area::radiusChanged);
    QSignalSpy name(&area, &Area::drawingNameChanged);

    // These are the defaults, so none of the four calls may signal.
    area.setUnitName("ft");
    area.setDrawingScale(10.0);
    area.setRadiusOfInfluence(10.0);
    area.setDrawingName("Default Grid");
    QCOMPARE(changed.count(), 0);

    area.setUnitName("m");
    area.setDrawingScale(2.5);
    area.setRadiusOfInfluence(4);
    area.setDrawingName("Ward 3");
    QCOMPARE(units.count(), 1);
    QCOMPARE(scale.count(), 1);
    QCOMPARE(radius.count(), 1);
    QCOMPARE(name.count(), 1);
    // Each of the four setters emits its own signal once and changed() once.
    QCOMPARE(changed.count(), 4);

    QSignalSpy drawing(&area, &Area::drawingChanged);
    // A drawing is not compared with the old one, so setting the same image signals again.
    area.setDrawing(area.drawing());
    QCOMPARE(drawing.count(), 1);
    QCOMPARE(changed.count(), 5);
}

void TestArea::loadDrawing()
{
    QTemporaryDir dir;
    // The second dot shows that only the last suffix is cut off: "Ward 3.floor.png" is named "Ward
    // 3.floor".
    const QString path = dir.filePath("Ward 3.floor.png");
    QVERIFY(sampleDrawing().save(path));

    Area area;
    QSignalSpy drawing(&area, &Area::drawingChanged);
    QSignalSpy changed(&area, &Area::changed);
    area.loadDrawing(path);
    // An image read from PNG may come in another pixel format, so it is converted before the
    // comparison.
    QCOMPARE(area.drawing().convertToFormat(QImage::Format_RGB32), sampleDrawing());
    QCOMPARE(area.drawingName(), QStringLiteral("Ward 3.floor"));
    QCOMPARE(area.drawingPath(), path);
    QCOMPARE(drawing.count(), 1);
    QCOMPARE(changed.count(), 1); // from the name only
}

void TestArea::newDrawingUnderTheSameNameIsAChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ward.png");
    QVERIFY(sampleDrawing().save(path));
    Area area;
    // The first load sets the name, so the second, from the same path, differs in its pixels
    // alone.
    area.loadDrawing(path);

    QImage redrawn = sampleDrawing();
    redrawn.fill(Qt::red);
    QVERIFY(redrawn.save(path));
    QSignalSpy name(&area, &Area::drawingNameChanged);
    QSignalSpy changed(&area, &Area::changed);
    area.loadDrawing(path);
    QCOMPARE(area.drawing().convertToFormat(QImage::Format_RGB32), redrawn);
    QCOMPARE(name.count(), 0);
    // With the name unchanged, this one signal has to come from the drawing itself.
    QCOMPARE(changed.count(), 1);
}

// Covers both ways a load can fail: a file that is no image despite its suffix, and a path where
// no file exists.
void TestArea::unreadableDrawingChangesNothing()
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("plan.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    // Closing writes the buffered bytes out, so the area finds the junk content and not an empty
    // file.
    junk.close();

    Area area;
    QSignalSpy drawing(&area, &Area::drawingChanged);
    area.loadDrawing(junk.fileName());
    area.loadDrawing(dir.filePath("absent.png"));
    QCOMPARE(drawing.count(), 0);
    QCOMPARE(area.drawingName(), QStringLiteral("Default Grid"));
    QVERIFY(area.drawingPath().isEmpty());
}

void TestArea::scaleAndRadiusRefuseWhatIsNoLength_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("NaN") << qQNaN() << "nan";
    QTest::newRow("infinity") << qInf() << "inf";
    QTest::newRow("minus infinity") << -qInf() << "-inf";
    QTest::newRow("typed nan") << QStringLiteral("nan").toDouble() << "nan";
}

void TestArea::scaleAndRadiusRefuseWhatIsNoLength()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    Area area;
    // Values other than the defaults, so that falling back to 10 would be noticed as well as
    // taking the bad value.
    area.setDrawingScale(2.5);
    area.setRadiusOfInfluence(4.0);
    QSignalSpy changed(&area, &Area::changed);
    QSignalSpy scale(&area, &Area::scaleChanged);
    QSignalSpy radius(&area, &Area::radiusChanged);

    QVERIFY(!area.setDrawingScale(value));
    QVERIFY(!area.setRadiusOfInfluence(value));
    QCOMPARE(area.drawingScale(), 2.5);
    QCOMPARE(area.radiusOfInfluence(), 4.0);
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was emitted.
    QCOMPARE(changed.count() + scale.count() + radius.count(), 0);
    QCOMPARE(m_notices, (QStringList{QStringLiteral("Drawing scale must be a positive number, not %1.").arg(shown),
                                     QStringLiteral("Radius of influence must be a positive number, not %1.").arg(shown)}));

    // Through the property, as a script or a page sets it.
    area.setProperty("drawingScale", value);
    QCOMPARE(area.drawingScale(), 2.5);
    // Small positive scales are accepted, so the limit is zero itself and not some least length.
    QVERIFY(area.setDrawingScale(0.001));
    QCOMPARE(area.drawingScale(), 0.001);
}

// A radius beyond the largest the Site page sets is refused however it is set, as by
// a script through the property; the largest itself is kept.
void TestArea::radiusBeyondTheLargestIsRefused()
{
    Area area;
    area.setRadiusOfInfluence(4.0);
    QSignalSpy radius(&area, &Area::radiusChanged);
    QVERIFY(!area.setRadiusOfInfluence(330.5));
    area.setProperty("radiusOfInfluence", 1e4);
    QCOMPARE(area.radiusOfInfluence(), 4.0);
    QCOMPARE(radius.count(), 0);
    // setProperty() does not hand back the setter's result, so the notice is how that caller
    // learns of the refusal. The value 1e4 is shown as 10000.
    QCOMPARE(m_notices, (QStringList{QStringLiteral("Radius of influence must be at most 330, not 330.5."),
                                     QStringLiteral("Radius of influence must be at most 330, not 10000.")}));
    // The limit is inclusive: 330 is kept where 330.5 was refused.
    QVERIFY(area.setRadiusOfInfluence(330));
    QCOMPARE(area.radiusOfInfluence(), 330.0);
}

// The file is removed between saving and reading, so the drawing can only come from the data in
// the element. The path is still kept as text.
void TestArea::writtenAndReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ward.png");
    QVERIFY(sampleDrawing().save(path));

    Area written;
    written.setObjectName("area4");
    written.loadDrawing(path);
    written.setUnitName("m");
    written.setDrawingScale(0.1);
    written.setRadiusOfInfluence(12.5);
    const QDomElement item = savedArea(written);
    QFile::remove(path); // the drawing now lives in the file

    Area read;
    parseFrom(read, item, "1.2");
    QCOMPARE(read.objectName(), QStringLiteral("area4"));
    QCOMPARE(read.drawing().convertToFormat(QImage::Format_RGB32), sampleDrawing());
    QCOMPARE(read.drawingName(), QStringLiteral("ward"));
    QCOMPARE(read.drawingPath(), path);
    QCOMPARE(read.unitName(), QStringLiteral("m"));
    // The scale comes back in float precision: 0.1 returns as about 0.1000000015. The radius of
    // 12.5 is exact in a float, so it needs no such allowance.
    QCOMPARE(read.drawingScale(), double(0.1f));
    QCOMPARE(read.radiusOfInfluence(), 12.5);
    QVERIFY(m_notices.isEmpty());
}

// Numbers are written with six significant digits and no trailing zeros: 12.3456789 becomes
// "12.3457" and 10.0 becomes "10".
void TestArea::numbersAreWrittenShort()
{
    Area area;
    area.setDrawingScale(12.3456789);
    const QDomElement item = savedArea(area);
    QCOMPARE(item.attribute("scale"), QStringLiteral("12.3457"));
    QCOMPARE(item.attribute("radius"), QStringLiteral("10"));
    const QString data = item.firstChildElement("image").attribute("data");
    QVERIFY(data.startsWith("89504e47")); // PNG signature, lower-case hex
}

void TestArea::drawingFallbacks_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("scale");

    QTest::newRow("missing file")
        << "<area name=\"Ward 3\" drawing=\"/nowhere/ward3.png\" scale=\"2.5\"/>"
        << QStringList{"error loading image /nowhere/ward3.png"} << "Ward 3" << 2.5;
    // With neither data nor path there is nothing to report, so the grid appears without a notice.
    // The absent name reads as empty and the absent scale as 10.
    QTest::newRow("no path")
        << "<area/>" << QStringList() << "" << 10.0;
    // The embedded data is tried before the path, so two failures give two notices in that order.
    QTest::newRow("broken data, missing file")
        << "<area name=\"Ward 3\" drawing=\"/nowhere/x.png\"><image data=\"00ff\"/></area>"
        << QStringList{"The drawing of area \"Ward 3\" in the project file could not be read (its data is not PNG); "
                       "the area shows the default grid.",
                       "error loading image /nowhere/x.png"}
        << "Ward 3" << 10.0;
}

void TestArea::drawingFallbacks()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, notices);
    QFETCH(QString, name);
    QFETCH(double, scale);
    Area area;
    // Starts from another drawing, so that finding the default grid proves the parse replaced it.
    area.setDrawing(sampleDrawing());
    QSignalSpy drawing(&area, &Area::drawingChanged);
    parseFrom(area, element(xml), "1.2");
    QCOMPARE(area.drawing(), defaultDrawing());
    // One signal per parse, however many sources were tried.
    QCOMPARE(drawing.count(), 1);
    QCOMPARE(m_notices, notices);
    QCOMPARE(area.drawingName(), name);
    QCOMPARE(area.drawingScale(), scale);
}

void TestArea::createAndRemoveResults()
{
    Site site;
    Area *area = site.createArea();
    Area *other = site.createArea();
    Result *first = area->createResult();
    Result *second = area->createResult();
    Result *foreign = other->createResult();
    QCOMPARE(first->area(), area);
    QCOMPARE(area->results(), (ResultList{first, second}));

    QSignalSpy resultsChanged(area, &Area::resultsChanged);
    QSignalSpy changed(area, &Area::changed);
    // A QPointer turns null when its object is deleted, which shows when the deletion happens.
    QPointer<Result> removed(first);
    area->removeResult(first);
    QCOMPARE(area->results(), ResultList{second});
    QVERIFY(removed); // deleted later
    area->removeResult(foreign);
    QCOMPARE(other->results(), ResultList{foreign});
    // Removing another area's result takes nothing away but is still announced, so both counts are
    // 2.
    QCOMPARE(resultsChanged.count(), 2);
    QCOMPARE(changed.count(), 2);
    // deleteLater() needs an event loop, which the test does not return to, so the pending
    // deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!removed);
}

// The result's change travels through its area to the site, and the area's own change adds the
// second signal.
void TestArea::changesReachTheSite()
{
    Site site;
    Area *area = site.createArea();
    Result *result = area->createResult();
    QSignalSpy changed(&site, &Site::changed);
    result->setName("walk 1");
    area->setUnitName("m");
    QCOMPARE(changed.count(), 2);
}

// The test class is defined in this source, so its moc output is included below.
QTEST_MAIN(TestArea)
#include "tst_area.moc"
