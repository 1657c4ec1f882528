/*
 * Drives Project through create, save, open and autosave on real files in a temporary folder and
 * checks what is on disk and what the project then says of itself. Round trips are compared in two
 * ways: canonicalFile ignores attribute order and white space, contents gives the raw bytes. Two
 * stored project files, fixture and everyRecord, stand for documents written earlier, while other
 * tests write small or damaged ones themselves. init gives each test a new folder and empty
 * settings, since a project also takes an address from there and leaves one behind. addAssessment
 * supplies data where a test needs unsaved changes or a large project.
 */
#include "area.h"
#include "clientresult.h"
#include "config.h"
#include "devicerecord.h"
#include "ecosystemtype.h"
#include "network.h"
#include "project.h"
#include "projectfile.h"
#include "result.h"
#include "signalsla.h"
#include "site.h"
#include "station.h"

#include <QDomDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// The project document: a new project, the file frame, reading older files, and
// what saving must never do to the engineer's file.
class TestProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newProject();
    void createIsRefusedOnceNamed();
    void saveOpenSaveGivesTheSameDocument();
    void fileFrame();
    void fixtureRoundTrip();
    void fixtureReadsLegacyForms();
    void everyRecordKindReadsBackAsBefore();
    void savingTwiceGivesTheSameBytes();
    void associations();
    void idsReadMoveTheCountersOn();
    void missingListsAddNothing();
    void unreadableFiles_data();
    void unreadableFiles();
    void encodings();
    void encodingOfLargeFiles_data();
    void encodingOfLargeFiles();
    void failedWriteKeepsTheOldFile();
    void failedSaveAsKeepsTheFileName();
    void autosaveAndOpenAutosave();
    void deviceOrderIsCreationOrder();
    void stationaryAddressIsRemembered();
    void refusedCalls();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replaced by init for each test; resetting the pointer deletes the old QTemporaryDir and with
    // it the folder and files of the previous test.
    QScopedPointer<QTemporaryDir> m_dir;
};

static const QString fixture = QStringLiteral(SV_TEST_DATA_DIR "/tests/data/legacy.svProject");
// Every record kind (sites, areas with drawing, assessments with their configuration,
// locations, measurements, stations, access points, ecosystem lists, configurations
// with SLAs, networks and ecosystem types, device records with associations) as the
// program saved them before the file was streamed.
static const QString everyRecord = QStringLiteral(SV_TEST_DATA_DIR "/tests/data/everyrecord.svProject");

// A document as one text that ignores attribute order and white-space text.
static QString canonical(const QDomElement &element, int depth = 0)
{
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        attributes << attribute.name() + "=\"" + attribute.value() + "\"";
    }
    // QDom keeps attributes in no dependable order, so they are sorted by name before two
    // documents are compared.
    attributes.sort();
    // The space after the tag name is there even without attributes: an empty sites element at
    // depth 1 becomes a space, sites, a space and a line end. fileFrame spells out such lines.
    QString text = QString(depth, ' ') + element.tagName() + " " + attributes.join(' ') + "\n";
    // Comments and other node kinds add nothing to the text; elements recurse one level deeper,
    // and text is marked with # so that it cannot be taken for a tag.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            text += canonical(child.toElement(), depth + 1);
        else if (child.isText() && !child.nodeValue().trimmed().isEmpty())
            text += QString(depth + 1, ' ') + "#" + child.nodeValue() + "\n";
    }
    return text;
}

// A file that cannot be read or parsed gives a text starting with unreadable and the reason, so a
// failed comparison shows the cause.
static QString canonicalFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable: " + file.errorString();
    QDomDocument document;
    QString error;
    if (!document.setContent(decodeProjectText(file.readAll()), &error))
        return "unreadable: " + error;
    return canonical(document.documentElement());
}

// Opened without the Text flag, so line ends arrive as stored and fileFrame can look for carriage
// returns; a file that does not open gives an empty array.
static QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

static void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // A failure here marks the test as failed but returns only from writeFile; the calling test
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

static QStringList objectNames(const QList<DeviceRecord *> &devices)
{
    QStringList names;
    for (DeviceRecord *device : devices)
        names << device->objectName();
    return names;
}

