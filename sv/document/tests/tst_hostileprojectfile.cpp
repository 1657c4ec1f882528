// Project files that hold what no editor of the program produces: refused with the
// cause named before anything sizes itself by them. Values at the editors' limits
// still open.
#include "area.h"
#include "base/notice.h"
#include "defaultdrawing.h"
#include "location.h"
#include "project.h"
#include "projecttextdevice.h"
#include "result.h"
#include "site.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

// Each table row holds the bytes of a file, which a test writes to disk and opens as a Project.
// Refused and accepted rows stand on both sides of the same limits, 256 attributes in a tag
// against 257 for example, so a limit that moves either way breaks a test. Drawings are tested in
// two ways: files loaded straight into an Area, and data embedded in a project.
class TestHostileProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
    void cycleBeyondTheDataIsNotClosed();
    void drawingsCutShortAreRefused_data();
    void drawingsCutShortAreRefused();
    void drawingsNotFromTheFileAreTold_data();
    void drawingsNotFromTheFileAreTold();
    void fuzzSeedsHoldTheirSideOfTheLimits_data();
    void fuzzSeedsHoldTheirSideOfTheLimits();

private:
    // Returns the path, or an empty string when the file could not be written in full.
    QString write(const QByteArray &bytes);

    // Lives as long as the test object, so a drawing written by a data function is still there
    // when its rows run.
    QTemporaryDir m_dir;
};

namespace {

QByteArray projectOf(const QByteArray &sites, const QByteArray &configs, const QByteArray &devices)
{
    // The parts go in unescaped, which lets a row break the markup on purpose; a value with a
    // quote or an ampersand would have to be escaped by its caller.
    return "<project><sites>" + sites + "</sites><configs>" + configs + "</configs><devices>" + devices
           + "</devices></project>";
}

// An assessment of one location and one measurement of the given cycle.
QByteArray assessment(const QByteArray &cycle, const QByteArray &name = "walk")
{
    return "<site><areas><area><results><result name=\"" + name
           + "\"><locations><location x=\"1\" y=\"1\"/></locations><measurements><measurement cycle=\"" + cycle
           + "\" metric=\"Signal Strength\" client=\"A\" value=\"-50\" units=\"RSSI\"/></measurements>"
             "</result></results></area></areas></site>";
}

QByteArray withSites(const QByteArray &sites)
{
    return projectOf(sites, QByteArray(), QByteArray());
}

// An area of the given radius of influence holding an assessment of one location
// at (x, y) and one measurement placed at (measuredX, measuredY).
QByteArray placed(const QByteArray &radius, const QByteArray &x, const QByteArray &y, const QByteArray &measuredX,
                  const QByteArray &measuredY)
{
    return withSites("<site><areas><area units=\"m\" scale=\"25\" radius=\"" + radius
                     + "\"><results><result name=\"walk\"><locations><location x=\"" + x + "\" y=\"" + y
                     + "\"/></locations><measurements><measurement cycle=\"1\" metric=\"Signal Strength\" "
                       "client=\"A\" value=\"-50\" units=\"RSSI\" location_x=\""
                     + measuredX + "\" location_y=\"" + measuredY
                     + "\"/></measurements></result></results></area></areas></site>");
}

QByteArray withConfig(const QByteArray &content, const QByteArray &attributes = QByteArray())
{
    return projectOf(QByteArray(), "<config " + attributes + ">" + content + "</config>", QByteArray());
}

QByteArray trafficSla(const QByteArray &attribute)
{
    // The packet size is already given here. A caller that tests its own must take this one out
    // first, since an attribute given twice is malformed XML and would be refused for that
    // instead.
    return withConfig("<trafficSlas><trafficSla hostType=\"Laptop\" dscp=\"0\" packetSize=\"1460\" " + attribute
                      + "/></trafficSlas>");
}

QByteArray signalSla(const QByteArray &attribute)
{
    return withConfig("<signalSla " + attribute + "/>");
}

QByteArray ecosystem(const QByteArray &attributes)
{
    return withConfig("<ecosystems><ecosystem name=\"Generic\"><detail hosttype=\"VoFi\" network=\"Open\" "
                      + attributes + "/></ecosystem></ecosystems>");
}

QByteArray device(const QByteArray &name, const QByteArray &address, const QByteArray &role = "Survey")
{
    return "<device name=\"" + name + "\" address=\"" + address + "\" service=\"18100\" role=\"" + role + "\"/>";
}

QByteArray withDevices(const QByteArray &devices)
{
    return projectOf(QByteArray(), QByteArray(), devices);
}

// `count` attributes named apart, in the quotes either kind of value takes.
QByteArray attributes(int count)
{
    QByteArray text;
    // Even numbers get empty double quotes, odd ones single quotes: a count of 2 gives a0=""
    // a1='x'. The names differ because repeated names alone would make the tag malformed.
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + (i % 2 ? "='x'" : "=\"\"");
    return text;
}

// `count` records of the role, named apart.
QByteArray devicesOf(int count, const QByteArray &role)
{
    QByteArray records;
    // The records share one address, so the accepted row with devices at the limits also shows
    // that addresses may repeat.
    for (int i = 0; i < count; ++i)
        records += device(role + QByteArray::number(i), "10.0.0.1", role);
    return records;
}

} // namespace

