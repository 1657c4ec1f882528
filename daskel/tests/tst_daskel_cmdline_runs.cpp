// The command-line source, sink and loopback runs: they end with their "Finished" lines and
// exit code 0, and write the text result report.
#include "flow_harness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace harness;
using namespace flows;

namespace {
// The tests run one after another, so several of them share SINK, SOURCE and the TCP ports. The
// two agents inside one test always need different ones.
constexpr quint16 SINK = 19780, SOURCE = 19781, TCP_SINK = 19782, TCP_SOURCE = 19783;
constexpr quint16 TIMED_SINK = 19784, TIMED_SOURCE = 19785, LOOP = 19786, LOOP_PEER = 19787, LOOP_SOURCE = 19788;
// Two head lines, 41 flow blocks of 25 lines, then groups of 5, 8 and 6 lines: 1046 in total. The
// tests index the report by these numbers, so an added line means changing the sum and the indexes
// together.
constexpr int REPORT_LINES = 2 + 41 * 25 + 5 + 8 + 6;
const QString FINISHED_SOURCING = "amb_proc_src: Finished sourcing traffic - exiting";
const QString FINISHED_SINKING = "amb_proc_sink: Finished sinking traffic - exiting";

// The values of a report's lines "Name = value", in order, per flow block where they repeat.
QStringList reportLines(const QString &path)
{
    // An empty list stands for a file that can't be opened and for one whose last line lacks its
    // line feed, so a half-written report fails the size check. The final line feed is removed
    // before the split, which would otherwise add an empty last entry.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLatin1(f.readAll());
    if (!text.endsWith('\n'))
        return {};
    text.chop(1);
    return text.split('\n');
}

// The value of the named line in flow block 0 of a report.
quint64 flow0(const QStringList &lines, const QString &name)
{
    // Only the 25 lines after the two head lines are searched, since the same names return in
    // later blocks. The first line that starts with the name counts, so the name has to be long
    // enough to tell it from its neighbours.
    for (int i = 2; i < 2 + 25 && i < lines.size(); ++i)
        if (lines[i].startsWith(name))
            return lines[i].section('=', 1).trimmed().toULongLong();
    // The largest 64-bit value, not 0, marks a missing line: many checks expect 0 and would
    // otherwise pass without the line being there.
    return quint64(-1);
}

int waitForExit(Agent &agent, int timeoutMs)
{
    // A timeout and a crash both give -1, so a comparison with 0 accepts only a normal exit in
    // time.
    if (!agent.process().waitForFinished(timeoutMs))
        return -1;
    agent.standardError();
    return agent.process().exitStatus() == QProcess::NormalExit ? agent.process().exitCode() : -1;
}
} // namespace

