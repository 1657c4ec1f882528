// The command line, the configuration files and the start-up checks of a real daskel.
#include "agent_harness.h"

#include <QtTest>

#include <csignal>

using namespace harness;

namespace {
constexpr quint16 PORT = 19200; // this test uses 19200 to 19219

const char *const usage_tail = "Options are:\n"
                               "  -i <source_ipaddr> : Binding IP address\n"
                               "  -b <level> (<level> is: Ethernet, WLAN, IP, UDP or TCP)\n"
                               "  -a <address> (<address> is: Ethertype, IP protocol, TCP/UDP port)\n"
                               "  -m <mode> (<mode> is: source, sink, loopback, in-band)\n"
                               "  -r <pps> (<bps> = average data rate in packets/second)\n"
                               "  -f <fillval> (<fillval> = decimal or hex payload fill data, 4 bytes)\n"
                               "  -F <flowID> (<flowID> = force Norvane flow ID to decimal/hex flowID)\n"
                               "  -c (always ensure that Norvane payload checksum is valid)\n"
                               "  -s <bytes> (<bytes> = Daskel packet payload size in bytes)\n"
                               "  -l <bytes> (<bytes> = total payload bytes to transmit/receive)\n"
                               "  -t <target_addr> (<target_addr> is target MAC/IP/TCP/UDP addr)\n"
                               "  -d <sec> (<sec> = max test duration in seconds until daskel exit)\n"
                               "  -w <filename> (write results into <filename> when done)\n"
                               "  -p (print results to screen when done)\n"
                               "  -R (always retry protocol stack send/receive if internal failure)\n"
                               "  -S (always re-read statistics on a statistics readback command)\n"
                               "  -G (don't calculate & report IPGs)\n"
                               "  -n (daskel identification descriptor)\n"
                               "  -L <filename> (log messages into filename)\n"
                               "  -h (print this help)\n"
                               "  -y Integrated Repository Server\n"
                               "  -z <ipaddr:port> Register with Repository Server IP address:Port \n"
                               "  -u <ipaddr:port> Unregister from Repository Server IP address:Port\n";

QString statusName(quint16 port)
{
    UdpClient client;
    QByteArray s = client.exchange(request(0x80, 1), port).bytes;
    return QString::fromLatin1(s.mid(48, int(be32(s, 176))));
}
} // namespace