QString TestHostileProjectFile::write(const QByteArray &bytes)
{
    // One name for every row, so each file replaces the one before.
    const QString fileName = m_dir.filePath(QStringLiteral("case.svProject"));
    QFile file(fileName);
    // A write cut short counts as a failure too. The file is closed as the function returns, which
    // puts buffered bytes on disk before the caller opens it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return fileName;
}

void TestHostileProjectFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A part of the message is enough, as refused() looks for it inside the whole text.
    QTest::addColumn<QString>("cause");

    // A cycle number sized every row of an assessment's layers and reports.
    QTest::newRow("cycle 1000000") << withSites(assessment("1000000"))
                                   << "has a measurement of cycle 1000000, beyond its 1 locations and 1 measurements";
    // The largest 32-bit signed integer, which reads as a valid number but overflows as soon as
    // one is added.
    QTest::newRow("cycle 2147483647") << withSites(assessment("2147483647")) << "cycle 2147483647, beyond";

    // Markup that walked around the token limit.
    QTest::newRow("document type") << QByteArray("<!DOCTYPE project [<!-- a --><!-- b -->]><project/>")
                                   << "a document type declaration at byte 0 is not accepted";
    // Markup that starts with <! but does not go on as a full comment or CDATA opening is treated
    // as a declaration. Byte 9 is the first one after <project>.
    QTest::newRow("half a comment opening") << QByteArray("<project><!-x --></project>")
                                            << "a document type declaration at byte 9 is not accepted";
    QTest::newRow("half a CDATA opening") << QByteArray("<project><![CDAT x ]]></project>")
                                          << "a document type declaration at byte 9 is not accepted";
    // The length is given because the bytes contain NULs, at which a plain C string would end.
    // Each ASCII character takes two bytes here, so the first NUL is at byte 1.
    QTest::newRow("UTF-16LE without mark") << QByteArray("<\0p\0r\0o\0j\0e\0c\0t\0/\0>\0", 20)
                                           << "a NUL byte at byte 1";
    // The position counts from the start of the file: 9 bytes of <project> and 70000 spaces put
    // the NUL at 70009, however the file is split into blocks for reading.
    QTest::newRow("NUL in a later block") << QByteArray("<project>") + QByteArray(70000, ' ') + QByteArray(1, '\0')
                                                 + QByteArray("</project>")
                                          << "a NUL byte at byte 70009";
    // The reader checks each attribute of a tag against all before it: a file of many
    // took minutes to open.
    QTest::newRow("257 attributes") << withConfig(QByteArray(), attributes(maxTagAttributes + 1))
                                    << "a start tag with more than 256 attributes at byte 33 is not accepted";
    // Byte 33 is where <config starts: <project> takes 9 bytes, <sites></sites> 15 and <configs>
    // 9.
    QTest::newRow("100000 attributes") << withConfig(QByteArray(), attributes(100000))
                                       << "a start tag with more than 256 attributes at byte 33";

    // Texts far longer than the editors take.
    QTest::newRow("assessment name") << withSites(assessment("1", QByteArray(257, 'a')))
                                     << "assessment name of 257 characters is longer than 256";
    QTest::newRow("access point SSID")
        << withSites("<site><areas><area><results><result><aps><access_point bssid=\"00:11:22:33:44:55\" ssid=\""
                     + QByteArray(257, 's') + "\"/></aps></result></results></area></areas></site>")
        << "access point SSID of 257 characters is longer than 256";
    QTest::newRow("device name") << withDevices(device(QByteArray(65, 'd'), "10.0.0.1"))
                                 << "device name of 65 characters is longer than 64";
    QTest::newRow("configuration name") << withConfig(QByteArray(), "name=\"" + QByteArray(257, 'c') + "\"")
                                        << "configuration name of 257 characters is longer than 256";
    // This limit counts bytes, since a Wi-Fi network name holds at most 32 of them; the SSID of a
    // surveyed access point above has a wider limit, counted in characters.
    QTest::newRow("network SSID") << withConfig("<networks><network name=\"n\" ssid=\"" + QByteArray(33, 's')
                                                + "\"/></networks>")
                                  << "is longer than 32 bytes";
    QTest::newRow("drawing name") << withSites("<site><areas><area name=\"" + QByteArray(257, 'n')
                                               + "\"/></areas></site>")
                                  << "drawing name of 257 characters";

    // Numbers the editors refuse.
    const struct
    {
        // Texts such as "nan" and "inf" convert to a double without an error, and NaN compares
        // false with both ends of a range. A check that merely asks whether a value is below the
        // minimum or above the maximum would therefore let it through.
        const char *name;
        QByteArray bytes;
        const char *cause;
    } numbers[] = {
        {"minRate nan", trafficSla("minRate=\"nan\""), "traffic SLA minRate \"nan\" is not a number from 0.01 to 500"},
        {"targetRate inf", trafficSla("targetRate=\"inf\""), "traffic SLA targetRate \"inf\""},
        {"minMos -inf", trafficSla("minMos=\"-inf\""), "traffic SLA minMos \"-inf\" is not a number from 1 to 4.2"},
        {"minRfSignal NaN", signalSla("minRfSignal=\"NaN\""), "signal SLA minRfSignal \"NaN\""},
        {"targetRfSignal 1e999", signalSla("targetRfSignal=\"1e999\""), "signal SLA targetRfSignal \"1e999\""},
        {"power nan", ecosystem("power=\"nan\" targetClient=\"1\""),
         "ecosystem power \"nan\" is not a number from 0 to 14"},
        {"targetClient -5", ecosystem("power=\"14\" targetClient=\"-5\""),
         "ecosystem targetClient \"-5\" is not a number from 0 to 64"},
        {"dscp 999", withConfig("<trafficSlas><trafficSla dscp=\"999\" packetSize=\"1460\"/></trafficSlas>"),
         "traffic SLA dscp \"999\" is not a number from 0 to 63"},
        {"packetSize -1460", trafficSla("packetSize=\"-1460\"").replace("packetSize=\"1460\" ", ""),
         "traffic SLA packetSize \"-1460\" is not a number from 56 to 1472"},
        {"text for a number", trafficSla("minLoss=\"lots\""), "traffic SLA minLoss \"lots\""},
    };
    // The attribute and its text are part of the cause, so a row cannot pass because some other
    // value was refused.
    for (const auto &number : numbers)
        QTest::newRow(number.name) << number.bytes << QString::fromLatin1(number.cause);

    // A radius of influence beyond what the Site page sets sized every heat map by its
    // square; locations far off the drawing sized the Analysis page's view.
    QTest::newRow("radius 330.5") << placed("330.5", "1", "1", "1", "1")
                                  << "area radius \"330.5\" is more than 330, the largest the Site page sets";
    QTest::newRow("radius 10000") << placed("10000", "1", "1", "1", "1") << "area radius \"10000\" is more than 330";
    // One step past the limit; the accepted rows hold exactly 2000000 and -2000000.
    QTest::newRow("location x 2000001") << placed("3", "2000001", "1", "1", "1")
                                        << "location x \"2000001\" is not a number from -2000000 to 2000000";
    QTest::newRow("location y -1e20") << placed("3", "1", "-1e20", "1", "1")
                                      << "location y \"-1e20\" is not a number from -2000000 to 2000000";
    // The message shows the numbers as they were converted, 1e+308 and not the 1e308 of the file,
    // so the cause is spelled differently from the attributes.
    QTest::newRow("measured at 1e308, -1e308")
        << placed("3", "1", "1", "1e308", "-1e308")
        << "measurement location (1e+308, -1e+308) is not a pair of numbers from -2000000 to 2000000";
    // One coordinate out of range is enough to refuse the pair.
    QTest::newRow("measured at 3e9") << placed("3", "1", "1", "3e9", "1")
                                     << "measurement location (3e+09, 1) is not a pair of numbers";

    // Device records the Devices page would not have made.
    QTest::newRow("address ::::") << withDevices(device("a", "::::")) << "device \"a\" has the address \"::::\"";
    // Digits and dots alone would also fit the spelling of a host name, so a text that looks like
    // an IPv4 address has to be judged as one.
    QTest::newRow("address 999.999.999.999") << withDevices(device("a", "999.999.999.999"))
                                             << "has the address \"999.999.999.999\"";
    QTest::newRow("address of 70000 characters") << withDevices(device("a", QByteArray(70000, 'h')))
                                                 << "which is neither a host name nor an IPv4 address";
    // The port has an attribute of its own, service, and does not belong in the address.
    QTest::newRow("address with a port") << withDevices(device("a", "10.0.0.1:80")) << "\"10.0.0.1:80\"";
    // Limits apply per role, and the message uses the name shown to users: records of the role
    // Survey are reported as Mobile Clients.
    QTest::newRow("11 mobile clients") << withDevices(devicesOf(11, "Survey"))
                                       << "more than 10 Mobile Clients, the most a project holds";
    QTest::newRow("5 stationary servers") << withDevices(devicesOf(5, "Stationary"))
                                          << "more than 4 Stationary Servers";
    QTest::newRow("5 stationary clients") << withDevices(devicesOf(5, "Ecosystem")) << "more than 4 Stationary Clients";
}

void TestHostileProjectFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cause);
    const QString fileName = write(bytes);
    // With an empty name open() would fail as well, but for a reason that has nothing to do with
    // the row.
    QVERIFY(!fileName.isEmpty());
    Project project;
    QVERIFY(!project.open(fileName));
    QVERIFY2(project.errorString().contains(cause), qPrintable(project.errorString()));
}

void TestHostileProjectFile::accepted_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The highest cycle allowed is the number of locations plus the number of measurements, here 1
    // + 1 = 2.
    QTest::newRow("cycle of the last measurement") << withSites(assessment("2"));
    // One character more in any of the three names is refused above.
    QTest::newRow("names at the limits") << projectOf(assessment("1", QByteArray(256, 'a')),
                                                      "<config name=\"" + QByteArray(256, 'c') + "\"/>",
                                                      device(QByteArray(64, 'd'), "10.0.0.1"));
    // Both ends of the ranges belong to them. An empty minLoss is taken as well, whereas a text
    // such as "lots" is refused.
    QTest::newRow("numbers at the limits")
        << withConfig("<trafficSlas><trafficSla dscp=\"63\" packetSize=\"56\" minRate=\"0.01\" targetRate=\"500\" "
                      "minMos=\"1\" targetMos=\"4.2\" minLoss=\"\"/></trafficSlas>"
                      "<signalSla minRfSignal=\"-100\" targetRfSignal=\"0\"/>"
                      "<ecosystems><ecosystem name=\"Generic\"><detail power=\"0\" targetClient=\"64\"/>"
                      "</ecosystem></ecosystems>");
    // 100 m become 328.084 ft when Set Scale changes the unit.
    QTest::newRow("radius and locations at the limits") << placed("330", "2000000", "-2000000", "-2000000", "2000000");
    QTest::newRow("largest radius the Site page sets") << placed("328.084", "1", "1", "1", "1");
    // An empty address is allowed, and 63 characters is the longest a single part of a host name
    // may be.
    QTest::newRow("addresses the dialog takes")
        << withDevices(device("a", "") + device("b", "host.example") + device("c", QByteArray(63, 'h'))
                       + device("d", "192.168.1.2", "Stationary"));
    // 18 devices in one file: a role that is full takes no room from the others.
    QTest::newRow("devices at the limits") << withDevices(devicesOf(10, "Survey") + devicesOf(4, "Stationary")
                                                          + devicesOf(4, "Ecosystem"));
    QTest::newRow("256 attributes") << withConfig(QByteArray(), attributes(maxTagAttributes));
    // A <! inside a comment, an instruction or CDATA is plain text and no declaration. The last
    // comment runs up to its -->, so the -> in its middle must not end it.
    QTest::newRow("comments, CDATA and instructions") << QByteArray(
        "<?xml version=\"1.0\"?><!-- <!DOCTYPE --><project><?pi <!x ?><!---->"
        "<sites><![CDATA[ <!DOCTYPE x> ]]></sites><!--x-><--></project>");
}