class TestDaskelCmdlineRuns : public QObject
{
    Q_OBJECT

private slots:
    void sourceAndSinkRuns_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<quint16>("sinkPort");
        QTest::addColumn<quint16>("sourcePort");
        QTest::newRow("UDP") << "UDP" << SINK << SOURCE;
        QTest::newRow("TCP") << "TCP" << TCP_SINK << TCP_SOURCE;
    }

    void sourceAndSinkRuns()
    {
        QFETCH(QString, layer);
        QFETCH(quint16, sinkPort);
        QFETCH(quint16, sourcePort);
        // 56 bytes of header and trailer are added to the payload: 101 + 56 = 157. The odd payload
        // also puts the checksum word at an odd offset.
        const int frames = 200, payload = 101; // packets of 157 bytes
        Agent sink, source;
        // The sink has to be up before the source sends. Its -l counts bytes, 200 * 157 = 31400,
        // while the source's -l counts packets, so the sink reaches its limit only if no packet is
        // lost.
        QVERIFY2(sink.start({"-b", layer, "-a", QString::number(sinkPort), "-m", "sink", "-l",
                             QString::number(frames * (payload + 56)), "-w", "sink.txt", "-p"}),
                 qPrintable(sink.standardError()));
        QCOMPARE(source.run({"-b", layer, "-a", QString::number(sourcePort), "-m", "source", "-t",
                             "127.0.0.1:" + QString::number(sinkPort), "-r", "500", "-s", QString::number(payload),
                             "-l", QString::number(frames), "-f", "0x0a0b0c0d", "-w", "source.txt"}),
                 0);
        QVERIFY2(source.standardError().contains(FINISHED_SOURCING), qPrintable(source.standardError()));
        // The source has already ended here, so the sink gets five more seconds to take in the
        // last packets and write its report.
        QCOMPARE(waitForExit(sink, 5000), 0);
        QVERIFY2(sink.standardError().contains(FINISHED_SINKING), qPrintable(sink.standardError()));

        // Both agents write to relative file names, and the reports are looked up in each agent's
        // own working directory.
        const QStringList tx = reportLines(source.workDir() + "/source.txt");
        QCOMPARE(tx.size(), REPORT_LINES);
        QCOMPARE(tx[0], QString("Version =  3 Capabilities = 101f Status = 00"));
        QCOMPARE(tx[1], QString("Implementation Capabilities = 0000001d"));
        QCOMPARE(tx[2], QString("Flow               =        0"));
        QCOMPARE(flow0(tx, "TX Data Packets"), quint64(frames));
        QCOMPARE(flow0(tx, "TX Data Bytes"), quint64(frames * (payload + 56)));
        QVERIFY(flow0(tx, "TX Flow Stop Tstamp") >= flow0(tx, "TX End Tstamp"));
        // 200 packets at 500 a second take about 0.4 s, less a delay of the first packet on a busy
        // machine; a source that ignored its rate would take a few milliseconds.
        const quint64 span = flow0(tx, "TX End Tstamp") - flow0(tx, "TX Start Tstamp");
        // The timestamps are in microseconds. 199 gaps of 2000 µs make 398000, and half of that is
        // demanded. On failure the sink's span is printed too, which helps to tell a late sender
        // from a late receiver.
        QVERIFY2(span >= 200000,
                 qPrintable(QString("%1 µs; sink %2 µs")
                                .arg(span)
                                .arg(flow0(reportLines(sink.workDir() + "/sink.txt"), "RX End Tstamp") -
                                     flow0(reportLines(sink.workDir() + "/sink.txt"), "RX Start Tstamp"))));

        const QStringList rx = reportLines(sink.workDir() + "/sink.txt");
        QCOMPARE(rx.size(), REPORT_LINES);
        QCOMPARE(flow0(rx, "RX Data Packets"), quint64(frames));
        QCOMPARE(flow0(rx, "RX Data Bytes"), quint64(frames * (payload + 56)));
        // No packet may be lost or out of order, and a sink sends no data packets of its own, so
        // these counters must be present and zero.
        for (const char *name : {"RX 1 Pkt Loss Num", "RX 2 Pkt Loss Num", "RX 3 Pkt Loss Num", "RX 4 Pkt Loss Num",
                                 "RX 5 Pkt Loss Num", "RX OOSEQ Pkt Num", "TX Data Packets"})
            QCOMPARE(flow0(rx, name), quint64(0));
        // Index 1027 is the first line after the 41 blocks. Together with the checks on the first
        // and last of the final six lines it shows that the groups start where REPORT_LINES
        // assumes.
        QCOMPARE(rx[2 + 41 * 25], QString("RX Control Packets =                0"));
        QVERIFY(rx[REPORT_LINES - 6].startsWith("Min IPG (local)    = "));
        QVERIFY(rx[REPORT_LINES - 1].startsWith("Avg IPG (Sig TS)   = "));
        // -p writes the same report to the log.
        QVERIFY(sink.standardError().contains(rx[3] + '\n'));
    }

    // Above a million packets a second the interval is 0: the source sends what is due in
    // batches, every packet with its own sequence number, as fast as it can.
    void unlimitedSourceSendsEveryFrame()
    {
        // 64 payload bytes and 56 of header and trailer make 120 per packet, so the sink ends at
        // 60000 bytes. One lost packet would keep it running until the wait below fails.
        const int frames = 500;
        Agent sink, source;
        QVERIFY(sink.start(
            {"-a", QString::number(SINK), "-m", "sink", "-l", QString::number(frames * 120), "-w", "sink.txt"}));
        QCOMPARE(source.run({"-a", QString::number(SOURCE), "-m", "source", "-t", "127.0.0.1:" + QString::number(SINK),
                             "-r", "30000000", "-s", "64", "-l", QString::number(frames), "-w", "source.txt"}),
                 0);
        QCOMPARE(waitForExit(sink, 5000), 0);
        const QStringList rx = reportLines(sink.workDir() + "/sink.txt");
        // Sent and received counts have to agree, and the loss counters below would show sequence
        // numbers that were skipped within a batch.
        QCOMPARE(flow0(reportLines(source.workDir() + "/source.txt"), "TX Data Packets"), quint64(frames));
        QCOMPARE(flow0(rx, "RX Data Packets"), quint64(frames));
        for (const char *name :
             {"RX 1 Pkt Loss Num", "RX 2 Pkt Loss Num", "RX 3 Pkt Loss Num", "RX 4 Pkt Loss Num", "RX 5 Pkt Loss Num"})
            QCOMPARE(flow0(rx, name), quint64(0));
    }

    void tcpSourceRunEndsWhenItsConnectionCloses()
    {
        Agent sink, source;
        // The sink's limit of 1000 bytes is reached with the seventh packet of 157 bytes: six make
        // 942, seven 1099. The source is asked for 2000 packets, so the connection closes in the
        // middle of its run.
        QVERIFY(sink.start({"-b", "TCP", "-a", QString::number(TCP_SINK), "-m", "sink", "-l", "1000"}));
        QCOMPARE(source.run({"-b", "TCP", "-a", QString::number(TCP_SOURCE), "-m", "source", "-t",
                             "127.0.0.1:" + QString::number(TCP_SINK), "-r", "500", "-s", "101", "-l", "2000", "-w",
                             "source.txt"}),
                 0);
        QCOMPARE(waitForExit(sink, 3000), 0);
        QVERIFY2(source.standardError().contains("ERROR: the connection of the source run has closed"),
                 qPrintable(source.standardError()));
        const quint64 sent = flow0(reportLines(source.workDir() + "/source.txt"), "TX Data Packets");
        // The run is long (4 s) so that a slow machine still sees the sink close first.
        QVERIFY2(sent >= 7 && sent < 2000, qPrintable(QString::number(sent)));
    }

    void sinkTimeLimitCountsFromTheFirstPacket()
    {
        Agent sink, source;
        // The limit is one second, and the agent is left without traffic for longer than that. It
        // must still be running afterwards, which shows that the second has not begun.
        QVERIFY(sink.start({"-a", QString::number(TIMED_SINK), "-m", "sink", "-d", "1", "-w", "sink.txt"}));
        QTest::qWait(1500);
        QCOMPARE(sink.process().state(), QProcess::Running);
        QElapsedTimer t;
        t.start();
        // 2500 packets at 1000 a second take about 2.5 s, so the sink ends while the source is
        // still sending. The source must nevertheless finish with exit code 0.
        QCOMPARE(source.run({"-a", QString::number(TIMED_SOURCE), "-m", "source", "-t",
                             "127.0.0.1:" + QString::number(TIMED_SINK), "-r", "1000", "-s", "64", "-l", "2500"}),
                 0);
        QCOMPARE(waitForExit(sink, 3000), 0);
        QVERIFY2(sink.standardError().contains(FINISHED_SINKING), qPrintable(sink.standardError()));
        const quint64 received = flow0(reportLines(sink.workDir() + "/sink.txt"), "RX Data Packets");
        // About 1000 packets fit into the sink's second. The lower bound leaves room for a slow
        // machine; the upper one shows that the time limit ended the run and not the end of the
        // traffic.
        QVERIFY2(received > 500 && received < 2500, qPrintable(QString::number(received)));
    }

    void loopbackRunReturnsTrafficUntilItsByteLimit()
    {
        Agent loop;
        // Each message is 20 + 56 = 76 bytes, so the third one reaches the limit of 228. The
        // report file lies in a folder that doesn't exist, which must not change the exit code.
        QVERIFY(loop.start({"-a", QString::number(LOOP), "-m", "loopback", "-l", QString::number(3 * 76), "-w",
                            "/nonexistent-folder/loop.txt"}));
        BoundUdp peer(LOOP_PEER);
        QVERIFY(peer.bound());
        for (int seq = 0; seq < 3; ++seq) {
            const QByteArray m = dataMessage(1, 77, quint8(seq), 20);
            QVERIFY(peer.send(m, LOOP));
            // The reply is awaited before the next message is sent, so it can be compared with
            // exactly the message it answers. It must come back unchanged, including the third one
            // that ends the run.
            QCOMPARE(peer.receive(2000), m);
        }
        QCOMPARE(waitForExit(loop, 3000), 0);
        QVERIFY(loop.standardError().contains(FINISHED_SINKING));
        QVERIFY(loop.standardError().contains("Cannot open file /nonexistent-folder/loop.txt for writing"));
    }

    // The replies to a source run's last packets are on their way when it sends its last one;
    // the run waits for them before its report.
    void sourceRunToLoopbackCountsEveryReply()
    {
        Agent loop, source;
        // The 30-second limit is far longer than the source's run, about 0.1 s for 2000 packets at
        // 20000 a second. The loopback agent therefore stays up until it is stopped below.
        QVERIFY(loop.start({"-a", QString::number(LOOP), "-m", "loopback", "-d", "30"}));
        QCOMPARE(
            source.run({"-a", QString::number(LOOP_SOURCE), "-m", "source", "-t", "127.0.0.1:" + QString::number(LOOP),
                        "-r", "20000", "-s", "64", "-l", "2000", "-w", "source.txt"}),
            0);
        const QStringList report = reportLines(source.workDir() + "/source.txt");
        QCOMPARE(flow0(report, "TX Data Packets"), quint64(2000));
        // The source counts returned packets as received data, so both directions must show 2000,
        // with 64 + 56 = 120 bytes a packet.
        QCOMPARE(flow0(report, "RX Data Packets"), quint64(2000));
        QCOMPARE(flow0(report, "RX Data Bytes"), quint64(2000 * 120));
        QCOMPARE(loop.stop(), 0);
    }

    // A TCP source resets its connection when it is done: the sink's run ends there, normally.
    void tcpSinkRunEndsWhenTheSourceCloses()
    {
        Agent sink, source;
        // The sink's own limit of 60 s lies far beyond the 5 s waited below, so an exit in that
        // time comes from the closed connection.
        QVERIFY(sink.start({"-b", "TCP", "-a", QString::number(TCP_SINK), "-m", "sink", "-d", "60", "-w", "sink.txt"}));
        QCOMPARE(source.run({"-b", "TCP", "-a", QString::number(TCP_SOURCE), "-m", "source", "-t",
                             "127.0.0.1:" + QString::number(TCP_SINK), "-r", "1000", "-s", "64", "-l", "100"}),
                 0);
        QCOMPARE(waitForExit(sink, 5000), 0);
        const QString err = sink.standardError();
        QVERIFY2(err.contains(FINISHED_SINKING), qPrintable(err));
        // The end of the connection must not be logged as a receive error, and the 100 packets
        // sent before it must have been counted.
        QVERIFY2(!err.contains("recv failed"), qPrintable(err));
        QCOMPARE(flow0(reportLines(sink.workDir() + "/sink.txt"), "RX Data Packets"), quint64(100));
    }

    // A result file that cannot be written is named on standard error with the reason, also
    // when the log goes to a file.
    void unwritableResultFileIsReportedOnStandardError()
    {
        Agent sink;
        // With a limit of one byte the first data message ends the run and triggers the report. -L
        // moves the log to a file, so what is found on standard error below was written there
        // despite it.
        QVERIFY(sink.start({"-a", QString::number(SINK), "-m", "sink", "-l", "1", "-L", "log.txt", "-w",
                            "/nonexistent-folder/sink.txt"}));
        BoundUdp peer;
        QVERIFY(peer.send(dataMessage(1, 5, 0, 20), SINK));
        QCOMPARE(waitForExit(sink, 3000), 0);
        const QString err = sink.standardError();
        QVERIFY2(err.contains("Cannot open file /nonexistent-folder/sink.txt for writing\n"), qPrintable(err));
        QVERIFY2(err.contains("ERROR: the result report was not written to /nonexistent-folder/sink.txt (No such file "
                              "or directory)\n"),
                 qPrintable(err));
    }

    // The rows cover a payload too large for TCP, a byte rate beyond 32 bits and a sink with
    // neither a byte nor a time limit.
    void refusedRuns_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QStringList source = {"-a", QString::number(SOURCE), "-m", "source", "-t", "127.0.0.1:9", "-l", "5"};
        // Beyond what any layer takes (2400) -s ends the agent as it is read (tst_daskel_options).
        QTest::newRow("TCP payload 1405")
            << QStringList{"-b", "TCP"} + source + QStringList{"-r", "10", "-s", "1405"} << "payload size 1405";
        // 2000000 packets of 2400 payload bytes are already 4800000000 bytes a second, above
        // 4294967295 even before headers are added.
        QTest::newRow("byte rate above 2^32")
            << source + QStringList{"-r", "2000000", "-s", "2400"} << "exceeds 4294967295 bytes per second";
        QTest::newRow("sink without limits") << QStringList{"-a", QString::number(SINK), "-m", "sink"}
                                             << "ERROR: Insufficient parameters for sinking/looping traffic";
    }

    void refusedRuns()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Agent agent;
        // A refused run also exits with 0, so only the message tells it apart. The missing
        // "Finished" shows that the agent didn't report a completed run.
        QCOMPARE(agent.run(args, 5000), 0);
        QVERIFY2(agent.standardError().contains(message), qPrintable(agent.standardError()));
        QVERIFY(!agent.standardError().contains("Finished"));
    }
};

QTEST_GUILESS_MAIN(TestDaskelCmdlineRuns)
#include "tst_daskel_cmdline_runs.moc"