// Adds an assessment with a few cycles to the project's first area.
static void addAssessment(Project &project, int cycles)
{
    Result *result = project.sites().first()->areas().first()->createResult();
    result->setConfig(project.firstConfig());
    auto *station = new Station;
    station->setName("Mobile Agent [127.0.0.1:18100]", true);
    station->setProfile("Laptop");
    result->addStation(station);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        result->addLocation(new Location(QPointF(cycle, 2 * cycle), nullptr));
        Measurement measurement;
        measurement.setCycle(cycle);
        measurement.setMetric("Signal Strength");
        measurement.setPrimaryClient("Mobile Agent [127.0.0.1:18100]");
        // The value runs from -50 down to -79 and starts over: cycle 1 gives -51, cycle 29 gives
        // -79, cycle 30 gives -50.
        measurement.setQuantity(Quantity(-50 - cycle % 30, Quantity::RSSI));
        result->addMeasurement(measurement);
        result->measureEnd(cycle);
    }
}

void TestProject::initTestCase()
{
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Sitrova");
    // This text is written as the build attribute of a saved project; fileFrame and
    // everyRecordKindReadsBackAsBefore compare with it literally.
    QCoreApplication::setApplicationVersion("1.2.0, 2010.12.16.05");
    // Settings go to an INI file under the names set above instead of the platform's native store.
    // A default-made QSettings, as used in these tests, depends on all of this being set first.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    qRegisterMetaType<Site *>();
    qRegisterMetaType<Config *>();
    qRegisterMetaType<DeviceRecord *>();
}

void TestProject::init()
{
    m_dir.reset(new QTemporaryDir);
    // A stationary address remembered by another test or an earlier run would otherwise turn up in
    // newProject, which expects 192.168.1.2.
    QSettings().clear();
}

void TestProject::newProject()
{
    Project project;
    QSignalSpy sites(&project, &Project::siteAdded);
    QSignalSpy configs(&project, &Project::configAdded);
    QSignalSpy devices(&project, &Project::deviceAdded);
    QVERIFY(project.isNull());
    QVERIFY(project.create());

    QCOMPARE(project.fileName(), QStringLiteral("New Project"));
    QVERIFY(project.isNew());
    // The records made by create do not count as changes, so a project nobody has touched is not
    // reported as unsaved.
    QVERIFY(!project.isUnsaved());
    QCOMPARE(sites.count() + configs.count() + devices.count(), 4);

    QCOMPARE(project.sites().size(), 1);
    QCOMPARE(project.sites().first()->objectName(), QStringLiteral("site1"));
    QCOMPARE(project.sites().first()->areas().size(), 1);

    QCOMPARE(project.configs().size(), 1);
    Config *config = project.firstConfig();
    QCOMPARE(config->objectName(), QStringLiteral("config1"));
    QCOMPARE(config->alias(), QStringLiteral("config1"));
    QCOMPARE(config->trafficSlas().size(), 27);
    QVERIFY(config->trafficSlasAreDefault());
    QVERIFY(config->signalSla());
    QCOMPARE(config->ecosystemTypes().size(), 1);
    QCOMPARE(config->ecosystemTypes().first()->name(), QStringLiteral("Generic"));
    QCOMPARE(config->networkNames(), QStringList{"Open"});

    const QList<DeviceRecord *> records = project.devices();
    QCOMPARE(records.size(), 2);
    DeviceRecord *agent = records.at(0);
    QCOMPARE(agent->alias(), QStringLiteral("Mobile Agent"));
    QCOMPARE(agent->role(), DeviceRecord::Survey);
    QCOMPARE(agent->address(), QStringLiteral("127.0.0.1"));
    QCOMPARE(agent->service(), QStringLiteral("18100"));
    QCOMPARE(agent->profile(), QStringLiteral("Laptop"));
    DeviceRecord *server = records.at(1);
    QCOMPARE(server->alias(), QStringLiteral("Server"));
    QCOMPARE(server->role(), DeviceRecord::Stationary);
    QCOMPARE(server->profile(), QStringLiteral("Server"));
    QCOMPARE(server->address(), QStringLiteral("192.168.1.2"));
    QCOMPARE(server->service(), QStringLiteral("18100"));
    QCOMPARE(project.stationaryDevices(), QList<DeviceRecord *>{server});
}

void TestProject::createIsRefusedOnceNamed()
{
    Project created;
    QVERIFY(created.create());
    // A second create returns false and adds no second site; a project that was opened from a file
    // refuses it too and keeps its one configuration.
    QVERIFY(!created.create());
    QCOMPARE(created.sites().size(), 1);

    Project opened;
    QVERIFY(opened.open(fixture));
    QVERIFY(!opened.create());
    QCOMPARE(opened.configs().size(), 1);
}

