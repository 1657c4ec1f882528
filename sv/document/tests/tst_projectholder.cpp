/*
 * Tests how a ProjectHolder replaces, opens, saves and autosaves its project, using real files in
 * a temporary directory. Before each test, and each data row, init() makes a new directory and a
 * new Notifications and NoticeRouter, whose error messages collect in m_errors; cleanup() deletes
 * those two. RecordingHolder notes installs and projectChanged in order, so a test clears its
 * events after the setup and then compares what the calls under test caused. The refusal tests
 * build broken or oversized input from XML templates and the PNG helpers, and check both the error
 * text and that the project already open is kept.
 */
#include "base/notice.h"
#include "devicerecord.h"
#include "project.h"
#include "projectholder.h"
#include "site.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QtEndian>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The current project and its replacement, saving with its two notices, autosave.
class TestProjectHolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void createReplacesTheProject();
    void failedOpenKeepsTheProject();
    void openTellsHowFarItHasCome_data();
    void openTellsHowFarItHasCome();
    void saveUnderTheSameNameEmitsNothing();
    void saveAsEmitsProjectChanged();
    void readOnlyFileIsNotWritten();
    void failedSaveNotifiesAndKeepsEverything();
    void autosaveAndRecovery();
    void nothingToSaveWithoutProject();
    void hostileFilesAreRefused_data();
    void hostileFilesAreRefused();
    void projectFileThatIsAFifoIsRefused();

private:
    // Valid only once init() has run, and the same name gives another path in the next test.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Held by pointer so that init() can replace it; reset() destroys the old directory object,
    // which removes its files.
    QScopedPointer<QTemporaryDir> m_dir;
    Notifications *m_notifications = nullptr;
    NoticeRouter *m_router = nullptr;
    // Messages of error notices only, so an empty list does not mean that no other notice was
    // sent.
    QStringList m_errors;
};

// Records what happens when a project is installed, in order.
class RecordingHolder : public ProjectHolder
{
public:
    RecordingHolder()
    {
        // The connection has no context object, so it lasts as long as the sender, which is this
        // holder itself.
        connect(this, &ProjectHolder::projectChanged, [this] { events << "projectChanged"; });
    }
    QStringList events;

protected:
    // Notes the file name as it is at the moment of installing, which lets a test tell a new, an
    // opened and a recovered project apart.
    void projectInstalled(Project *project) override
    {
        events << "installed " + project->fileName();
    }
};

// A QSettings object made without arguments takes its names and format from these calls, so they
// have to come before any holder is created.
void TestProjectHolder::initTestCase()
{
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Sitrova");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TestProjectHolder::init()
{
    // A new directory for each data row is needed by the FIFO rows too: mkfifo() fails if the name
    // already exists.
    m_dir.reset(new QTemporaryDir);
    m_errors.clear();
    m_notifications = new Notifications;
    m_router = new NoticeRouter(m_notifications);
    m_router->install();
    // The types are flags, so a notice counts as an error even if it carries further types. The
    // connection ends when cleanup() deletes the sender.
    connect(m_notifications, &Notifications::notify, this, [this](const Notice &notice) {
        if (notice.types() & Notice::Error)
            m_errors << notice.message();
    });
}

void TestProjectHolder::cleanup()
{
    // The router was given a pointer to the notifications, so it goes first.
    delete m_router;
    delete m_notifications;
}

void TestProjectHolder::createReplacesTheProject()
{
    RecordingHolder holder;
    holder.createProject();
    // QPointer turns null when its object is destroyed, which is how the deletion can be seen
    // below.
    QPointer<Project> first = holder.project();
    QVERIFY(first);
    QCOMPARE(first->parent(), &holder);
    QCOMPARE(holder.events, (QStringList{"installed New Project", "projectChanged"}));

    holder.createProject();
    // By now first is null if the old project is gone, so this line also demands that a new
    // project exists.
    QVERIFY(holder.project() != first);
    QVERIFY(!first); // deleted at once
}

void TestProjectHolder::failedOpenKeepsTheProject()
{
    RecordingHolder holder;
    holder.createProject();
    Project *current = holder.project();
    holder.events.clear();
    // Three ways to fail: a missing project, an empty name and a missing autosave copy. None may
    // replace the project or emit anything.
    holder.openProject(path("absent.svProject"));
    holder.openProject(QString());
    holder.openAutosave(path("absent.svProject"));
    QCOMPARE(holder.project(), current);
    QVERIFY(holder.events.isEmpty());
    // The project is a child of its holder, so a count of 1 shows that no half-read project was
    // left behind.
    QCOMPARE(holder.children().size(), 1);
}

void TestProjectHolder::openTellsHowFarItHasCome_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("autosave");
    QTest::addColumn<bool>("opens");
    QTest::newRow("project") << "ward.svProject" << false << true;
    QTest::newRow("autosave copy") << "ward.svProject" << true << true;
    QTest::newRow("cut short") << "cut.svProject" << false << false;
    QTest::newRow("absent") << "absent.svProject" << false << false;
}