void TestHostileProjectFile::accepted()
{
    QFETCH(QByteArray, bytes);
    const QString fileName = write(bytes);
    Project project;
    QVERIFY2(project.open(fileName), qPrintable(project.errorString()));
    // What opens must also be written in a form that opens again, so the file is saved over itself
    // and read once more.
    QVERIFY2(project.save(fileName), qPrintable(project.errorString()));
    Project reopened;
    QVERIFY2(reopened.open(fileName), qPrintable(reopened.errorString()));
}

// A script may close cycles too: one beyond the locations and measurements would
// size every layer and report of the assessment.
void TestHostileProjectFile::cycleBeyondTheDataIsNotClosed()
{
    Result result;
    result.addLocation(new Location(QPointF(1, 1), nullptr));
    result.measureEnd(2147483647);
    // The call is ignored without an error, and the number of cycles stays 0.
    QCOMPARE(result.cycleCount(), 0);
    // One location and no measurement allow exactly one cycle.
    result.measureEnd(1);
    QCOMPARE(result.cycleCount(), 1);
}

namespace {

QByteArray littleEndian(qint64 value, int bytes)
{
    QByteArray out;
    // Lowest byte first: 54 in four bytes gives 36 00 00 00 in hexadecimal. The shift keeps the
    // sign, so -100 gives 9C FF FF FF, as a top-down height needs.
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// A BMP of 32 bits a pixel whose header announces `width` x `height` pixels
// (negative: rows top-down), followed by `body` bytes of pixels.
QByteArray bmp(qint32 width, qint32 height, int body)
{
    // The fields add up to the 40 bytes the first one states. The zeros at the end include the
    // compression field, where 0 means plain pixels.
    const QByteArray info = littleEndian(40, 4) + littleEndian(width, 4) + littleEndian(height, 4)
                            + littleEndian(1, 2) + littleEndian(32, 2) + QByteArray(24, '\0');
    const QByteArray pixels(body, '\x7f');
    // 14 bytes of file header and 40 of info put the pixels at byte 54. The file size given is the
    // true one, so a shortage shows only when the announced width and height are worked out.
    return "BM" + littleEndian(54 + body, 4) + QByteArray(4, '\0') + littleEndian(54, 4) + info + pixels;
}

// A BMP of 8 (RLE8) or 4 (RLE4) bits a pixel, `width` x `height`, with a palette of all
// its colours and `pixels` as its run-length encoded data.
QByteArray rleBmp(int bits, qint32 width, qint32 height, const QByteArray &pixels)
{
    const int compression = bits == 8 ? 1 : 2;
    const QByteArray info = littleEndian(40, 4) + littleEndian(width, 4) + littleEndian(height, 4)
                            + littleEndian(1, 2) + littleEndian(bits, 2) + littleEndian(compression, 4)
                            + littleEndian(pixels.size(), 4) + QByteArray(16, '\0');
    QByteArray palette;
    // Four bytes a colour: 256 colours take 1024, so the pixels start at 14 + 40 + 1024 = 1078;
    // with 16 colours they start at 118. The second and third fields of the file header must agree
    // with this or the decoder reads from the wrong place.
    for (int colour = 0; colour < (1 << bits); ++colour)
        palette += QByteArray(3, char(colour)) + '\0';
    const int at = 14 + 40 + palette.size();
    return "BM" + littleEndian(at + pixels.size(), 4) + QByteArray(4, '\0') + littleEndian(at, 4) + info + palette
           + pixels;
}

// A GIF of `width` x `height` pixels in two colours whose one block of image data
// holds `data` bytes; `whole` ends the data and the file as a GIF ends.
QByteArray gif(int width, int height, const QByteArray &data, bool whole)
{
    // The last byte before the data is its announced length. A GIF that is not whole promises 255
    // bytes and then stops after the few in data, so a reader runs out in the middle of the block.
    QByteArray bytes = "GIF89a" + littleEndian(width, 2) + littleEndian(height, 2) + QByteArray("\x80\0\0", 3)
                       + QByteArray("\0\0\0\xff\xff\xff", 6) + "\x2c" + QByteArray(4, '\0') + littleEndian(width, 2)
                       + littleEndian(height, 2) + QByteArray("\0\x02", 2) + char(whole ? data.size() : 255) + data;
    if (whole)
        bytes += QByteArray("\0\x3b", 2);
    return bytes;
}

} // namespace

void TestHostileProjectFile::drawingsCutShortAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // An empty cause also reverses what the test expects of loadDrawing().
    QTest::addColumn<QString>("cause"); // empty: the drawing loads