void TestProject::saveOpenSaveGivesTheSameDocument()
{
    Project created;
    QVERIFY(created.create());
    addAssessment(created, 3);
    created.sites().first()->areas().first()->setUnitName("m");
    QVERIFY(created.isUnsaved());
    QVERIFY(created.save(path("first.svProject")));
    QVERIFY(!created.isNew());
    QVERIFY(!created.isUnsaved());
    QCOMPARE(created.fileName(), path("first.svProject"));

    Project opened;
    QVERIFY(opened.open(path("first.svProject")));
    QVERIFY(!opened.isNew());
    QVERIFY(!opened.isUnsaved());
    QVERIFY(opened.save(path("second.svProject")));
    QCOMPARE(canonicalFile(path("second.svProject")), canonicalFile(path("first.svProject")));
}

void TestProject::fileFrame()
{
    Project project;
    QVERIFY(project.create());
    QVERIFY(project.save(path("frame.svProject")));
    const QByteArray bytes = contents(path("frame.svProject"));
    QVERIFY(bytes.startsWith("<project "));
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(bytes.contains("\n <sites>"));

    QDomDocument document;
    QVERIFY(document.setContent(bytes));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.attribute("id"), QStringLiteral("project"));
    QCOMPARE(root.attribute("version"), QStringLiteral("1.2"));
    QCOMPARE(root.attribute("build"), QStringLiteral("1.2.0, 2010.12.16.05"));
    QStringList children;
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children << child.tagName();
    QCOMPARE(children, (QStringList{"sites", "configs", "devices"}));
    const QDomElement device = root.firstChildElement("devices").firstChildElement("device");
    QCOMPARE(device.attribute("role"), QStringLiteral("Survey"));
    QVERIFY(!device.hasAttribute("assoc"));

    // Never created, so it has no records, yet the three list elements are written. In the
    // expected text the attributes stand sorted, and each tag is followed by a space, as canonical
    // writes them.
    Project empty;
    QVERIFY(empty.save(path("empty.svProject")));
    QCOMPARE(canonicalFile(path("empty.svProject")),
             QStringLiteral("project build=\"1.2.0, 2010.12.16.05\" id=\"project\" version=\"1.2\"\n"
                            " sites \n configs \n devices \n"));
}

void TestProject::fixtureRoundTrip()
{
    Project read;
    QVERIFY(read.open(fixture));
    QVERIFY(read.save(path("fixture.svProject")));
    Project again;
    QVERIFY(again.open(path("fixture.svProject")));
    QVERIFY(again.save(path("fixture2.svProject")));
    // The two saved files are compared with each other and not with the fixture, whose older forms
    // the first save may already have replaced.
    QCOMPARE(canonicalFile(path("fixture2.svProject")), canonicalFile(path("fixture.svProject")));
}

// The streamed writer gives the same document as the one before it, up to the
// order of attributes; only the program's build text differs.
void TestProject::everyRecordKindReadsBackAsBefore()
{
    Project project;
    QVERIFY(project.open(everyRecord));
    QVERIFY(project.save(path("every.svProject")));
    // The stored file has an empty build text, put in line here with the one this program writes;
    // nothing else may differ.
    const QString before = canonicalFile(everyRecord).replace("build=\"\"", "build=\"1.2.0, 2010.12.16.05\"");
    const QString after = canonicalFile(path("every.svProject"));
    QVERIFY(!after.startsWith("unreadable"));
    QCOMPARE(after, before);
}

// Attributes and elements come in a fixed order: an unchanged project saved twice,
// also after reading it back, gives the same bytes.
void TestProject::savingTwiceGivesTheSameBytes()
{
    Project project;
    QVERIFY(project.open(everyRecord));
    addAssessment(project, 3);
    QVERIFY(project.save(path("one.svProject")));
    QVERIFY(project.save(path("two.svProject")));
    // Stricter than canonical: besides the contents, the order of attributes and the white space
    // must repeat, and nothing like a time of saving may go into the file.
    QCOMPARE(contents(path("two.svProject")), contents(path("one.svProject")));

    Project read;
    QVERIFY(read.open(path("one.svProject")));
    QVERIFY(read.save(path("three.svProject")));
    QCOMPARE(contents(path("three.svProject")), contents(path("one.svProject")));
}

