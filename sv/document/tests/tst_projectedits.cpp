/*
 * Runs one test over a table of project edits, where a row pairs a lambda that changes something
 * with one that should leave the project as it is. The data method hands QtTest only row numbers,
 * and the test method looks the lambdas up again in the table from cases(). For each row it
 * creates a project, adds a result, saves so that nothing is unsaved, then runs the repeat and
 * finally the edit. That order matters: once the edit has marked the project unsaved, the repeat
 * could prove nothing. The drawing row also needs the picture that initTestCase() writes
 * beforehand.
 */
#include "area.h"
#include "config.h"
#include "devicerecord.h"
#include "ecosystemtype.h"
#include "network.h"
#include "project.h"
#include "result.h"
#include "signalsla.h"
#include "site.h"
#include "trafficsla.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

// Every edit of a record the project file holds marks the project unsaved, so that
// closing asks "save changes?"; setting a value to what it already is does not.
class TestProjectEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest finds this method by its _data suffix, so it must be renamed together with the test.
    void editMarksUnsavedAndEqualValueDoesNot_data();
    void editMarksUnsavedAndEqualValueDoesNot();

private:
    // Shared by all rows: it holds the drawing and edits.svProject, which each row saves over
    // again.
    QTemporaryDir m_dir;
};

namespace {

using Edit = std::function<void(Project *)>;

// The lambdas take the project as an argument and look up their record when called, because each
// row works on a new project.
struct Case
{
    const char *name;
    Edit edit;
    Edit same; // empty where no edit of that kind can repeat the current value
};

// These helpers take the first record of a list, and first() must not be called on an empty QList.
// Project::create() therefore has to supply an SLA, a network, an ecosystem type with a row and an
// area; the result is added by the test itself.
Config *config(Project *p) { return p->firstConfig(); }
Area *area(Project *p) { return p->sites().first()->areas().first(); }
Result *result(Project *p) { return area(p)->results().first(); }
TrafficSla *trafficSla(Project *p) { return config(p)->trafficSlas().first(); }
Network *network(Project *p) { return config(p)->networks().first(); }
EcosystemType *ecosystem(Project *p) { return config(p)->ecosystemTypes().first(); }
EcosystemDetail *ecosystemRow(Project *p) { return ecosystem(p)->details().first(); }

// A drawing whose file has the name of the area's default drawing.
QString sameNamedDrawing;

// The table is a function-local static, built on the first call and kept, so a row number from the
// data method means the same case in the test method. The lambdas read sameNamedDrawing when they
// run, not when the table is built.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all{
        {"config text", [](Project *p) { config(p)->setSiteLocation("Ward 4"); },
         [](Project *p) { config(p)->setSiteLocation(config(p)->siteLocation()); }},
        {"config alias", [](Project *p) { config(p)->setAlias("north"); },
         [](Project *p) { config(p)->setAlias(config(p)->alias()); }},
        {"repository server", [](Project *p) { config(p)->setRepositoryServerAddrPort("10.0.0.1:18200"); },
         [](Project *p) { config(p)->setRepositoryServerAddrPort(config(p)->repositoryServerAddrPort()); }},
        {"traffic SLA list",
         [](Project *p) {
             // Reversing counts as a change only when the list holds at least two SLAs; a list of
             // one would come out equal.
             QList<TrafficSla *> slas = config(p)->trafficSlas();
             std::reverse(slas.begin(), slas.end());
             config(p)->setTrafficSlas(slas);
         },
         [](Project *p) { config(p)->setTrafficSlas(config(p)->trafficSlas()); }},
        {"traffic SLA added", [](Project *p) { config(p)->createTrafficSla(trafficSla(p)); }, {}},
        {"traffic SLA removed", [](Project *p) { config(p)->removeTrafficSla(trafficSla(p)); },
         [](Project *p) { config(p)->removeTrafficSla(nullptr); }},
        {"traffic SLA text", [](Project *p) { trafficSla(p)->setTargetRate("99"); },
         [](Project *p) { trafficSla(p)->setTargetRate(trafficSla(p)->targetRate()); }},
        {"traffic SLA flag", [](Project *p) { trafficSla(p)->setEnabled(!trafficSla(p)->enabled()); },
         [](Project *p) { trafficSla(p)->setEnabled(trafficSla(p)->enabled()); }},
        {"traffic SLA default flag", [](Project *p) { trafficSla(p)->setDefault(false); },
         [](Project *p) { trafficSla(p)->setDefault(true); }},
        {"signal SLA replaced", [](Project *p) { config(p)->setSignalSla(new SignalSla); },
         [](Project *p) { config(p)->setSignalSla(config(p)->signalSla()); }},
        {"signal SLA text", [](Project *p) { config(p)->signalSla()->setMinPhyRate("12"); },
         [](Project *p) { config(p)->signalSla()->setMinPhyRate("26"); }},
        {"network name", [](Project *p) { network(p)->setName("Staff"); },
         [](Project *p) { network(p)->setName(network(p)->name()); }},
        {"network SSID", [](Project *p) { network(p)->setSsid("STAFF"); },
         [](Project *p) { network(p)->setSsid("OPEN"); }},
        {"network web name", [](Project *p) { network(p)->setWebAuthName("guest"); },
         [](Project *p) { network(p)->setWebAuthName(QString()); }},
        {"network web password", [](Project *p) { network(p)->setWebAuthPassword("secret"); },
         [](Project *p) { network(p)->setWebAuthPassword(QString()); }},
        {"network addressing",
         [](Project *p) {
             // One field group of a copy changes and the whole value is set back. The repeat
             // passes a default AddressingData, which relies on a new project's first network
             // holding just that.
             AddressingData addressing = network(p)->addressing();
             addressing.isStatic = true;
             addressing.ipv4Address = "10.1.1.5";
             network(p)->setAddressing(addressing);
         },
         [](Project *p) { network(p)->setAddressing(AddressingData()); }},
        {"network security",
         [](Project *p) {
             // As with addressing, a copy is altered and set back, and a default SecurityData
             // serves as the unchanged value.
             SecurityData security = network(p)->security();
             security.pskKey = "correct horse";
             network(p)->setSecurity(security);
         },
         [](Project *p) { network(p)->setSecurity(SecurityData()); }},
        {"network added", [](Project *p) { config(p)->createNetwork(); },
         // The ecosystem rows use it, so it stays.
         [](Project *p) { QVERIFY(!config(p)->removeNetwork(network(p))); }},
        {"ecosystem row text", [](Project *p) { ecosystemRow(p)->setTargetClient("7"); },
         [](Project *p) { ecosystemRow(p)->setTargetClient(ecosystemRow(p)->targetClient()); }},
        {"ecosystem row flag", [](Project *p) { ecosystemRow(p)->setEnabled(!ecosystemRow(p)->enabled()); },
         [](Project *p) { ecosystemRow(p)->setEnabled(ecosystemRow(p)->enabled()); }},
        {"ecosystem row added", [](Project *p) { ecosystem(p)->createDetail(ecosystemRow(p)); }, {}},
        {"ecosystem type added", [](Project *p) { config(p)->createEcosystemType("Busy"); }, {}},
        {"result's own SLA", [](Project *p) { result(p)->config()->signalSla()->setMinRfSignal("-70"); },
         [](Project *p) { result(p)->config()->signalSla()->setMinRfSignal("-65"); }},
        {"result's own traffic SLA", [](Project *p) { result(p)->config()->trafficSlas().first()->setMinRate("0.5"); },
         [](Project *p) {
             // The SLA is reached through the result's config, not the project's, so the row
             // covers edits made one level further down.
             TrafficSla *own = result(p)->config()->trafficSlas().first();
             own->setMinRate(own->minRate());
         }},
        {"area scale", [](Project *p) { area(p)->setDrawingScale(2.0); },
         [](Project *p) { area(p)->setDrawingScale(area(p)->drawingScale()); }},
        {"drawing of the same name", [](Project *p) { area(p)->loadDrawing(sameNamedDrawing); },
         [](Project *p) { area(p)->loadDrawing(sameNamedDrawing + ".absent"); }},
        {"device record", [](Project *p) { p->devices().first()->setAddress("10.0.0.9"); },
         [](Project *p) { p->devices().first()->setAddress(p->devices().first()->address()); }},
    };
    return all;
}

} // namespace