    // 12000 * 12000 pixels of 4 bytes are 576000000, and the 54 bytes of headers complete the
    // number in the message.
    QTest::newRow("BMP of 12000 x 12000 with 100 bytes")
        << bmp(12000, 12000, 100) << "its BMP data is cut short (12000 x 12000 pixels need 576000054 bytes";
    // The negative height marks the row order only: the size is worked out, and reported, with 100
    // rows.
    QTest::newRow("top-down BMP cut short") << bmp(100, -100, 100) << "its BMP data is cut short (100 x 100";
    // 2 * 2 pixels of 4 bytes are exactly the 16 given.
    QTest::newRow("whole BMP") << bmp(2, -2, 16) << QString();
    // 50 runs of 255 pixels, far from filling the first of 12000 rows: 1178 bytes in all.
    QByteArray runs;
    // Two bytes a run, a count and a colour. The 100 bytes follow the 1078 of headers and palette,
    // which makes the 1178 in the row's name.
    for (int i = 0; i < 50; ++i)
        runs += QByteArray("\xff\x01", 2);
    QTest::newRow("RLE8 BMP of 12000 x 12000 in 1178 bytes")
        << rleBmp(8, 12000, 12000, runs)
        << "its BMP data is cut short (its run-length encoded pixels end before 12000 x 12000 pixels are filled)";
    QTest::newRow("RLE4 BMP cut short") << rleBmp(4, 4000, 4000, runs) << "its BMP data is cut short";
    // The data announces 8 pixels written out one by one, then holds two.
    QTest::newRow("RLE8 BMP ending in the middle of pixels as they are")
        << rleBmp(8, 8, 2, QByteArray("\0\x08\x01\x01", 4)) << "its BMP data is cut short";
    // A delta takes two more bytes, a step right and a step down; the second is not there.
    QTest::newRow("RLE8 BMP ending in a delta") << rleBmp(8, 8, 2, QByteArray("\0\x02\x01", 3))
                                               << "its BMP data is cut short";
    // Runs, pixels as they are (padded), a delta, line ends: whole.
    QTest::newRow("whole RLE8 BMP, rows ended")
        << rleBmp(8, 8, 3, QByteArray("\x08\x01\0\0\0\x03\x01\0\x01\0\0\x02\x00\x01\0\0", 16)) << QString();
    // Four pixels, then the mark that ends the bitmap. Most of the 100 rows are never filled, but
    // the data says itself that it is finished, so it is whole.
    QTest::newRow("whole RLE8 BMP, end of bitmap") << rleBmp(8, 8, 100, QByteArray("\x04\x01\0\x01", 4))
                                                   << QString();
    // With 4 bits a pixel, the four pixels written out one by one take two bytes, an even number,
    // so no padding follows them.
    QTest::newRow("whole RLE4 BMP") << rleBmp(4, 4, 2, QByteArray("\x04\x11\0\0\0\x04\x01\x10\0\0", 10))
                                    << QString();
    QTest::newRow("GIF cut short") << gif(1000, 1000, QByteArray(10, 'x'), false) << "its GIF data is cut short";
    QTest::newRow("whole GIF") << gif(1, 1, QByteArray("\x44\x01", 2), true) << QString();
}