class TestDaskelOptions : public QObject
{
    Q_OBJECT

private slots:
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("unknown option") << QStringList{"-x"};
        QTest::newRow("plain word") << QStringList{"agent"};
        QTest::newRow("after good options") << QStringList{"-a", "19200", "-c", "--port"};
    }

    void usage()
    {
        QFETCH(QStringList, args);
        Agent agent;
        QCOMPARE(agent.run(args), 1);
        const QString expected = DaskelProcess::program() +
                                 " version 3.2.0, 2010.12.16.05\nCommand Line: " + DaskelProcess::program() +
                                 " <options>\n" + usage_tail;
        QCOMPARE(agent.standardError(), expected);
    }

    void missingValue_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("message");
        QTest::newRow("-b") << "-b"
                            << "ERROR: must specify binding level with -b option\n";
        QTest::newRow("-a") << "-a"
                            << "ERROR: must specify address with -a option\n";
        QTest::newRow("-i") << "-i"
                            << "ERROR: must specify source IP address with -i option\n";
        QTest::newRow("-m") << "-m"
                            << "ERROR: must specify operating mode with -m option\n";
        QTest::newRow("-r") << "-r"
                            << "ERROR: must specify sourcing rate with -r option\n";
        QTest::newRow("-f") << "-f"
                            << "ERROR: must specify 32-bit payload fill word with -f option\n";
        QTest::newRow("-F") << "-F"
                            << "ERROR: must specify a 24-bit flow ID with -F option\n";
        QTest::newRow("-s") << "-s"
                            << "ERROR: must specify payload size with -s option\n";
        QTest::newRow("-l") << "-l"
                            << "ERROR: must specify total number of frames with -l option\n";
        QTest::newRow("-t") << "-t"
                            << "ERROR: must specify transmit target with -t option\n";
        QTest::newRow("-d") << "-d"
                            << "ERROR: must specify max test duration with -d option\n";
        QTest::newRow("-w") << "-w"
                            << "ERROR: must specify log file with -w option\n";
        QTest::newRow("-L") << "-L"
                            << "ERROR: must specify log file with -L option\n";
        QTest::newRow("-n") << "-n"
                            << "ERROR: must specify daskel identification descriptor with -n option\n";
        QTest::newRow("-z") << "-z"
                            << "ERROR: must specify repository server with -z option\n";
        QTest::newRow("-u") << "-u"
                            << "ERROR: must specify repository server with -u option\n";
    }

    void missingValue()
    {
        QFETCH(QString, option);
        QFETCH(QString, message);
        Agent agent;
        QCOMPARE(agent.run({"-c", option}), 1);
        QCOMPARE(agent.standardError(), message);
    }

    void startupRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");
        const QString port = QString::number(PORT);
        QTest::newRow("lower-case udp is WLAN")
            << QStringList{"-b", "udp", "-a", port} << "ERROR: Cannot initialize network interface\n"
            << 0;
        QTest::newRow("Ethernet has no sockets")
            << QStringList{"-b", "Ethernet", "-a", port} << "ERROR: Cannot initialize network interface\n"
            << 0;
        QTest::newRow("source without target") << QStringList{"-m", "source", "-r", "10", "-s", "100", "-l", "5"}
                                               << "ERROR: Insufficient parameters for sourcing traffic\n"
                                               << 0;
        QTest::newRow("sink without limits")
            << QStringList{"-m", "sink"} << "ERROR: Insufficient parameters for sinking/looping traffic\n"
            << 0;
        QTest::newRow("IP protocol above 255") << QStringList{"-b", "IP", "-m", "sink", "-d", "5", "-a", "300"}
                                               << "ERROR: Must specify a protocol number < 256 for IP\n"
                                               << 0;
        QTest::newRow("UDP port above 65535") << QStringList{"-m", "loopback", "-l", "5", "-a", "70000"}
                                              << "ERROR: Must specify a port number < 65536 to for TCP or UDP\n"
                                              << 0;
        QTest::newRow("target without port")
            << QStringList{"-a", port, "-t", "10.0.0.9"} << "ERROR: Bad addresses specified for UDP target\n"
            << 0;
        QTest::newRow("target host name")
            << QStringList{"-a", port, "-t", "agenthost:5001"} << "ERROR: Bad format for user-supplied UDP address\n"
            << 0;
        QTest::newRow("over-long target host") << QStringList{"-a", port, "-t", QString(120, '1') + ":5001"}
                                               << "ERROR: Bad addresses specified for UDP target\n"
                                               << 1;
        QTest::newRow("over-long target port") << QStringList{"-a", port, "-t", "10.0.0.9:" + QString(16, '5')}
                                               << "ERROR: Bad addresses specified for UDP target\n"
                                               << 1;
        QTest::newRow("busy control port")
            << QStringList{"-a", QString::number(PORT + 19)} << "ERROR: Cannot open control channel network interface\n"
            << 0;
        QTest::newRow("busy control port, named")
            << QStringList{"-a", QString::number(PORT + 19)}
            << "ERROR: Cannot bind the UDP socket to the specified port number: 0.0.0.0 port " +
                   QString::number(PORT + 19) + ": Address already in use\n"
            << 0;
        QTest::newRow("binding address not IPv4")
            << QStringList{"-a", port, "-i", "999.1.1.1"} << "ERROR: Bad format for user-supplied UDP address\n"
            << 0;
        QTest::newRow("TCP binding address not IPv4") << QStringList{"-b", "TCP", "-a", port, "-i", "999.1.1.1"}
                                                      << "ERROR: Bad format for user-supplied TCP address\n"
                                                      << 0;
        QTest::newRow("server without port")
            << QStringList{"-a", port, "-z", "127.0.0.1"} << "ERROR: Bad addresses specified for UDP target\n"
            << 0;
        QTest::newRow("server port 0") << QStringList{"-a", port, "-z", "127.0.0.1:0"}
                                       << "ERROR: Bad addresses specified for UDP target\n"
                                       << 0;
        QTest::newRow("sign-off without port")
            << QStringList{"-a", port, "-u", "127.0.0.1"} << "ERROR: Bad addresses specified for UDP target\n"
            << 0;
        QTest::newRow("sign-off run") << QStringList{"-a", port, "-u", "127.0.0.1:19999"} << "Daskel in Running state\n"
                                      << 0;
    }

    void startupRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        // A repository port of their own, so no other test's 18200 gets in the way.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(unusedUdpPort()));
        Agent holder; // keeps PORT + 19 busy
        holder.process().setProcessEnvironment(env);
        QVERIFY(holder.start({"-a", QString::number(PORT + 19)}));
        Agent agent;
        agent.process().setProcessEnvironment(env);
        QCOMPARE(agent.run(args), exitCode);
        QVERIFY2(agent.standardError().contains(message), qPrintable(agent.standardError()));
        if (message != "Daskel in Running state\n")
            QVERIFY(!agent.standardError().contains("Daskel in Running state"));
        QCOMPARE(holder.stop(), 0);
    }

    void numericForms_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<quint16>("port");
        QTest::newRow("hexadecimal port") << QStringList{"-a", "0x4b05"} << quint16(19205);
        QTest::newRow("octal port") << QStringList{"-a", "045406"} << quint16(19206);
        QTest::newRow("port beyond 16 bits in-band")
            << QStringList{"-a", QString::number(65536 + 19207)} << quint16(19207);
        QTest::newRow("later option wins") << QStringList{"-a", "1", "-a", "19208"} << quint16(19208);
        QTest::newRow("value that looks like an option") << QStringList{"-n", "-a", "-a", "19209"} << quint16(19209);
    }

    void numericForms()
    {
        QFETCH(QStringList, args);
        QFETCH(quint16, port);
        Agent agent;
        QVERIFY2(agent.start(args), qPrintable(agent.standardError()));
        UdpClient client;
        QCOMPARE(client.exchange(request(0x80, 1), port).bytes.size(), 540);
        QCOMPARE(agent.stop(), 0);
    }

    void configurationFiles()
    {
        Agent agent;
        const QString dir = agent.workDir();
        QFile(dir + "/ambagent.conf").open(QIODevice::WriteOnly); // empty: the next file is read
        QFile txt(dir + "/ambagent.txt");
        QVERIFY(txt.open(QIODevice::WriteOnly));
        txt.write("name \"lab agent 7\"\r\naddress 19210\r\n");
        txt.close();
        QVERIFY2(agent.start({}), qPrintable(agent.standardError()));
        QCOMPARE(statusName(PORT + 10), QString("lab agent 7"));
        QVERIFY(agent.standardError().contains("checking for ambagent.conf config file\n"));
        QVERIFY(agent.standardError().contains("checking for ambagent.txt config file\n"));
        QVERIFY(agent.standardOutput().isEmpty());
        QCOMPARE(agent.stop(), 0);
    }

    void logFile()
    {
        Agent agent;
        const QString path = agent.workDir() + "/agent.log";
        QVERIFY(agent.start({"-a", QString::number(PORT + 11), "-L", path}));
        UdpClient client;
        QCOMPARE(client.exchange(request(0x80, 1), PORT + 11).bytes.size(), 540);
        QCOMPARE(agent.stop(), 0);
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(log.readAll());
        QVERIFY(text.contains("Daskel Version: 3.2.0, 2010.12.16.05\n"));
        QVERIFY(QRegularExpression("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: handle_pkt: CTL_CAP_REQ called \n")
                    .match(text)
                    .hasMatch());
        // The plain log goes to standard error too; the error log only to the file.
        QVERIFY(agent.standardError().contains("Daskel in Running state\n"));
        QVERIFY(!agent.standardError().contains("CTL_CAP_REQ"));
    }

    void terminationSignals_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void terminationSignals()
    {
        QFETCH(int, signalNumber);
        Agent agent;
        QVERIFY(agent.start({"-a", QString::number(PORT + 13)}));
        QCOMPARE(kill(pid_t(agent.process().processId()), signalNumber), 0);
        QVERIFY(agent.process().waitForFinished(5000));
        QCOMPARE(agent.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(agent.process().exitCode(), 0);
        // The port is free again at once.
        Agent next;
        QVERIFY(next.start({"-a", QString::number(PORT + 13)}));
        QCOMPARE(next.stop(), 0);
    }

    void unwritableLogFile()
    {
        Agent agent;
        const QString path = agent.workDir() + "/no/such/folder/agent.log";
        QVERIFY(agent.start({"-a", QString::number(PORT + 12), "-L", path}));
        QVERIFY(agent.standardError().contains("WARNING: cannot open file " + path + " for writing\n"));
        QCOMPARE(agent.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelOptions)
#include "tst_daskel_options.moc"