void TestProject::fixtureReadsLegacyForms()
{
    Project project;
    QVERIFY(project.open(fixture));
    Area *area = project.sites().first()->areas().first();
    QCOMPARE(area->drawingName(), QStringLiteral("Ward 3"));
    QCOMPARE(area->drawingPath(), QStringLiteral("C:/plans/Ward 3.png"));
    QCOMPARE(area->unitName(), QStringLiteral("m"));
    QCOMPARE(area->drawingScale(), 2.5);
    QCOMPARE(area->radiusOfInfluence(), 7.0);
    QCOMPARE(area->drawing().size(), QSize(4, 3));
    QCOMPARE(area->drawing().pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(area->drawing().pixel(2, 0), qRgb(0, 0, 255));

    Result *result = area->results().first();
    QCOMPARE(result->objectName(), QStringLiteral("result7"));
    QCOMPARE(result->time(), QDateTime(QDate(2010, 12, 16), QTime(13, 52, 3)));
    QCOMPARE(result->config()->testedBy(), QStringLiteral("A. Engineer"));
    QCOMPARE(result->config()->repositoryServerAddrPort(), QStringLiteral("10.0.0.9:18100"));
    QCOMPARE(result->cycleCount(), 2);
    QCOMPARE(result->locations().size(), 2);

    const MeasurementList measurements = result->measurements();
    QCOMPARE(measurements.size(), 5);
    QCOMPARE(measurements[0]->value(), 54000000.0);
    QCOMPARE(measurements[0]->tag("grouping"), QStringLiteral("Smartphone_Laptop_1"));
    QCOMPARE(measurements[0]->tag("ecosystem device"), QStringLiteral("QT4807"));
    QCOMPARE(measurements[1]->tag("ecosystem device"), QStringLiteral("Ecosystem device"));
    // A missing and a null measurement are different states, and each keeps its place in the list
    // instead of being dropped.
    QVERIFY(measurements[2]->isMissing());
    QVERIFY(measurements[3]->isNull());
    QCOMPARE(measurements[4]->tag("metric"), QStringLiteral("Ecosystem Upstream Rx Rate"));

    Station *station = result->station("Mobile Agent [10.0.0.5:18100]");
    QVERIFY(station);
    QCOMPARE(station->profile(), QStringLiteral("Smartphone"));
    QCOMPARE(station->type(), Station::Wireless);
    QCOMPARE(station->capabilities(), QStringList{""});
    QCOMPARE(result->clientResult(station->displayName())->measurements("Signal Strength", "00:11:22:33:44:55").size(), 1);

    QCOMPARE(result->accessPoint("00:11:22:33:44:55")->ssid(), QStringLiteral("<hidden>"));
    QCOMPARE(result->accessPoint("00:11:22:33:44:55")->bssMode(), BssidEntry::Unknown);
    QCOMPARE(result->accessPoint("00:aa:bb:cc:dd:ee")->bssMode(), BssidEntry::Infrastructure);
    QCOMPARE(result->ecosystemGroups(), QStringList{"Smartphone_Clients"});
    QCOMPARE(result->ecosystemDevices(), QStringList{"Ecosystem device"});

    const QList<DeviceRecord *> devices = project.devices();
    QCOMPARE(devices[0]->profile(), QStringLiteral("Smartphone"));
    QCOMPARE(devices[1]->role(), DeviceRecord::Stationary);
    QCOMPARE(devices[2]->service(), QStringLiteral("5000"));

    Config *config = project.firstConfig();
    QCOMPARE(config->alias(), QStringLiteral("Ward config"));
    QCOMPARE(config->ecosystemTypes().first()->name(), QStringLiteral("Generic"));
}

void TestProject::associations()
{
    Project project;
    QVERIFY(project.open(fixture));
    const QList<DeviceRecord *> devices = project.devices();
    // devices[0] points forward to the record after it, so its partner may not exist yet while it
    // is being read. devices[2] points to itself, which is allowed and must not be cleared.
    QCOMPARE(devices[0]->associatedDevice(), devices[1]);
    QCOMPARE(devices[1]->associatedDevice(), nullptr);
    QCOMPARE(devices[2]->associatedDevice(), devices[2]);
    QCOMPARE(devices[3]->associatedDevice(), nullptr);

    QVERIFY(project.save(path("assoc.svProject")));
    QDomDocument document;
    QVERIFY(document.setContent(contents(path("assoc.svProject"))));
    QStringList assoc;
    for (QDomElement device = document.documentElement().firstChildElement("devices").firstChildElement();
         !device.isNull(); device = device.nextSiblingElement())
        assoc << device.attribute("assoc", "-");
    QCOMPARE(assoc, (QStringList{"bridge2", "-", "bridge3", "-"}));
}

// For sites the numbers run like this: site5 moves the counter to 6, the second site is made as
// site6 and renamed site2, and the next one is site7. Without this a new record could get an id
// that the file already uses.
void TestProject::idsReadMoveTheCountersOn()
{
    writeFile(path("ids.svProject"),
              "<project><sites><site id=\"site5\"/><site id=\"site2\"/></sites>"
              "<configs><config id=\"config3\"/></configs>"
              "<devices><device id=\"bridge9000\"/></devices></project>");
    Project project;
    QVERIFY(project.open(path("ids.svProject")));
    // Reading took "site6" on the way before the file's "site2" replaced it.
    QCOMPARE(project.createSite()->objectName(), QStringLiteral("site7"));
    QCOMPARE(project.createConfig()->objectName(), QStringLiteral("config4"));
    QCOMPARE(project.createDevice()->objectName(), QStringLiteral("bridge9001"));
}

void TestProject::missingListsAddNothing()
{
    writeFile(path("bare.svProject"), "<project version=\"0.9\"><configs>text<!-- note --><foo/><bar/></configs></project>");
    Project project;
    QVERIFY(project.open(path("bare.svProject")));
    QVERIFY(project.sites().isEmpty());
    QVERIFY(project.devices().isEmpty());
    // The element names foo and bar are not checked: each element in configs counts as a
    // configuration, while the text and the comment do not, which gives two.
    QCOMPARE(project.configs().size(), 2);

    writeFile(path("noconfig.svProject"), "<project/>");
    Project none;
    QVERIFY(none.open(path("noconfig.svProject")));
    // Opening adds no default records, unlike create, so code that uses firstConfig has to expect
    // a null pointer.
    QCOMPARE(none.firstConfig(), nullptr);
}

void TestProject::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The rows fail at different points: no content at all, a well-formed document with another
    // root, crossed tags, and a file that ends inside a record.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other root") << QByteArray("<sites/>");
    QTest::newRow("not well-formed") << QByteArray("<project><sites></project>");
    QTest::newRow("cut short") << QByteArray("<project><sites><site id=\"site1\"><areas>");
}