void TestProjectEdits::initTestCase()
{
    // When initTestCase() fails, QtTest skips the rows, which could not save their project without
    // this directory.
    QVERIFY(m_dir.isValid());
    sameNamedDrawing = m_dir.filePath("Default Grid.png");
    QImage drawing(40, 30, QImage::Format_RGB32);
    drawing.fill(Qt::darkGreen);
    QVERIFY(drawing.save(sameNamedDrawing));
}

void TestProjectEdits::editMarksUnsavedAndEqualValueDoesNot_data()
{
    // A test column needs a type known to the Qt meta-object system, which Case is not, so its
    // index travels instead.
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << int(i);
}

void TestProjectEdits::editMarksUnsavedAndEqualValueDoesNot()
{
    QFETCH(int, row);
    const Case &c = cases()[size_t(row)];
    Project project;
    QVERIFY(project.create());
    // The two rows on a result's own SLAs need this result and its config. It is added before the
    // save so that it belongs to the saved state.
    area(&project)->createResult()->setConfig(config(&project));
    QVERIFY(project.save(m_dir.filePath(QStringLiteral("edits.svProject"))));
    QVERIFY(!project.isUnsaved());

    if (c.same) {
        // A QVERIFY inside a lambda returns from the lambda, not from this method, so the row
        // carries on after such a failure.
        c.same(&project);
        QVERIFY2(!project.isUnsaved(), "an equal value marked the project unsaved");
    }
    c.edit(&project);
    QVERIFY2(project.isUnsaved(), "the edit left the project as saved");
}

// The .moc file is included below because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestProjectEdits)
#include "tst_projectedits.moc"