void TestHostileProjectFile::drawingsCutShortAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cause);
    const QString fileName = write(bytes);
    Area area;
    QString refusal;
    // Loading must succeed exactly when the row names no cause.
    QCOMPARE(area.loadDrawing(fileName, &refusal), cause.isEmpty());
    QVERIFY2(refusal.contains(cause), qPrintable(refusal));
    if (cause.isEmpty())
        QVERIFY(!area.drawing().isNull());
    else
        QCOMPARE(area.drawingName(), QStringLiteral("Default Grid"));
}

namespace {

QByteArray imageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded into bytes through the buffer; with no encoder for the format, nothing
    // is written and the array stays empty.
    image.save(&buffer, format);
    return bytes;
}

QByteArray withArea(const QByteArray &attributes, const QByteArray &image)
{
    // The warnings quote the area's name, so "ward" here and in the expected texts must stay
    // alike.
    return withSites("<site><areas><area name=\"ward\" " + attributes + "><results/>" + image
                     + "</area></areas></site>");
}

QImage blueDrawing()
{
    // Unlike the default grid in both size and colour, so a comparison tells which of the two an
    // area shows.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

} // namespace

// A drawing the project file does not hold as PNG opens, with a warning: embedded data
// that is no PNG leaves the default grid, a drawing path names the outside file read
// instead (which the next save embeds).
void TestHostileProjectFile::drawingsNotFromTheFileAreTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("fromPath"); // else the default grid

    const QString path = m_dir.filePath(QStringLiteral("private.png"));
    // A real file beside the project, which the rows with a drawing path make the area point to.
    QVERIFY(blueDrawing().save(path, "PNG"));
    const QByteArray jpeg = imageBytes(blueDrawing(), "JPEG").toHex();
    // Writing JPEG depends on an image plugin. Without it the rows would carry empty data and test
    // something else, so the function stops here.
    QVERIFY(!jpeg.isEmpty());
    // Complete data that an image reader could decode: it is turned down for its format, not for
    // damage.
    const QByteArray rleData = rleBmp(8, 4, 1, QByteArray("\x04\x01\0\x01", 4)).toHex();
    const QByteArray drawing = "drawing=\"" + path.toUtf8() + "\"";
    // The two endings tell what the area shows in place of the embedded drawing: the grid, or the
    // picture found at the path.
    const QString grid = QStringLiteral("; the area shows the default grid.");
    const QString readFromPath =
        "; it was read from the file " + path + ", outside the project, which saving the project embeds.";

    QTest::newRow("JPEG data") << withArea("", "<image data=\"" + jpeg + "\"/>")
                               << "The drawing of area \"ward\" in the project file could not be read "
                                  "(its data is JPEG, not PNG)"
                                      + grid
                               << false;
    QTest::newRow("RLE BMP data") << withArea("", "<image data=\"" + rleData + "\"/>")
                                  << "The drawing of area \"ward\" in the project file could not be read "
                                     "(its data is BMP, not PNG)"
                                         + grid
                                  << false;
    QTest::newRow("data zz") << withArea("", "<image data=\"zz\"/>")
                             << "The drawing of area \"ward\" in the project file could not be read "
                                "(its data is not pairs of hexadecimal digits)"
                                    + grid
                             << false;
    // Here the outside file stands in for data that is absent; in the next row it stands in for
    // data that is there but cannot be used.
    QTest::newRow("a drawing path and no data")
        << withArea(drawing, "") << "The project file holds no drawing of area \"ward\"" + readFromPath << true;
    QTest::newRow("a drawing path and JPEG data")
        << withArea(drawing, "<image data=\"" + jpeg + "\"/>")
        << "The drawing of area \"ward\" in the project file could not be read (its data is JPEG, not PNG)"
               + readFromPath
        << true;
}