void TestProject::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    writeFile(path("bad.svProject"), bytes);
    // The file is read straight into the project, so a file cut short may leave
    // records behind in the project that failed to open; the holder discards it.
    Project project;
    QVERIFY(!project.open(path("bad.svProject")));
    QVERIFY(!project.errorString().isEmpty());

    Project absent;
    QVERIFY(!absent.open(path("absent.svProject")));
}

void TestProject::encodings()
{
    Project old;
    QVERIFY(old.open(QStringLiteral(SV_TEST_DATA_DIR "/tests/data/cp1252.svProject")));
    QCOMPARE(old.firstConfig()->alias(), QString::fromUtf8("Caf\u00e9 \u20ac"));
    QCOMPARE(old.firstConfig()->testedBy(), QString::fromUtf8("Ren\u00e9e"));

    QVERIFY(old.save(path("utf8.svProject")));
    const QByteArray bytes = contents(path("utf8.svProject"));
    QVERIFY(bytes.contains(QString::fromUtf8("Caf\u00e9 \u20ac").toUtf8()));
    Project reread;
    QVERIFY(reread.open(path("utf8.svProject")));
    QCOMPARE(reread.firstConfig()->testedBy(), QString::fromUtf8("Ren\u00e9e"));

    // The first three bytes are the UTF-8 byte order mark, which open has to accept in front of
    // the root element.
    writeFile(path("bom.svProject"), "\xef\xbb\xbf<project><configs><config testedBy=\"\xc3\xa9\"/></configs></project>");
    Project withMark;
    QVERIFY(withMark.open(path("bom.svProject")));
    QCOMPARE(withMark.firstConfig()->testedBy(), QString::fromUtf8("\u00e9"));

    // 0xC3 opens a two-byte UTF-8 character, but the text ends there. As that is not valid UTF-8,
    // the bytes are read as Windows-1252, where 0xC3 is a capital A with tilde.
    QCOMPARE(decodeProjectText("caf\xc3"), QString::fromUtf8("caf\u00c3")); // cut-off sequence
}

