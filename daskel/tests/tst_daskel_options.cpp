// The command line, the configuration files and the start-up checks of a real daskel.
#include "agent_harness.h"

#include <QtTest>

#include <csignal>

using namespace harness;

namespace {
// Some rows write ports of this range as literals (0x4b05, 045406, "19208"), so a new base has to
// be carried into those rows as well.
constexpr quint16 PORT = 19200; // this test uses 19200 to 19219

// usage() compares this text byte for byte, so spacing counts, including the blank before the line
// end of the -z entry. The part that names the program and its version is put in front there.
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

// Asks the agent at this port for its status and cuts the name out of the answer. The name starts
// at byte 48 and its length is the 32-bit word at byte 176, so "lab agent 7" comes back as 11
// characters without the padding behind it.
QString statusName(quint16 port)
{
    UdpClient client;
    QByteArray s = client.exchange(request(0x80, 1), port).bytes;
    return QString::fromLatin1(s.mid(48, int(be32(s, 176))));
}
} // namespace

// Each test starts its own agent process and checks its exit code, its standard error or its
// answer over UDP. Nothing is kept in the class between tests; what they share is the port range,
// so a test that leaves an agent running can disturb a later one using the same port. A slot
// ending in _data supplies the rows for the slot of the same name.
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
        // Valid options in front do not help: one bad word at the end still gives the usage text
        // instead of a running agent.
        QTest::newRow("after good options") << QStringList{"-a", "19200", "-c", "--port"};
    }

    void usage()
    {
        QFETCH(QStringList, args);
        Agent agent;
        // run() hands back the exit code of an agent that ends by itself, in contrast to start(),
        // after which the test has to stop the agent.
        QCOMPARE(agent.run(args), 1);
        // The program path appears twice, as the agent was called. The version text is fixed here
        // and again in logFile(), so both places change together.
        const QString expected = DaskelProcess::program() +
                                 " version 3.2.0, 2010.12.16.05\nCommand Line: " + DaskelProcess::program() +
                                 " <options>\n" + usage_tail;
        // An exact comparison: one extra line on standard error, such as a config file message,
        // fails the row.
        QCOMPARE(agent.standardError(), expected);
    }

    // The options that the usage text shows with a value, each with its own message. The wording
    // is close but not uniform, so the texts are written out rather than built from the letter.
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
        // The option stands last, so there is no word left to be its value. The -c before it takes
        // no value and shows that the check also works further along the line.
        QCOMPARE(agent.run({"-c", option}), 1);
        QCOMPARE(agent.standardError(), message);
    }

    // Most refusals here end with exit code 0, and the two over-long targets with 1. The message
    // is therefore what tells a refusal from a normal end, and each row names both.
    void startupRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");
        const QString port = QString::number(PORT);
        // Level names are matched with their case: "udp" does not select UDP and fails with the
        // same message as the Ethernet row below.
        QTest::newRow("lower-case udp is WLAN")
            << QStringList{"-b", "udp", "-a", port} << "ERROR: Cannot initialize network interface\n"
            << 0;
        QTest::newRow("Ethernet has no sockets")
            << QStringList{"-b", "Ethernet", "-a", port} << "ERROR: Cannot initialize network interface\n"
            << 0;
        // Rate, size and length are given, so the missing -t is what makes the parameters
        // insufficient.
        QTest::newRow("source without target") << QStringList{"-m", "source", "-r", "10", "-s", "100", "-l", "5"}
                                               << "ERROR: Insufficient parameters for sourcing traffic\n"
                                               << 0;
        // Neither -l nor -d is given, so the sink would have no point at which to finish.
        QTest::newRow("sink without limits")
            << QStringList{"-m", "sink"} << "ERROR: Insufficient parameters for sinking/looping traffic\n"
            << 0;
        // No -a is given, so the default port stands in for the protocol number, and 18100 does
        // not fit below 256. The -d 5 gives the sink its limit, which keeps this row apart from
        // the one above.
        QTest::newRow("IP with the default port 18100") << QStringList{"-b", "IP", "-m", "sink", "-d", "5"}
                                                        << "ERROR: Must specify a protocol number < 256 for IP\n"
                                                        << 0;
        QTest::newRow("target without port")
            << QStringList{"-a", port, "-t", "10.0.0.9"} << "ERROR: Bad addresses specified for UDP target\n"
            << 0;
        // With a port present the text gets past the address split, and then the host part fails
        // because a name is not a dotted IPv4 address. Hence "Bad format" here and "Bad addresses"
        // in the row above.
        QTest::newRow("target host name")
            << QStringList{"-a", port, "-t", "agenthost:5001"} << "ERROR: Bad format for user-supplied UDP address\n"
            << 0;
        // The host part is 120 digits long, far more than a dotted address needs. This row and the
        // next expect exit code 1, unlike their neighbours.
        QTest::newRow("over-long target host") << QStringList{"-a", port, "-t", QString(120, '1') + ":5001"}
                                               << "ERROR: Bad addresses specified for UDP target\n"
                                               << 1;
        QTest::newRow("over-long target port") << QStringList{"-a", port, "-t", "10.0.0.9:" + QString(16, '5')}
                                               << "ERROR: Bad addresses specified for UDP target\n"
                                               << 1;
        // The holder in startupRefusals() already has this port. The same start is checked twice
        // because it logs two messages and a row can look for one: the general one here, the one
        // with address and system error below.
        QTest::newRow("busy control port")
            << QStringList{"-a", QString::number(PORT + 19)} << "ERROR: Cannot open control channel network interface\n"
            << 0;
        QTest::newRow("busy control port, named")
            << QStringList{"-a", QString::number(PORT + 19)}
            << "ERROR: Cannot bind the UDP socket to the specified port number: 0.0.0.0 port " +
                   QString::number(PORT + 19) + ": Address already in use\n"
            << 0;
        // 999 does not fit into one byte of an IPv4 address, so the text is refused although it
        // has four parts.
        QTest::newRow("binding address not IPv4")
            << QStringList{"-a", port, "-i", "999.1.1.1"} << "ERROR: Bad format for user-supplied UDP address\n"
            << 0;
        QTest::newRow("TCP binding address not IPv4") << QStringList{"-b", "TCP", "-a", port, "-i", "999.1.1.1"}
                                                      << "ERROR: Bad format for user-supplied TCP address\n"
                                                      << 0;
        // The server address of -z goes by the same host:port rule as a target, and its refusal
        // even has the wording for a target.
        QTest::newRow("server without port")
            << QStringList{"-a", port, "-z", "127.0.0.1"} << "ERROR: Bad addresses specified for UDP target\n"
            << 0;
        QTest::newRow("server port 0") << QStringList{"-a", port, "-z", "127.0.0.1:0"}
                                       << "ERROR: Bad addresses specified for UDP target\n"
                                       << 0;
        QTest::newRow("sign-off without port")
            << QStringList{"-a", port, "-u", "127.0.0.1"} << "ERROR: Bad addresses specified for UDP target\n"
            << 0;
        // The one row that is no refusal: the agent reaches its running state, signs off and ends
        // by itself with 0. The test starts no server on 19999, so the run must not depend on an
        // answer.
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
        // The variable is set before either start, because a QProcess hands over its environment
        // when the process is started.
        env.insert(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(unusedUdpPort()));
        Agent holder; // keeps PORT + 19 busy
        holder.process().setProcessEnvironment(env);
        // The holder must be up before the agent under test starts, or the rows about the busy
        // port would find it free. It runs for the other rows too, where it does no harm.
        QVERIFY(holder.start({"-a", QString::number(PORT + 19)}));
        Agent agent;
        agent.process().setProcessEnvironment(env);
        QCOMPARE(agent.run(args), exitCode);
        // A search instead of an equality, because the agent may log other lines before the
        // refusal.
        QVERIFY2(agent.standardError().contains(message), qPrintable(agent.standardError()));
        // The sign-off row expects exactly this line, so it is left out of the check that the
        // agent never got as far as running.
        if (message != "Daskel in Running state\n")
            QVERIFY(!agent.standardError().contains("Daskel in Running state"));
        // A clean stop shows that the holder outlived the second agent's attempt on its port.
        QCOMPARE(holder.stop(), 0);
    }

    // The second column is the port on which the agent must answer, which proves how the text was
    // read.
    void numericForms_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<quint16>("port");
        // 0x4b05 is 4 * 4096 + 11 * 256 + 5 = 19205.
        QTest::newRow("hexadecimal port") << QStringList{"-a", "0x4b05"} << quint16(19205);
        // A leading 0 makes the number octal: 045406 is 4 * 4096 + 5 * 512 + 4 * 64 + 6 = 19206.
        // Read as decimal it would be 45406, and nothing would answer on the expected port.
        QTest::newRow("octal port") << QStringList{"-a", "045406"} << quint16(19206);
        QTest::newRow("port with blanks around it") << QStringList{"-a", " 19214 "} << quint16(19214);
        // The upper ends: 32 bits for -f, 24 bits for -F, 31 bits for -r, -l and -d, and 2400
        // bytes for -s. One more in these settings is refused, as badNumbers_data() shows.
        QTest::newRow("every number at its largest")
            << QStringList{"-a", "19215", "-f", "0xFFFFFFFF", "-F", "0xFFFFFF", "-r", "2147483647", "-s", "2400",
                           "-l", "2147483647", "-d", "2147483647"}
            << quint16(19215);
        // Zero is a valid value for these settings and must not be taken as a missing one. Without
        // -m the agent still comes up and answers.
        QTest::newRow("every number at its smallest")
            << QStringList{"-f", "0", "-F", "0", "-r", "0", "-s", "0", "-l", "0", "-d", "0", "-a", "19216"}
            << quint16(19216);
        // Port 1 is a valid number, so it passes the check, and then 19208 replaces it before a
        // socket is opened.
        QTest::newRow("later option wins") << QStringList{"-a", "1", "-a", "19208"} << quint16(19208);
        // -n takes the next word whatever it looks like, so the first "-a" becomes the name and
        // the second one is the option. A parser that stopped at the dash would report a missing
        // value for -n.
        QTest::newRow("value that looks like an option") << QStringList{"-n", "-a", "-a", "19209"} << quint16(19209);
    }

    void numericForms()
    {
        QFETCH(QStringList, args);
        QFETCH(quint16, port);
        Agent agent;
        QVERIFY2(agent.start(args), qPrintable(agent.standardError()));
        UdpClient client;
        // An answer of 540 bytes on the expected port shows that the number was read as meant,
        // which a successful start alone would not.
        QCOMPARE(client.exchange(request(0x80, 1), port).bytes.size(), 540);
        QCOMPARE(agent.stop(), 0);
    }

    // A value that is no number of its form, or lies outside its setting's range, ends the
    // agent before it opens anything, naming the option or key. Command line and file both.
    void badNumbers_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("file"); // ambagent.conf when there are no arguments
        QTest::addColumn<QString>("message");
        // A row for the command line. Its file column stays empty, so badNumbers() writes an empty
        // ambagent.conf and the arguments alone decide.
        const auto option = [](const char *name, QStringList args, const char *message) {
            QTest::newRow(name) << args << QByteArray() << QString::fromLatin1(message);
        };
        // A row for the configuration file. The agent gets no arguments, so the message must come
        // from what the file says.
        const auto key = [](const char *name, const char *file, const char *message) {
            QTest::newRow(name) << QStringList() << QByteArray(file) << QString::fromLatin1(message);
        };
        option("-a 70000", {"-a", "70000"}, "ERROR: bad value \"70000\" for option -a: not from 0 to 65535\n");
        // 0x10000 is 65536, one above the range; kept in 16 bits it would turn into 0.
        option("-a 65536 in hex", {"-a", "0x10000"}, "ERROR: bad value \"0x10000\" for option -a: not from 0 to 65535\n");
        // 4294986396 is 2^32 + 19100. Cut to 32 bits it would become the valid port 19100, so the
        // range has to be checked on the wider value.
        option("-a beyond 32 bits", {"-a", "4294986396"}, "for option -a: not from 0 to 65535\n");
        option("-a -1", {"-a", "-1"}, "ERROR: bad value \"-1\" for option -a: not from 0 to 65535\n");
        option("-a with a unit", {"-a", "19000/udp"}, "ERROR: bad value \"19000/udp\" for option -a: not a number\n");
        option("-a empty", {"-a", ""}, "ERROR: bad value \"\" for option -a: not a number\n");
        // The leading 0 asks for octal, where 9 is no digit, so the text counts as no number
        // instead of as 9.
        option("-a 9 in octal", {"-a", "09"}, "ERROR: bad value \"09\" for option -a: not a number\n");
        // The range of -a depends on the binding level: 300 is a fine port but too large for the
        // one-byte protocol number of an IP header.
        option("-a 300 for IP", {"-b", "IP", "-a", "300"},
               "ERROR: bad value \"300\" for option -a: not from 0 to 255, an IP protocol number\n");
        // The same pair in the other order. When -a is read the level is not known yet, so the
        // range can be settled only after the later option has been seen.
        option("-a 300 before -b IP", {"-a", "300", "-b", "IP"}, "for option -a: not from 0 to 255");
        option("-f 0xZZZZ", {"-f", "0xZZZZ"}, "ERROR: bad value \"0xZZZZ\" for option -f: not a number\n");
        // 0x100000000 is 2^32, one above the largest 32-bit fill word; cut to 32 bits it would
        // pass as 0.
        option("-f beyond 32 bits", {"-f", "0x100000000"},
               "ERROR: bad value \"0x100000000\" for option -f: not from 0 to 4294967295\n");
        option("-f -1", {"-f", "-1"}, "for option -f: not from 0 to 4294967295\n");
        // 0x1000000 is 16777216, one above the largest 24-bit flow ID.
        option("-F beyond 24 bits", {"-F", "0x1000000"},
               "ERROR: bad value \"0x1000000\" for option -F: not from 0 to 16777215\n");
        option("-r -5", {"-r", "-5"}, "ERROR: bad value \"-5\" for option -r: not from 0 to 2147483647\n");
        // -r takes decimal only, while -a, -f and -F also take hex. The message differs
        // accordingly: "not a decimal number" here, "not a number" there.
        option("-r in hex", {"-r", "0x10"}, "ERROR: bad value \"0x10\" for option -r: not a decimal number\n");
        option("-r with a unit", {"-r", "100pps"}, "for option -r: not a decimal number\n");
        option("-s 2401", {"-s", "2401"}, "ERROR: bad value \"2401\" for option -s: not from 0 to 2400\n");
        option("-l beyond 31 bits", {"-l", "2147483648"}, "for option -l: not from 0 to 2147483647\n");
        option("-d 1.5", {"-d", "1.5"}, "ERROR: bad value \"1.5\" for option -d: not a decimal number\n");
        option("-d -1", {"-d", "-1"}, "for option -d: not from 0 to 2147483647\n");
        key("address 70000", "address 70000\n",
            "ERROR: bad value \"70000\" for address in ambagent.conf: not from 0 to 65535\n");
        // The file is stricter than the command line: -a accepts hex, the address key does not.
        key("address in hex", "address 0x46b5\n",
            "ERROR: bad value \"0x46b5\" for address in ambagent.conf: not a decimal number\n");
        // The bind line follows the address line, so the address must be judged after the whole
        // file has been read, as with -a before -b.
        key("address 300 for IP", "address 300\nbind IP\n", "for address in ambagent.conf: not from 0 to 255");
        // The quoted value in the message ends at the last Z: the carriage return of a CR LF line
        // end must not become part of the value.
        key("fill 0xZZZZ", "fill 0xZZZZ\r\n",
            "ERROR: bad value \"0xZZZZ\" for fill in ambagent.conf: not a decimal number\n");
        key("flowID beyond 24 bits", "flowID 16777216\n", "for flowID in ambagent.conf: not from 0 to 16777215\n");
        // The value needs more than 32 bits. It still has to be reported as out of range, not as a
        // text that is no number.
        key("rate beyond 31 bits", "rate 99999999999999\n", "for rate in ambagent.conf: not from 0 to 2147483647\n");
        key("size -1", "size -1\n", "for size in ambagent.conf: not from 0 to 2400\n");
        key("length of letters", "length lots\n", "for length in ambagent.conf: not a decimal number\n");
        // A key without a value counts as an empty value and is refused, not skipped in favour of
        // the default.
        key("duration without value", "duration\n",
            "ERROR: bad value \"\" for duration in ambagent.conf: not a decimal number\n");
    }

    void badNumbers()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        Agent agent;
        // The file goes into the agent's own working folder, where it looks for ambagent.conf, so
        // agents of other tests do not see it.
        QFile conf(agent.workDir() + "/ambagent.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(file);
        // Closing writes out what QFile has buffered; without it the agent could read an empty or
        // partial file.
        conf.close();
        // Bad numbers end with exit code 1, while most refusals in startupRefusals_data() end with
        // 0.
        QCOMPARE(agent.run(args), 1);
        QVERIFY2(agent.standardError().contains(message), qPrintable(agent.standardError()));
        QVERIFY(!agent.standardError().contains("Daskel in Running state"));
    }

    // Numbers at the edges of their ranges, as a configuration file gives them.
    void configurationFileNumbersAtTheirEdges()
    {
        Agent agent;
        QFile conf(agent.workDir() + "/ambagent.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // The largest values again, but in decimal as the file demands: 4294967295 is 0xFFFFFFFF
        // and 16777215 is 0xFFFFFF. The length sits at its lower end instead, and CR LF line ends
        // are used throughout.
        conf.write("address 19217\r\nfill 4294967295\r\nflowID 16777215\r\nrate 2147483647\r\nsize 2400\r\n"
                   "length 0\r\nduration 2147483647\r\n");
        conf.close();
        QVERIFY2(agent.start({}), qPrintable(agent.standardError()));
        UdpClient client;
        // PORT + 17 is the 19217 in the file text above; the two must be changed together.
        QCOMPARE(client.exchange(request(0x80, 1), PORT + 17).bytes.size(), 540);
        QCOMPARE(agent.stop(), 0);
    }

    void configurationFiles()
    {
        Agent agent;
        const QString dir = agent.workDir();
        // The unnamed QFile is destroyed at the end of the statement, which closes it and leaves a
        // file of 0 bytes behind.
        QFile(dir + "/ambagent.conf").open(QIODevice::WriteOnly); // empty: the next file is read
        QFile txt(dir + "/ambagent.txt");
        QVERIFY(txt.open(QIODevice::WriteOnly));
        // The quotes keep the blanks inside the name together and are not part of it, as the
        // comparison with the status answer shows.
        txt.write("name \"lab agent 7\"\r\naddress 19210\r\n");
        txt.close();
        QVERIFY2(agent.start({}), qPrintable(agent.standardError()));
        QCOMPARE(statusName(PORT + 10), QString("lab agent 7"));
        // Both lines must appear: the empty first file was looked at, and the agent then went on
        // to the second.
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
        // The agent is stopped before its log is read, so that the file holds all that was
        // written.
        QCOMPARE(agent.stop(), 0);
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(log.readAll());
        QVERIFY(text.contains("Daskel Version: 3.2.0, 2010.12.16.05\n"));
        // The request sent above leaves this line, with a time in hours, minutes, seconds and
        // milliseconds in front. The blank before the line end is part of the text.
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
        // The signal goes straight to the process instead of through stop(), so the test sees how
        // the agent itself reacts.
        QCOMPARE(kill(pid_t(agent.process().processId()), signalNumber), 0);
        QVERIFY(agent.process().waitForFinished(5000));
        // Qt reports a process killed by a signal as CrashExit. NormalExit with code 0 therefore
        // means that the agent caught the signal and shut down in order.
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
        // The folders do not exist, so opening the file fails whatever rights the user has, root
        // included.
        const QString path = agent.workDir() + "/no/such/folder/agent.log";
        QVERIFY(agent.start({"-a", QString::number(PORT + 12), "-L", path}));
        // A log file that cannot be opened gives a warning, and the agent runs on without it.
        QVERIFY(agent.standardError().contains("WARNING: cannot open file " + path + " for writing\n"));
        QCOMPARE(agent.stop(), 0);
    }
};

// The GUI-less main needs no display. The .moc file after it is required because a class with
// Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestDaskelOptions)
#include "tst_daskel_options.moc"