void TestHostileProjectFile::drawingsNotFromTheFileAreTold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    QFETCH(bool, fromPath);
    Notifications notifications;
    NoticeRouter router(&notifications);
    // Installed before open(), since the warnings are raised while the project is being read and
    // would otherwise not reach the list below.
    router.install();
    QList<Notice> notices;
    connect(&notifications, &Notifications::notify, this, [&](const Notice &notice) { notices << notice; });

    const QString fileName = write(bytes);
    Project project;
    QVERIFY2(project.open(fileName), qPrintable(project.errorString()));
    QVERIFY(!notices.isEmpty());
    // The warning about the drawing has to come first; further notices are not looked at.
    QCOMPARE(notices.first().message(), warning);
    QCOMPARE(notices.first().types(), Notice::Types(Notice::Warning));
    const Area *area = project.sites().first()->areas().first();
    // Images of different formats never compare equal, and a drawing's format depends on how it
    // was loaded, so both sides are brought to one format.
    QCOMPARE(area->drawing().convertToFormat(QImage::Format_RGB32), fromPath ? blueDrawing() : defaultDrawing());

    // Saved, the project holds the drawing (the default grid too), and opens without a word.
    QVERIFY2(project.save(fileName), qPrintable(project.errorString()));
    // Drops what the first open raised, so whatever is in the list later comes from reopening.
    notices.clear();
    Project reopened;
    QVERIFY2(reopened.open(fileName), qPrintable(reopened.errorString()));
    QVERIFY(notices.isEmpty());
    // PNG loses nothing, so the pixels must match exactly. The area compared with belongs to the
    // first project, which is still alive here.
    QCOMPARE(reopened.sites().first()->areas().first()->drawing().convertToFormat(QImage::Format_RGB32),
             area->drawing().convertToFormat(QImage::Format_RGB32));
}