// Large files are checked piece by piece: a character split between two pieces, or a
// byte that is no UTF-8 far into the file, reads as in a small file.
void TestProject::encodingOfLargeFiles_data()
{
    QTest::addColumn<int>("offset"); // where the tested bytes start
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // what they read as

    const QString eacute = QString::fromUtf8("\u00e9");
    const QString euro = QString::fromUtf8("\u20ac");
    // 65536 and 131072, so that with pieces of 64 KiB both the first and the second boundary are
    // met.
    for (int piece : {1 << 16, 1 << 17}) {
        const QString at = QString::number(piece);
        // Starts on the last byte before the boundary, 65535 for the first, so each side gets one
        // byte. The three-byte rows put two bytes before it and one after, and then the reverse.
        QTest::newRow(qPrintable("two bytes across " + at)) << piece - 1 << QByteArray("\xc3\xa9") << eacute;
        QTest::newRow(qPrintable("three bytes across " + at)) << piece - 2 << QByteArray("\xe2\x82\xac") << euro;
        QTest::newRow(qPrintable("three bytes across " + at + ", later")) << piece - 1 << QByteArray("\xe2\x82\xac")
                                                                         << euro;
        // 0xE9 would open a three-byte UTF-8 character, but a quotation mark follows, so the file
        // must be read as Windows-1252, although everything before this byte was valid UTF-8.
        QTest::newRow(qPrintable("Windows-1252 byte after " + at)) << piece + 10 << QByteArray("\xe9") << eacute;
        // 0x80 can only continue a UTF-8 character. At the very start of a piece it must not be
        // taken for the tail of one begun in the piece before.
        QTest::newRow(qPrintable("Windows-1252 byte at " + at)) << piece << QByteArray("\x80") << euro;
    }
}

void TestProject::encodingOfLargeFiles()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    // The padding goes in a comment: a name that long would be refused.
    const QByteArray start = "<project><!--";
    const QByteArray middle = "--><configs><config name=\"";
    // Sized so that the tested bytes begin exactly at offset: start has 13 bytes and middle 26, so
    // for offset 65535 the padding is 65496 bytes long.
    const QByteArray padding(offset - start.size() - middle.size(), 'a');
    writeFile(path("large.svProject"),
              start + padding + middle + bytes + "\" testedBy=\"x\"/></configs></project>");
    Project project;
    QVERIFY2(project.open(path("large.svProject")), qPrintable(project.errorString()));
    QCOMPARE(project.firstConfig()->alias(), text);
    QCOMPARE(project.firstConfig()->testedBy(), QStringLiteral("x"));
}

// Runs `body` with files limited to `bytes`, so that writing more fails (EFBIG).
template <typename Body>
static void withFileSizeLimit(rlim_t bytes, Body body)
{
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard one stays, since an ordinary process may raise its
    // soft limit again only up to that.
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead. It
    // has to be ignored before the limit drops, and the old handler comes back after the limit is
    // lifted.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

void TestProject::failedWriteKeepsTheOldFile()
{
    Project project;
    QVERIFY(project.create());
    QVERIFY(project.save(path("kept.svProject")));
    const QByteArray old = contents(path("kept.svProject"));

    addAssessment(project, 2000);
    QVERIFY(project.isUnsaved());
    bool saved = true;
    // Room for the old contents and 1000 bytes more, far less than 2000 further cycles need, so
    // the write fails part of the way through.
    withFileSizeLimit(old.size() + 1000, [&] { saved = project.save(); });
    QVERIFY(!saved);
    QVERIFY(!project.errorString().isEmpty());
    QVERIFY(project.isUnsaved());
    QCOMPARE(contents(path("kept.svProject")), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"kept.svProject"});

    QVERIFY(project.save());
    QVERIFY(!project.isUnsaved());
    // Confirms that the full project is larger than the limit was, so the save above did run into
    // it.
    QVERIFY(contents(path("kept.svProject")).size() > old.size() + 1000);
}

