/*
 * Tests a Wi-Fi scan from the payload bytes up to the whole command. The first tests build page
 * payloads and hand them straight to the decoder. The later ones use ScanRun, where a ScanCommand
 * talks over a real socket to a scripted peer that takes its answers from a ScanAgent. The command
 * sends one scan request, waits for a delay, then asks for the list page by page; tests change the
 * agent's fields to shape the answers and then read the recorded requests and collected entries. A
 * command must be reset before it runs again.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "ambscanrequest.h"
#include "ambscanresultrequest.h"
#include "scancommand.h"
#include "support/interfaceanswers.h"
#include "support/scriptedpeer.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

// A scan page as the agent fills it: the entries from start to end, at most eight.
struct ScanAgent
{
    // Sent to the client as an unsigned word: -1 claims 2^32-1 entries, while the signed
    // comparison in answer() then puts none on a page.
    int total = 0;
    // Entries actually put on a page (the agent's own count word follows them).
    int perPage = AmbScanResultFuture::PageSize;
    // The command response to the scan request (0x8A).
    qint32 scanStatus = 0;
    // A custom answer for the page starting at `start`; a null array leaves the
    // page to the list, an empty one leaves the request unanswered.
    std::function<QByteArray(const AmbMessage &request, quint32 start)> pageOverride;

    // Derives every value from the index so that a test can tell which entry it got. Index 12
    // gives net12, a BSSID ending in 0c, rssi -52 and channel 2. The index fills one BSSID byte,
    // so it has to stay below 256 to be unique.
    static Answer::ScanEntry entry(int i)
    {
        Answer::ScanEntry e;
        e.ssid = "net" + QByteArray::number(i);
        e.bssid = QByteArray::fromHex("02000000aa00");
        e.bssid[5] = char(i);
        e.rssi = -40 - i;
        e.channel = quint32(1 + i % 11);
        return e;
    }

    // Treats whatever is not a scan request as a page request. The peer's script calls it for each
    // message, resends included, so equal requests get equal answers as long as the fields stay
    // the same.
    QList<QByteArray> answer(const AmbMessage &request) const
    {
        if (request.controlWord() == AmbControl::CTL_SCAN_REQ)
            return {Answer::commandResponse(request, scanStatus)};
        // QDataStream reads big-endian by default, which matches the three words at the head of
        // the request.
        QDataStream in(request.payload());
        quint32 index = 0, start = 0, end = 0;
        in >> index >> start >> end;
        if (pageOverride) {
            // Null and empty differ here: QByteArray() falls through to the list, while
            // QByteArray("") is empty but not null and yields no answer.
            const QByteArray custom = pageOverride(request, start);
            if (!custom.isNull())
                return custom.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{custom};
        }
        QList<Answer::ScanEntry> entries;
        // The end index is inclusive. With total 10 and perPage 3, start 0 gives entries 0, 1, 2
        // and start 8 gives 8 and 9.
        for (quint32 i = start; i <= end && int(i) < total && entries.size() < perPage; ++i)
            entries << entry(int(i));
        return {Answer::withPayload(request, AmbControl::CTL_SCAN_RESULTS_RESP,
                                    Answer::scanPagePayload(quint32(total), entries))};
    }
};

// A scan command talking to a scripted agent.
struct ScanRun
{
    ScriptedPeer peer;
    AmbProtocol protocol;
    ScanCommand scan;
    ScanAgent agent;

    // A negative delay keeps the command's own.
    explicit ScanRun(int delay = 50)
    {
        protocol.connectToHost(peer.address(), peer.port());
        // Reads agent anew for every message, so a test may change its fields after construction.
        // The lambda holds this, so a ScanRun must stay where it was created.
        peer.setScript([this](const AmbMessage &request, int) { return agent.answer(request); });
        scan.setProtocol(&protocol);
        // Index 2 is the first word of every request this run sends, and the payload checks look
        // for it.
        scan.setIndex(2);
        if (delay >= 0)
            scan.setResponseDelay(delay);
    }

    bool run(int timeoutMs = 5000)
    {
        // The spy must exist before execute(), as a command can finish inside that call. The count
        // is checked first because wait() reports only signals that arrive after it starts.
        QSignalSpy finished(&scan, &Command::finished);
        // Returns the command to its ready state, without which a second run on the same object
        // could not start.
        scan.reset();
        scan.execute();
        return finished.count() == 1 || finished.wait(timeoutMs);
    }

    // Start and end index of every page request, in order, without resends.
    QList<QPair<quint32, quint32>> pageRequests() const
    {
        QList<QPair<quint32, quint32>> requests;
        // A resend keeps its transaction number, so an equal number means the same request.
        // Comparing with the previous one is enough as pages are asked one after another. Starting
        // at 0 relies on real numbers beginning at 1.
        quint32 lastTransaction = 0;
        for (const ScriptedPeer::Received &r : peer.received()) {
            if (r.message.controlWord() != AmbControl::CTL_SCAN_RESULTS_REQ
                || r.message.transactionNum() == lastTransaction)
                continue;
            lastTransaction = r.message.transactionNum();
            QDataStream in(r.message.payload());
            quint32 index = 0, start = 0, end = 0;
            in >> index >> start >> end;
            requests << qMakePair(start, end);
        }
        return requests;
    }

    // Counts resends too, unlike pageRequests, so an exact count also shows that nothing was sent
    // twice.
    int count(quint32 controlWord) const
    {
        int n = 0;
        for (const ScriptedPeer::Received &r : peer.received())
            n += r.message.controlWord() == controlWord;
        return n;
    }
};

using Pages = QList<QPair<quint32, quint32>>;

// Leaves the header at its defaults, so the decoder tests depend on the payload alone.
static AmbMessage message(const QByteArray &payload)
{
    AmbMessage msg;
    msg.setPayload(payload);
    return msg;
}

static BssidEntry decodeOne(const Answer::ScanEntry &entry)
{
    const AmbScanResult result = AmbScanResultFuture::decodeScanResult(message(Answer::scanPagePayload(1, {entry})));
    // value(0) returns a default entry when nothing was decoded, so a failing decoder shows up as
    // a failed comparison and not as an out-of-range access.
    return result.bssidEntries().value(0);
}

static QStringList repeated(const QString &text, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << text;
    return list;
}

static QRegularExpression warning(const QString &source, const QString &text)
{
    // Both arguments go into one arg() call, so a percent sign in the source cannot be taken for a
    // placeholder. The text is escaped because it is meant literally, and the $ ties it to the end
    // of the message.
    return QRegularExpression(QStringLiteral("%1 WARNING: .*%2$").arg(source, QRegularExpression::escape(text)));
}

class TestAmbScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<AmbMessage>();
    }

    void requestPayloads()
    {
        AmbScanRequest scan;
        scan.setIndex(2);
        QCOMPARE(scan.controlWord(), quint32(AmbControl::CTL_SCAN_REQ));
        // One index word followed by 64 zero bytes.
        QCOMPARE(scan.toByteArray(), QByteArray::fromHex("00000002") + QByteArray(64, '\0'));

        AmbScanResultRequest page;
        QCOMPARE(page.controlWord(), quint32(AmbControl::CTL_SCAN_RESULTS_REQ));
        page.setIndex(2);
        page.setStartIndex(8);
        page.setEndIndex(15);
        // Three words, 12 bytes, and the same 64 zero bytes make 76. The end index 15 is
        // inclusive: 8 to 15 is one page of eight.
        QCOMPARE(page.toByteArray(), QByteArray::fromHex("00000002000000080000000f") + QByteArray(64, '\0'));
        QCOMPARE(page.toByteArray().size(), 76);
    }

    void pageDecodesEveryField()
    {
        Answer::ScanEntry e;
        e.ssid = "corporate";
        e.bssid = QByteArray::fromHex("00a0f81c2b3d");
        e.rssi = -61;
        e.channel = 36;
        e.privacy = 1;
        e.mode = 1;
        // The total of 23 describes the whole list and not this page, which holds two entries. The
        // decoder must keep both numbers apart.
        const AmbScanResult result =
            AmbScanResultFuture::decodeScanResult(message(Answer::scanPagePayload(23, {e, ScanAgent::entry(1)})));
        QCOMPARE(result.index(), 0u);
        QCOMPARE(result.totalEntries(), 23u);
        QCOMPARE(result.bssidEntries().size(), 2);
        const BssidEntry first = result.bssidEntries()[0];
        QCOMPARE(first.ssid(), QStringLiteral("corporate"));
        QCOMPARE(first.bssid(), QStringLiteral("00:a0:f8:1c:2b:3d"));
        QCOMPARE(first.supportedRates(), (QStringList{"1(b)", "2(b)", "5.5", "11"}));
        QCOMPARE(first.rssi(), qreal(-61));
        QCOMPARE(first.channel(), 36u);
        QCOMPARE(first.privacyEnabled(), true);
        // Mode and privacy are words of their own. The mode gives Independent here although the
        // capability bits, decoded separately below, describe an access point.
        QCOMPARE(first.bssMode(), BssidEntry::Independent);
        // There are 13 lines in a fixed order. The third is the polling text, which has no label
        // in front.
        QCOMPARE(first.capabilities(),
                 (QStringList{"ESS capabilities: Transmitter is an AP", "IBSS status: Transmitter belongs to a BSS",
                              "No PC at non-QoS AP", "Privacy: AP/STA can support WEP",
                              "Short Preamble: Short preamble not allowed", "PBCC: PBCC modulation not allowed",
                              "Channel Agility: Channel agility not in use",
                              "Spectrum Management: dot11SpectrumManagementRequired FALSE",
                              "Short Slot Time: Short slot time in use",
                              "Automatic Power Save Delivery: apsd not implemented",
                              "DSSS-OFDM: DSSS-OFDM modulation not allowed",
                              "Delayed Block Ack: delayed block ack not implemented",
                              "Immediate Block Ack: immediate block ack not implemented"}));
        // The second entry proves the entry stride: a wrong size would shift its name and address.
        QCOMPARE(result.bssidEntries()[1].ssid(), QStringLiteral("net1"));
        QCOMPARE(result.bssidEntries()[1].bssid(), QStringLiteral("02:00:00:00:aa:01"));
    }

    void rates_data()
    {
        QTest::addColumn<QByteArray>("codes");
        // A signed 64-bit column holds both -1, which leaves the count to the payload builder, and
        // the full range of the unsigned word.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("names");

        // The low seven bits count units of 500 kbit/s and the top bit marks a basic rate. 0x82 is
        // 2 units with the mark, so "1(b)"; 0x0b is 11 units, so "5.5".
        QTest::newRow("basic and plain") << QByteArray::fromHex("82840b16") << qint64(-1)
                                         << QStringList{"1(b)", "2(b)", "5.5", "11"};
        QTest::newRow("every known rate") << QByteArray::fromHex("02040b0c121618243048606c") << qint64(-1)
                                          << QStringList{"1", "2", "5.5", "6", "9", "11", "12", "18", "24", "36", "48", "54"};
        // An unknown code has no name, but the basic mark is still appended, so "(b)" remains.
        // Without the mark the name would be empty and is left out, as the next row shows.
        QTest::newRow("unknown basic rate") << QByteArray::fromHex("81") << qint64(-1) << QStringList{"(b)"};
        QTest::newRow("unknown plain rate") << QByteArray::fromHex("01") << qint64(-1) << QStringList{};
        QTest::newRow("count below the bytes") << QByteArray::fromHex("828496") << qint64(2)
                                               << QStringList{"1(b)", "2(b)"};
        // An entry has room for 16 rate codes. A larger count must stop there, or the decoder
        // would read the following fields as rates.
        QTest::newRow("count above sixteen") << QByteArray(16, '\x0c') << qint64(40) << repeated("6", 16);
        QTest::newRow("count of 2^32-1") << QByteArray(16, '\x6c') << qint64(0xFFFFFFFF) << repeated("54", 16);
    }

    void rates()
    {
        QFETCH(QByteArray, codes);
        QFETCH(qint64, count);
        Answer::ScanEntry e;
        e.rates = codes;
        e.rateCount = count;
        const BssidEntry entry = decodeOne(e);
        QTEST(entry.supportedRates(), "names");
        // The fields after the rates stay aligned.
        QCOMPARE(entry.bssid(), QStringLiteral("00:1a:2b:3c:4d:5e"));
        QCOMPARE(entry.channel(), 6u);
    }

    void pollingLine_data()
    {
        QTest::addColumn<quint16>("info");
        QTest::addColumn<QString>("line");

        // Bit 0 selects the AP or the STA table. Bits 2 and 3 give a number from 0 to 3, and bit 9
        // adds 128. For 0x0209 bit 0 is set, bits 2 and 3 give 2 and bit 9 adds 128, hence AP 130.
        QTest::newRow("AP 0") << quint16(0x0001) << "No PC at non-QoS AP";
        QTest::newRow("AP 1") << quint16(0x0005) << "PC at non-QoS AP for delivery and polling";
        QTest::newRow("AP 2") << quint16(0x0009) << "PC at non-QoS AP for delivery only (no polling)";
        QTest::newRow("AP 3") << quint16(0x000D) << "Reserved";
        QTest::newRow("AP 128") << quint16(0x0201) << "QoS AP (HC) does not use CFP for delivery of unicast data frames";
        QTest::newRow("AP 129") << quint16(0x0205) << "QoS AP (HC) uses CFP for delivery, and sends CF-Polls to non-QoS STAs";
        QTest::newRow("AP 130") << quint16(0x0209)
                                << "QoS AP (HC) uses CFP for delivery, but does not send CF-Polls to non-QoS STAs";
        QTest::newRow("STA 0") << quint16(0x0000) << "Reserved";
        QTest::newRow("STA 1") << quint16(0x0004)
                               << "STA is CF-Pollable, not requesting to be placed on the CF-Polling list";
        QTest::newRow("STA 2") << quint16(0x0008) << "Reserved";
        QTest::newRow("STA 3") << quint16(0x000C) << "STA is CF-Pollable, requesting never to be polled";
        // Bit 0 is clear and bit 9 is set, so this is the STA table at 128. Bit 1 is set as well
        // but plays no part in the polling number.
        QTest::newRow("STA 128") << quint16(0x0202) << "QoS STA requesting association in a QoS BSS";
    }

    void pollingLine()
    {
        QFETCH(quint16, info);
        Answer::ScanEntry e;
        e.capabilityInfo = info;
        const QStringList lines = decodeOne(e).capabilities();
        // Checked before indexing, and it also shows that no polling value drops or adds a line.
        QCOMPARE(lines.size(), 13);
        QTEST(lines[2], "line");
    }

    void everyCapabilityBitSet()
    {
        Answer::ScanEntry e;
        // The polling number is 3 + 128 = 131 in the AP table, which reads "Reserved". All other
        // lines show the wording for a set bit.
        e.capabilityInfo = 0xFFFF;
        QCOMPARE(decodeOne(e).capabilities(),
                 (QStringList{"ESS capabilities: Transmitter is an AP",
                              "IBSS status: Transmitter doesn't belong to a BSS", "Reserved",
                              "Privacy: AP/STA can support WEP", "Short Preamble: Short preamble allowed",
                              "PBCC: PBCC modulation allowed", "Channel Agility: Channel agility in use",
                              "Spectrum Management: dot11SpectrumManagementRequired TRUE",
                              "Short Slot Time: Short slot time in use",
                              "Automatic Power Save Delivery: apsd implemented",
                              "DSSS-OFDM: DSSS-OFDM modulation allowed",
                              "Delayed Block Ack: delayed block ack implemented",
                              "Immediate Block Ack: immediate block ack implemented"}));
    }

    void modeAndPrivacy_data()
    {
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<quint32>("privacy");
        // The enum is carried as int, so the column needs no meta-type declaration for it.
        QTest::addColumn<int>("bssMode");
        QTest::addColumn<bool>("privacyEnabled");

        QTest::newRow("infrastructure, private") << 0u << 1u << int(BssidEntry::Infrastructure) << true;
        QTest::newRow("independent, open") << 1u << 0u << int(BssidEntry::Independent) << false;
        // Privacy is on for the value 1 alone and not for any non-zero word. Modes other than 0
        // and 1 become Unknown.
        QTest::newRow("mode 5, privacy 2") << 5u << 2u << int(BssidEntry::Unknown) << false;
        QTest::newRow("mode 2 (any)") << 2u << 0xFFFFFFFFu << int(BssidEntry::Unknown) << false;
    }

    void modeAndPrivacy()
    {
        Answer::ScanEntry e;
        QFETCH(quint32, mode);
        QFETCH(quint32, privacy);
        e.mode = mode;
        e.privacy = privacy;
        const BssidEntry entry = decodeOne(e);
        QTEST(int(entry.bssMode()), "bssMode");
        QTEST(entry.privacyEnabled(), "privacyEnabled");
    }

    void entryCountIsBoundedByThePage_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<qint64>("countWord");
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<int>("expected");

        // The result is the smallest of the count word, eight, and the whole entries present. A
        // page has a 16-byte head and 148 bytes per entry, so eight entries need 1200 bytes and
        // fit into 1264.
        QTest::newRow("as sent") << 3 << qint64(-1) << 1264 << 3;
        QTest::newRow("count above eight") << 8 << qint64(12) << 1264 << 8;
        QTest::newRow("count of 2^32-1") << 8 << qint64(0xFFFFFFFF) << 1264 << 8;
        QTest::newRow("nine written, still eight") << 9 << qint64(9) << 16 + 9 * 148 << 8;
        // 412 bytes hold the head, two entries and 100 bytes of a third. The partial entry must be
        // dropped, not filled up.
        QTest::newRow("payload cut after two entries") << 5 << qint64(5) << 16 + 2 * 148 + 100 << 2;
        QTest::newRow("head only") << 0 << qint64(4) << 16 << 0;
        // Ten bytes do not even cover the 16-byte head, so the count word must not be trusted.
        QTest::newRow("head cut") << 0 << qint64(4) << 10 << 0;
        QTest::newRow("count below the entries") << 5 << qint64(1) << 1264 << 1;
    }

    void entryCountIsBoundedByThePage()
    {
        QFETCH(int, written);
        QFETCH(qint64, countWord);
        QFETCH(int, payloadSize);
        QList<Answer::ScanEntry> entries;
        for (int i = 0; i < written; ++i)
            entries << ScanAgent::entry(i);
        // The total of 40 is above every expected size, so it cannot be what limits the result.
        const QByteArray payload = Answer::scanPagePayload(40, entries, countWord).left(payloadSize);
        const BssidEntryValues decoded = AmbScanResultFuture::decodeScanResult(message(payload)).bssidEntries();
        QTEST(decoded.size(), "expected");
        for (int i = 0; i < decoded.size(); ++i)
            QCOMPARE(decoded[i].ssid(), QStringLiteral("net%1").arg(i));
    }

    void recordsCopyAndCompare()
    {
        const AmbScanResult page =
            AmbScanResultFuture::decodeScanResult(message(Answer::scanPagePayload(2, {ScanAgent::entry(0)})));
        const AmbScanResult copy(page);
        // The copy compares equal by value but takes over no parent.
        QCOMPARE(copy.parent(), nullptr);
        QVERIFY(copy == page);
        BssidEntryValues entries = copy.bssidEntries();
        // Edits a list taken from the copy. Entry 0 was built with rssi -40, so -20 must make it
        // differ from the page's own entry.
        entries[0].setRssi(-20);
        QVERIFY(entries[0] != page.bssidEntries()[0]);
    }

    // 19 entries: one scan request, the delay, then pages 0-7, 8-15, 16-23.
    void scanPagesThroughTheList()
    {
        // The delay is long enough to be measured against the clock.
        ScanRun r(300);
        r.agent.total = 19;
        QSignalSpy finished(&r.scan, &Command::finished);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(r.run());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(r.scan.state(), Command::Complete);
        QVERIFY(clock.elapsed() >= 300);

        QCOMPARE(r.count(AmbControl::CTL_SCAN_REQ), 1);
        QCOMPARE(r.peer.received()[0].message.payload(), QByteArray::fromHex("00000002") + QByteArray(64, '\0'));
        // The start moves on by eight until it reaches the total: after 16 comes 24, which is past
        // 19. The last page asks for all eight places although only three entries are left.
        QCOMPARE(r.pageRequests(), (Pages{{0, 7}, {8, 15}, {16, 23}}));
        for (const ScriptedPeer::Received &got : r.peer.received())
            QCOMPARE(got.message.payload().left(4), QByteArray::fromHex("00000002"));
        // The first page request waits for the delay after the scan request.
        QVERIFY(r.peer.received()[1].atMs - r.peer.received()[0].atMs >= 290);

        const BssidEntryValues entries = r.scan.bssidEntries();
        QCOMPARE(entries.size(), 19);
        // The addresses end in the index as two hex digits, so entry 18 ends in 12. This checks
        // the order across page borders.
        for (int i = 0; i < 19; ++i)
            QCOMPARE(entries[i].bssid(), QStringLiteral("02:00:00:00:aa:%1").arg(i, 2, 16, QLatin1Char('0')));

        // A second scan starts from the first page again with an empty list.
        r.agent.total = 3;
        QVERIFY(r.run());
        QCOMPARE(r.scan.bssidEntries().size(), 3);
        // The peer's record spans both runs, so the last request is the second scan's one page.
        // Three entries end the paging there.
        QCOMPARE(r.pageRequests().last(), qMakePair(0u, 7u));
    }

    void resultsAreFetchedSixSecondsAfterTheScanRequest()
    {
        // -1 leaves the command's built-in delay in place, so this test takes over six seconds and
        // needs a longer limit for run().
        ScanRun r(-1);
        r.agent.total = 2;
        QVERIFY(r.run(10000));
        QCOMPARE(r.scan.bssidEntries().size(), 2);
        const qint64 waited = r.peer.received()[1].atMs - r.peer.received()[0].atMs;
        // The lower bound allows 10 ms for timing jitter; the upper one catches a delay that is
        // counted twice or started late.
        QVERIFY2(waited >= 5990 && waited < 6500, qPrintable(QString::number(waited)));
    }

    void pagingEnds_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<Pages>("pages");
        QTest::addColumn<int>("entries");

        // The first page is asked even when nothing was found, as the total becomes known only
        // from its answer.
        QTest::newRow("nothing found") << 0 << 8 << Pages{{0, 7}} << 0;
        QTest::newRow("exactly one page") << 8 << 8 << Pages{{0, 7}} << 8;
        QTest::newRow("twenty") << 20 << 8 << Pages{{0, 7}, {8, 15}, {16, 23}} << 20;
        // The total promises 20, but a page without entries stops the paging; otherwise an agent
        // could keep the client asking for nothing.
        QTest::newRow("empty page ends the paging") << 20 << 0 << Pages{{0, 7}} << 0;
        // The agent sends 0, 1, 2 and then 8, 9. The next start would be 16, past the total of 10,
        // so five entries are kept and the skipped ones are not asked for again.
        QTest::newRow("short pages end when the start reaches the total") << 10 << 3 << Pages{{0, 7}, {8, 15}} << 5;
        // The total is -1 here and 2^32-1 on the wire. The empty first page ends the paging long
        // before that total could.
        QTest::newRow("total of 2^32-1 with empty pages") << -1 << 0 << Pages{{0, 7}} << 0;
    }

    void pagingEnds()
    {
        QFETCH(int, total);
        QFETCH(int, perPage);
        ScanRun r;
        r.agent.total = total;
        r.agent.perPage = perPage;
        QVERIFY(r.run());
        QCOMPARE(r.scan.state(), Command::Complete);
        QTEST(r.pageRequests(), "pages");
        QTEST(r.scan.bssidEntries().size(), "entries");
    }

    // An agent that claims ever more entries and sends one a page cannot make
    // the scan collect without end.
    void endlessListIsBounded()
    {
        // A thousand round trips: keep their socket traces out of the log.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        // The filter rules apply to the whole process. The guard restores them even when a failed
        // check returns early, so later tests keep their log.
        auto restoreTraces = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        ScanRun r(0);
        r.agent.pageOverride = [](const AmbMessage &request, quint32 start) {
            // One entry per page with the largest total, so neither the total nor an empty page
            // can end the scan. The modulo keeps the index within the one BSSID byte.
            return Answer::withPayload(request, AmbControl::CTL_SCAN_RESULTS_RESP,
                                       Answer::scanPagePayload(0xFFFFFFFF, {ScanAgent::entry(int(start / 8 % 200))}));
        };
        QVERIFY(r.run(60000));
        QCOMPARE(r.scan.state(), Command::Complete);
        // The cap on entries is what stops the scan. With one entry per page it takes as many
        // pages as entries, and the last start is eight times the number of pages before it.
        QCOMPARE(r.scan.bssidEntries().size(), ScanResponseCommand::MaxEntries);
        QCOMPARE(r.pageRequests().size(), ScanResponseCommand::MaxEntries);
        QCOMPARE(r.pageRequests().last().first, quint32(8 * (ScanResponseCommand::MaxEntries - 1)));
    }

    // Pages whose datagram ends after three entries while their count word
    // claims 2^32-1: the entries present are taken, nothing is made up.
    void truncatedOverCountPagesOverTheWire()
    {
        ScanRun r;
        r.agent.pageOverride = [](const AmbMessage &request, quint32 start) {
            QList<Answer::ScanEntry> entries;
            for (int i = 0; i < 8; ++i)
                entries << ScanAgent::entry(int(start) + i);
            const QByteArray datagram = Answer::withPayload(request, AmbControl::CTL_SCAN_RESULTS_RESP,
                                                            Answer::scanPagePayload(10, entries, 0xFFFFFFFF));
            // Leaves the message header, the page head, three whole entries and 20 bytes of a
            // fourth.
            return datagram.left(AmbMessage::HeaderSize + 16 + 3 * 148 + 20);
        };
        QVERIFY(r.run());
        QCOMPARE(r.pageRequests(), (Pages{{0, 7}, {8, 15}}));
        QStringList ssids;
        for (const BssidEntry &e : r.scan.bssidEntries())
            ssids << e.ssid();
        // The next start is counted in pages and not in entries received, so 3 to 7 are missing.
        // net10 is kept although the total is 10: the total decides about further pages and does
        // not trim a page.
        QCOMPARE(ssids, (QStringList{"net0", "net1", "net2", "net8", "net9", "net10"}));
    }

    void refusedFirstPageEndsTheScanWithTheDeviceError()
    {
        ScanRun r;
        r.agent.total = 5;
        // Answers the page request with a command response instead of a page, as a device does
        // that refuses it.
        r.agent.pageOverride = [](const AmbMessage &request, quint32) {
            return Answer::commandResponse(request, -821);
        };
        QSignalSpy updates(&r.scan, &Command::update);
        QVERIFY(r.run());
        // The scan still ends as Complete. The refusal is visible only in the update text and the
        // empty list, so callers must not take Complete for success.
        QCOMPARE(r.scan.state(), Command::Complete);
        QCOMPARE(r.scan.bssidEntries().size(), 0);
        QCOMPARE(r.pageRequests().size(), 1);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates[0][0].toString(), QStringLiteral("DEVICE ERROR: failed to complete the scan operation [error=-821]"));
    }

    void refusedScanRequestStillFetchesTheList()
    {
        ScanRun r;
        r.agent.total = 4;
        // Refuses the scan request itself while pages are still served. The error is reported once
        // and the delay and paging go on.
        r.agent.scanStatus = -822;
        QSignalSpy updates(&r.scan, &Command::update);
        QVERIFY(r.run());
        QCOMPARE(r.scan.state(), Command::Complete);
        QCOMPARE(r.scan.bssidEntries().size(), 4);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates[0][0].toString(), QStringLiteral("DEVICE ERROR: operation is not supported [error=-822]"));
    }

    void lostPageKeepsWhatWasCollected()
    {
        ScanRun r;
        // 400 ms in all with a resend every 100 ms, so the unanswered page fails soon.
        r.scan.setRequestTimeouts(400, 100);
        r.agent.total = 20;
        r.agent.pageOverride = [](const AmbMessage &, quint32 start) { return start >= 8 ? QByteArray("") : QByteArray(); };
        // The paging step is a child command of the scan, and its state is the only place where
        // the lost page shows.
        auto *response = r.scan.findChild<ScanResponseCommand *>();
        QVERIFY(response);
        QVERIFY(r.run());
        QCOMPARE(r.scan.state(), Command::Complete);
        // The step ends in Timeout but the scan in Complete, with the eight entries of the first
        // page kept.
        QCOMPARE(response->state(), Command::Timeout);
        QCOMPARE(r.scan.bssidEntries().size(), 8);
    }

    void withoutProtocolBothStepsFail()
    {
        ScanCommand scan;
        scan.setResponseDelay(10);
        QSignalSpy updates(&scan, &Command::update);
        QSignalSpy finished(&scan, &Command::finished);
        // The two texts differ by one word because each step has its own check: the scan request
        // first, the page fetch after the delay. Qt Test fails the test if an expected message
        // does not appear.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("PROTOCOLCOMMAND ERROR: .*protocol is not set$"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("PROTOCOLCOMMAND ERROR: .*protocol not set$"));
        scan.execute();
        QVERIFY(finished.wait(2000));
        QCOMPARE(scan.state(), Command::Complete);
        // The failed first step does not stop the second, so two updates arrive before the one
        // end.
        QCOMPARE(updates.count(), 2);
        QCOMPARE(updates[0][0].toString(), QStringLiteral("protocol is not set"));
        QCOMPARE(updates[1][0].toString(), QStringLiteral("protocol not set"));
    }

    void indexAndProtocolAreTakenOnlyWhileReady()
    {
        // The ten-second delay keeps the command running while the setters are tried.
        ScanRun r(10000);
        r.agent.total = 1;
        QSignalSpy finished(&r.scan, &Command::finished);
        r.scan.execute();
        QTRY_COMPARE(r.count(AmbControl::CTL_SCAN_REQ), 1);

        AmbProtocol other;
        QTest::ignoreMessage(QtWarningMsg, warning("SCANCOMMAND", "ScanCommand::setIndex not ready"));
        // The call warns and changes nothing, so the index stays at the 2 that ScanRun set.
        r.scan.setIndex(5);
        QTest::ignoreMessage(QtWarningMsg, warning("SCANCOMMAND", "ScanCommand::setProtocol not ready"));
        r.scan.setProtocol(&other);
        QCOMPARE(r.scan.index(), 2u);
        QCOMPARE(r.scan.protocol(), &r.protocol);
        r.scan.abort();

        // Aborting alone does not make the command ready again; after reset() both setters take
        // effect.
        r.scan.reset();
        r.scan.setIndex(5);
        QCOMPARE(r.scan.index(), 5u);
        r.scan.setProtocol(&other);
        QCOMPARE(r.scan.protocol(), &other);
    }

    void abortDuringTheDelayStopsTheTimer()
    {
        ScanRun r(300);
        r.agent.total = 3;
        QSignalSpy finished(&r.scan, &Command::finished);
        QSignalSpy updates(&r.scan, &Command::update);
        r.scan.execute();
        QTRY_COMPARE(r.count(AmbControl::CMD_RESPONSE_MSG) + r.count(AmbControl::CTL_SCAN_REQ), 1);
        // Without this pause the abort could hit the pending scan request instead of the delay.
        QTest::qWait(50); // the scan request has been answered; the delay runs
        r.scan.abort(QStringLiteral("stop"));
        QCOMPARE(r.scan.state(), Command::Abort);
        // The command finishes inside abort(), as no event loop runs before this check.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(updates.count(), 1);
        // Twice the delay of 300 ms, so a timer left running would have asked for a page by now.
        QTest::qWait(600);
        QCOMPARE(r.pageRequests().size(), 0);
        QCOMPARE(finished.count(), 1);

        // The next scan runs normally.
        QVERIFY(r.run());
        QCOMPARE(r.scan.state(), Command::Complete);
        QCOMPARE(r.scan.bssidEntries().size(), 3);
    }

    void abortWhileAPageIsPendingAbortsTheFetch()
    {
        ScanRun r(10);
        r.scan.setRequestTimeouts(400, 100);
        r.agent.total = 20;
        // The second page is never answered.
        r.agent.pageOverride = [](const AmbMessage &, quint32 start) { return start == 8 ? QByteArray("") : QByteArray(); };
        auto *response = r.scan.findChild<ScanResponseCommand *>();
        QSignalSpy finished(&r.scan, &Command::finished);
        QSignalSpy responseFinished(response, &Command::finished);
        r.scan.execute();
        // The second page is asked only after the first was taken in, so eight entries are already
        // collected when the abort comes.
        QTRY_COMPARE(r.pageRequests().size(), 2);
        r.scan.abort();
        QCOMPARE(r.scan.state(), Command::Abort);
        // The abort has to reach the child command as well, and each of the two finishes once.
        QCOMPARE(response->state(), Command::Abort);
        QCOMPARE(responseFinished.count(), 1);
        QCOMPARE(finished.count(), 1);
        // The pending page times out unseen; nothing more is asked or reported.
        QTest::qWait(700);
        QCOMPARE(r.pageRequests().size(), 2);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(response->state(), Command::Abort);
        // Aborting keeps the entries of the first page.
        QCOMPARE(r.scan.bssidEntries().size(), 8);
    }
};

// Provides a QCoreApplication for the sockets and timers. The class with Q_OBJECT is defined in
// this .cpp file, so the moc output named after the file has to be included below.
QTEST_GUILESS_MAIN(TestAmbScan)
#include "tst_ambscan.moc"