// The files of tests/data start the project file's fuzz corpus: those named "over-"
// lie one step beyond a limit and are refused, the others open and save back.
void TestHostileProjectFile::fuzzSeedsHoldTheirSideOfTheLimits_data()
{
    QTest::addColumn<QString>("fileName");
    // The build supplies the directory as a string literal, which the compiler joins with the rest
    // of the path.
    const QDir seeds(QStringLiteral(SV_TEST_DATA_DIR "/tests/data"));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    // A wrong or empty folder would leave few or no rows and prove nothing, so it fails here.
    QVERIFY(names.size() > 10);
    // The pointer from qPrintable() is valid just for this statement, which is enough because
    // newRow() copies the tag.
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << seeds.filePath(name);
}

void TestHostileProjectFile::fuzzSeedsHoldTheirSideOfTheLimits()
{
    QFETCH(QString, fileName);
    Project project;
    // The file name decides what is expected, so renaming a seed changes its test.
    if (QFileInfo(fileName).fileName().startsWith(QLatin1String("over-"))) {
        QVERIFY(!project.open(fileName));
        QVERIFY(!project.errorString().isEmpty());
        return;
    }
    QVERIFY2(project.open(fileName), qPrintable(project.errorString()));
    // Saved to the temporary folder, so the seeds themselves stay as they are.
    const QString copy = m_dir.filePath(QStringLiteral("copy.svProject"));
    QVERIFY2(project.save(copy), qPrintable(project.errorString()));
    Project reopened;
    QVERIFY2(reopened.open(copy), qPrintable(reopened.errorString()));
}

QTEST_MAIN(TestHostileProjectFile)
#include "tst_hostileprojectfile.moc"