void TestProject::failedSaveAsKeepsTheFileName()
{
    Project project;
    QVERIFY(project.create());
    QVERIFY(project.save(path("mine.svProject")));
    // A path below an ordinary file cannot be opened by any user, root included, so the save fails
    // whoever runs the test.
    writeFile(path("blocker"), "a file, not a folder");
    QVERIFY(!project.save(path("blocker/other.svProject")));
    QCOMPARE(project.fileName(), path("mine.svProject"));

    Project fresh;
    QVERIFY(fresh.create());
    QVERIFY(!fresh.save(path("blocker/other.svProject")));
    QCOMPARE(fresh.fileName(), QStringLiteral("New Project"));
    QVERIFY(fresh.isNew());
}

void TestProject::autosaveAndOpenAutosave()
{
    Project project;
    QVERIFY(project.create());
    addAssessment(project, 2);
    QVERIFY(project.isUnsaved());
    // Writes a copy only: the project takes over neither the file name nor a saved state, so its
    // work still counts as unsaved.
    project.autosave(path("autosave.svProject"));
    QCOMPARE(project.fileName(), QStringLiteral("New Project"));
    QVERIFY(project.isNew());
    QVERIFY(project.isUnsaved());

    Project recovered;
    QVERIFY(recovered.openAutosave(path("autosave.svProject")));
    // Null although it holds records: the autosave's path is not taken as the project's own name,
    // and the contents count as unsaved until they are saved under one.
    QVERIFY(recovered.isNull());
    QVERIFY(recovered.isNew());
    QVERIFY(recovered.isUnsaved());
    QCOMPARE(recovered.sites().first()->areas().first()->results().first()->measurements().size(), 2);

    Project unreadable;
    QVERIFY(!unreadable.openAutosave(path("absent.svProject")));
}

void TestProject::deviceOrderIsCreationOrder()
{
    Project project;
    QStringList created;
    // As many as a project holds of one role.
    for (int i = 0; i < 10; ++i)
        created << project.createDevice()->objectName();
    // Ten running numbers would give away a list sorted by name, for example with bridge10 ahead
    // of bridge2.
    QCOMPARE(objectNames(project.devices()), created);
    QVERIFY(project.save(path("order.svProject")));
    Project read;
    QVERIFY(read.open(path("order.svProject")));
    QCOMPARE(objectNames(read.devices()), created);
}

void TestProject::stationaryAddressIsRemembered()
{
    {
        Project project;
        QVERIFY(project.create());
        project.devices().at(1)->setAddress("10.1.1.1");
        DeviceRecord *second = project.createDevice();
        second->setRole(DeviceRecord::Stationary);
        second->setAddress("10.2.2.2");
    }
    // With two stationary devices it is the first one's address that is kept; the next project
    // gives it to its server.
    QCOMPARE(QSettings().value("Project/fixedAgent/address").toString(), QStringLiteral("10.1.1.1"));
    Project next;
    QVERIFY(next.create());
    QCOMPARE(next.devices().at(1)->address(), QStringLiteral("10.1.1.1"));

    QSettings().setValue("Project/fixedAgent/address", "10.3.3.3");
    {
        Project none;
        // This device is not given the Stationary role, so the project has no address to remember
        // and must leave the stored one alone.
        none.createDevice();
    }
    QCOMPARE(QSettings().value("Project/fixedAgent/address").toString(), QStringLiteral("10.3.3.3"));
}

void TestProject::refusedCalls()
{
    Project project;
    QVERIFY(!project.save());
    QVERIFY(!project.open(QString()));

    QVERIFY(project.create());
    // create names the project New Project without a folder, so save writes to the current one; it
    // is set to the temporary folder to keep the file there.
    QDir::setCurrent(m_dir->path());
    QVERIFY(project.save());
    QVERIFY(QFile::exists(path("New Project")));
    QVERIFY(!project.open(fixture));

    DeviceRecord *device = project.devices().first();
    // Turns null by itself when the device is deleted, which tells removal from the project and
    // deletion apart.
    QPointer<DeviceRecord> guard(device);
    QVERIFY(!project.isUnsaved());
    project.destroyDevice(nullptr);
    QVERIFY(!project.isUnsaved());
    // Out of the project at once, so that a save right away leaves it out.
    project.destroyDevice(device);
    QCOMPARE(project.devices().size(), 1);
    QVERIFY(project.isUnsaved());
    QVERIFY(guard);
    // The test runs no event loop, so deferred deletions are delivered by hand; until then
    // pointers to the device remain valid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    QCOMPARE(project.devices().size(), 1);
}

QTEST_MAIN(TestProject)
#include "tst_project.moc"