// Whether the reading succeeds or not, the last word says it has ended: bytes read
// equal to the file's size.
void TestProjectHolder::openTellsHowFarItHasCome()
{
    QFETCH(QString, file);
    QFETCH(bool, autosave);
    QFETCH(bool, opens);
    {
        // The writer lives in its own scope and is gone before another holder opens the file.
        ProjectHolder writer;
        writer.createProject();
        writer.saveProject(path("ward.svProject"));
    }
    QFile whole(path("ward.svProject"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile cut(path("cut.svProject"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Half of the bytes, rounded down, ends the XML early. close() flushes them to disk, which has
    // to happen before the file is opened below.
    cut.write(whole.readAll().left(int(whole.size() / 2)));
    cut.close();

    ProjectHolder holder;
    QList<QPair<qint64, qint64>> told;
    connect(&holder, &ProjectHolder::openProgressed,
            [&](qint64 done, qint64 total) { told.append({done, total}); });
    if (autosave)
        holder.openAutosave(path(file));
    else
        holder.openProject(path(file));
    // This holder starts without a project, so a failed opening leaves a null pointer.
    QCOMPARE(holder.project() != nullptr, opens);
    // For the absent file the size is 0, so even then a last report of (0, 0) is expected.
    const qint64 size = QFileInfo(path(file)).size();
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.last(), qMakePair(size, size));
    // The count may repeat but never fall, and the total has to be the file's size from the first
    // report on.
    for (int i = 1; i < told.size(); ++i)
        QVERIFY(told.at(i).first >= told.at(i - 1).first && told.at(i).second == size);
}

void TestProjectHolder::saveUnderTheSameNameEmitsNothing()
{
    {
        ProjectHolder writer;
        writer.createProject();
        writer.saveProject(path("ward.svProject"));
    }
    RecordingHolder holder;
    holder.openProject(path("ward.svProject"));
    QCOMPARE(holder.project()->fileName(), path("ward.svProject"));
    holder.project()->sites().first()->createArea();
    QVERIFY(holder.project()->isUnsaved());
    holder.events.clear();
    // Without an argument the project goes back to the file it was opened from; the explicit call
    // below names the same path and must be just as silent.
    holder.saveProject();
    QVERIFY(!holder.project()->isUnsaved());
    holder.saveProject(path("ward.svProject"));
    QVERIFY(holder.events.isEmpty());
    QVERIFY(m_errors.isEmpty());
}

void TestProjectHolder::saveAsEmitsProjectChanged()
{
    RecordingHolder holder;
    holder.createProject();
    holder.events.clear();
    // The name changes from "New Project" to the path, hence projectChanged. Nothing is installed,
    // since the same project object stays in place.
    holder.saveProject(path("new.svProject"));
    QVERIFY(QFile::exists(path("new.svProject")));
    QCOMPARE(holder.project()->fileName(), path("new.svProject"));
    QCOMPARE(holder.events, QStringList{"projectChanged"});
}

void TestProjectHolder::readOnlyFileIsNotWritten()
{
    RecordingHolder holder;
    holder.createProject();
    holder.saveProject(path("locked.svProject"));
    QFile locked(path("locked.svProject"));
    // The lambda is called on the spot so that opening and reading can initialise a const value.
    const QByteArray before = [&] { locked.open(QIODevice::ReadOnly); return locked.readAll(); }();
    locked.close();
    QVERIFY(locked.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The edit makes the project differ from the file, so a save that went through would show in
    // the bytes compared below.
    holder.project()->sites().first()->createArea();
    holder.events.clear();

    holder.saveProject();
    QCOMPARE(m_errors, QStringList{"Project file is read only (" + QDir::toNativeSeparators(path("locked.svProject")) + ")"});
    QVERIFY(holder.project()->isUnsaved());
    QVERIFY(locked.open(QIODevice::ReadOnly));
    // The bytes on disk are compared as well, because the error message alone would not show that
    // the file was left untouched.
    QCOMPARE(locked.readAll(), before);
    QVERIFY(holder.events.isEmpty());
}

void TestProjectHolder::failedSaveNotifiesAndKeepsEverything()
{
    // An ordinary file stands where the target path needs a directory, so nothing can be created
    // below it, whatever the permissions are.
    QFile blocker(path("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RecordingHolder holder;
    holder.createProject();
    // A first save that succeeds gives the project a name, which the failed save must not replace.
    holder.saveProject(path("mine.svProject"));
    holder.project()->sites().first()->createArea();
    holder.events.clear();

    const QString target = path("blocker/other.svProject");
    holder.saveProject(target);
    // The reason comes from the file system, after the path.
    QCOMPARE(m_errors.size(), 1);
    const QString said = "Project was not saved (" + QDir::toNativeSeparators(target) + "): ";
    // The text of the reason depends on the system, so only its presence is checked: the message
    // has to be longer than the fixed part.
    QVERIFY2(m_errors.first().startsWith(said) && m_errors.first().size() > said.size(), qPrintable(m_errors.first()));
    QCOMPARE(holder.project()->fileName(), path("mine.svProject"));
    QVERIFY(holder.project()->isUnsaved());
    QVERIFY(holder.events.isEmpty());
}

void TestProjectHolder::autosaveAndRecovery()
{
    RecordingHolder holder;
    holder.createProject();
    holder.project()->sites().first()->createArea();
    // Autosaving writes a copy on the side: the project keeps its name and stays unsaved, unlike
    // after saveProject().
    holder.autosave(path("autosave.svProject"));
    QCOMPARE(holder.project()->fileName(), QStringLiteral("New Project"));
    QVERIFY(holder.project()->isUnsaved());
    // The directory does not exist, so this autosave cannot succeed, and it must fail without an
    // error notice.
    holder.autosave(path("blocker-missing/autosave.svProject"));
    QVERIFY(m_errors.isEmpty());

    holder.events.clear();
    holder.openAutosave(path("autosave.svProject"));
    // Nothing follows "installed " because the recovered project has an empty file name, not that
    // of the autosave copy.
    QCOMPARE(holder.events, (QStringList{"installed ", "projectChanged"}));
    // One area comes with a new project and one was added before the autosave, which makes 2.
    QCOMPARE(holder.project()->sites().first()->areas().size(), 2);
    // Recovered work counts as new and unsaved although it was just read from a file, since that
    // file is only the autosave copy.
    QVERIFY(holder.project()->isNew());
    QVERIFY(holder.project()->isUnsaved());
}

void TestProjectHolder::nothingToSaveWithoutProject()
{
    RecordingHolder holder;
    // Both calls must return quietly when project() is null, without creating the file they were
    // given.
    holder.saveProject(path("x.svProject"));
    holder.autosave(path("y.svProject"));
    QVERIFY(!QFile::exists(path("x.svProject")));
    QVERIFY(!QFile::exists(path("y.svProject")));
    QVERIFY(holder.events.isEmpty());
}

// The header of a PNG of 20000 x 20000 pixels: 1.6 GB once decoded.
static const QByteArray hugePng = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200004e2000004e2008020000006c12d16e0000008b4944415478daedc18100000000c3a0f953dfe004550100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000f00dd4d10001815ed64f0000000049454e44ae426082");

// A whole PNG file of a small picture.
static QByteArray smallPng()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take a format from, so it is named here.
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC-32 of PNG chunks (reflected, polynomial 0xEDB88320).
static quint32 crc32Of(const QByteArray &bytes)
{
    // The register starts with all bits set and is inverted at the end, as PNG requires.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast keeps a byte such as 0x89 from being sign-extended, which would disturb the
        // upper 24 bits.
        crc ^= uchar(byte);
        // 0u - (crc & 1u) is all ones if the lowest bit is 1 and 0 otherwise, so the polynomial is
        // applied only when a 1 is shifted out, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out a chunk as length, type, data and CRC, with both numbers in big-endian order. The
// length counts the data alone, while the CRC covers type and data. For the 13 bytes of an IHDR
// the length is 13 and the whole chunk takes 4 + 4 + 13 + 4 = 25 bytes.
static QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    const QByteArray covered = type + data;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(crc32Of(covered), crc.data());
    return chunk + crc;
}

// A PNG file of the given header and no pixel data: enough for its size and format.
static QByteArray pngHeader(quint32 width, quint32 height, char bitDepth, char colourType)
{
    // Width and height fill 8 bytes; depth, colour type and three zero bytes for compression,
    // filter and interlace bring the header to the 13 that IHDR needs. Depth 16 with colour type 6
    // means four channels of 2 bytes, so 10000 x 10000 pixels come to 800 MB.
    QByteArray header(8, Qt::Uninitialized);
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header += QByteArray(1, bitDepth) + QByteArray(1, colourType) + QByteArray(3, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray())
           + pngChunk("IEND", QByteArray());
}

void TestProjectHolder::hostileFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // 25000 levels are far beyond the limit of 256, and all tags are closed, so depth is the only
    // thing wrong with the XML.
    const QByteArray deep = QByteArray("<x>").repeated(25000) + QByteArray("</x>").repeated(25000);
    QTest::newRow("nesting") << "<project><sites>" + deep + "</sites></project>"
                             << "elements nested more than 256 deep";
    // The entity would expand to only 4 x 16 = 64 characters; the file is refused for having a
    // document type declaration at all.
    QTest::newRow("entities") << QByteArray("<!DOCTYPE project [<!ENTITY a \"aaaaaaaaaaaaaaaa\">]>"
                                            "<project id=\"&a;&a;&a;&a;\"/>")
                              << "a document type declaration at byte 0 is not accepted";
    // %1 takes a drawing path and %2 hex image data, so a row can test either source of a drawing.
    // The rows replace text in a copy, since the template is shared.
    const QByteArray area = "<project><sites><site><areas><area id=\"area1\" drawing=\"%1\">"
                            "<results/><image data=\"%2\"/></area></areas></site></sites></project>";
    // 20000 x 20000 pixels at 4 bytes each are 1,600,000,000 bytes, and the message counts a MB as
    // a million bytes.
    QTest::newRow("embedded drawing too large")
        << QByteArray(area).replace("%1", "").replace("%2", hugePng.toHex())
        << "drawing of 20000 x 20000 pixels takes 1600 MB decoded, more than 600 MB";
    // DIR is a placeholder that the test replaces, because QtTest calls this method before init()
    // has made the row's directory.
    QTest::newRow("drawing file too large")
        << QByteArray(area).replace("%1", "DIR/huge.png").replace("%2", "")
        << "drawing of 20000 x 20000 pixels takes 1600 MB decoded, more than 600 MB";
    // 100 million pixels, under any count of pixels a plan has, but 8 bytes each.
    QTest::newRow("deep drawing too large")
        << QByteArray(area).replace("%1", "").replace("%2", pngHeader(10000, 10000, 16, 6).toHex())
        << "drawing of 10000 x 10000 pixels takes 800 MB decoded, more than 600 MB";
    QTest::newRow("embedded drawing cut short")
        << QByteArray(area).replace("%1", "").replace("%2", smallPng().left(smallPng().size() / 2).toHex())
        << "drawing refused: its PNG data is cut short";
    QTest::newRow("drawing file cut short")
        << QByteArray(area).replace("%1", "DIR/cut.png").replace("%2", "")
        << "drawing refused: its PNG data is cut short";
    // Here %1 is a whole attribute of the area, so one template serves both scale and radius.
    const QByteArray lengths = "<project><sites><site><areas><area id=\"area1\" %1/></areas></site></sites></project>";
    // Infinity is above 0, so a comparison with 0 alone would let it pass.
    QTest::newRow("scale infinite") << QByteArray(lengths).replace("%1", "scale=\"inf\"")
                                    << "area scale \"inf\" is not a finite number above 0";
    QTest::newRow("radius not a number") << QByteArray(lengths).replace("%1", "radius=\"nan\"")
                                         << "area radius \"nan\" is not a finite number above 0";
    QTest::newRow("scale 0") << QByteArray(lengths).replace("%1", "scale=\"0\"")
                             << "area scale \"0\" is not a finite number above 0";
    const QByteArray result = "<project><sites><site><areas><area id=\"area1\"><results><result id=\"result1\">"
                              "%1</result></results></area></areas></site></sites></project>";
    // A NaN compares false with both limits, so a check for being below one or above the other
    // would miss it.
    QTest::newRow("location not a number")
        << QByteArray(result).replace("%1", "<locations><location x=\"nan\" y=\"2\"/></locations>")
        << "location x \"nan\" is not a number from -2000000 to 2000000";
    // The x value is valid here, so the message has to name y.
    QTest::newRow("location infinite")
        << QByteArray(result).replace("%1", "<locations><location x=\"1\" y=\"-inf\"/></locations>")
        << "location y \"-inf\" is not a number from -2000000 to 2000000";
    // A measurement reports both coordinates in one message, even though only x is wrong.
    QTest::newRow("measurement location not a number")
        << QByteArray(result).replace("%1", "<measurements><measurement value=\"1\" location_x=\"nan\" "
                                            "location_y=\"2\"/></measurements>")
        << "measurement location (nan, 2) is not a pair of numbers from -2000000 to 2000000";
    QTest::newRow("declared, cut short")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project><sites><site id=\"site1\">")
        << "Premature end of document";
    // The path exists but is a FIFO, so a check for existence alone would not stop it.
    QTest::newRow("drawing path names a FIFO")
        << QByteArray(area).replace("%1", "DIR/plan.fifo").replace("%2", "")
        << "drawing DIR/plan.fifo is not a regular file";
    QTest::newRow("cut short") << QByteArray("<project><sites><site id=\"site1\"><areas>")
                               << "Premature end of document";
}

// A hostile or broken file is refused with the file and the reason named; the open
// project stays as it was, and nothing hangs or runs out of memory.
void TestProjectHolder::hostileFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString dir = m_dir->path();
    // The helper files are written for every row, though only the rows with a DIR path refer to
    // them.
    QFile png(path("huge.png"));
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.write(hugePng);
    png.close();
    QFile cut(path("cut.png"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // The closing IEND chunk takes 12 bytes, so dropping 20 also cuts 8 bytes off the end of the
    // chunk before it.
    cut.write(smallPng().left(smallPng().size() - 20));
    cut.close();
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a loader
    // that simply opened it would hang the test.
    QCOMPARE(mkfifo(QFile::encodeName(path("plan.fifo")).constData(), 0600), 0);
    QFile file(path("hostile.svProject"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Puts the real directory in place of DIR; rows without the placeholder are written as they
    // are.
    file.write(bytes.replace("DIR", dir.toUtf8()));
    file.close();

    RecordingHolder holder;
    holder.createProject();
    Project *current = holder.project();
    // The second area marks the open project: no row's file describes more than one area, so the
    // count of 2 below can only come from this project.
    current->sites().first()->createArea();
    holder.events.clear();
    holder.openProject(path("hostile.svProject"));

    QCOMPARE(holder.project(), current);
    QVERIFY(holder.events.isEmpty());
    QCOMPARE(current->sites().first()->areas().size(), 2);
    // One refused file must give exactly one error, not a further one from each layer it passes
    // through.
    QCOMPARE(m_errors.size(), 1);
    const QString prefix =
        "Project was not opened (" + QDir::toNativeSeparators(path("hostile.svProject")) + "): ";
    QVERIFY2(m_errors.first().startsWith(prefix), qPrintable(m_errors.first()));
    // The reason may stand anywhere after the prefix, which leaves room for added detail. It needs
    // the same replacement of DIR as the file.
    QVERIFY2(m_errors.first().contains(QString(reason).replace("DIR", dir)), qPrintable(m_errors.first()));
}

void TestProjectHolder::projectFileThatIsAFifoIsRefused()
{
    QCOMPARE(mkfifo(QFile::encodeName(path("project.fifo")).constData(), 0600), 0);
    ProjectHolder holder;
    // Here the project file itself is the FIFO, so the refusal has to come before any blocking
    // read. The whole message is compared, since its reason does not depend on the system.
    holder.openProject(path("project.fifo"));
    QVERIFY(!holder.project());
    QCOMPARE(m_errors, QStringList{"Project was not opened (" + QDir::toNativeSeparators(path("project.fifo"))
                                   + "): not a regular file"});
}

// As the test class is declared in this .cpp file, its .moc has to be included below.
QTEST_MAIN(TestProjectHolder)
#include "tst_projectholder.moc"
