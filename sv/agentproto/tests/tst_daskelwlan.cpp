/*
 * Drives a real agent with the main program's commands against a simulated radio described by a
 * text file. initTestCase() writes that file, starts and reserves the agent and finds the radio's
 * interface index; the tests then share the index, the reserved protocol object and whatever state
 * the agent is in. run() takes a command to its end, and radioInfo(), radioChanges() and scan()
 * wrap it for queries made again and again. Tests move the link by rewriting the file or by
 * connect and disconnect commands, then poll until the agent shows the change. Slots run in the
 * order declared, and the early ones expect the network the file starts with.
 */
#include "ambprotocol.h"
#include "ambreserverequest.h"
#include "ambstatusrequest.h"
#include "connectclientcommand.h"
#include "disconnectclientcommand.h"
#include "ifchangeinfocommand.h"
#include "ifinfocommand.h"
#include "oidinfocommand.h"
#include "scancommand.h"
#include "support/scriptedpeer.h"
#include "testsupport/daskelprocess.h"

#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The oid line in radioFile() spells out the same code and gives it the value -90, so the two must
// be changed together.
static constexpr quint32 NoiseOid = 0xFFE414A7;

// One simulated radio associated with "lab" through a weak BSS, and twenty
// BSSes in the air: "corp" every fourth, the others "lab"; the strongest "lab"
// BSS is 00:11:22:33:44:07, the stronger 00:11:22:33:44:08 is "corp".
static QString radioFile(const QString &state = QStringLiteral("connected"))
{
    QString text = QStringLiteral(
        "[adapter wlsim0]\n"
        "description = Simulated Dual Band Adapter\n"
        "mac = 02:00:00:00:30:01\nipv4 = 10.20.0.5\ngateway = 10.20.0.1\ndns = 10.20.0.53\n"
        "dhcp-server = 10.20.0.2\nlink-speed = 130000\nphy = b,g,n\n"
        "ssid = lab\nbssid = 00:11:22:33:44:01\nrssi = -48\nauth = wpa2-psk\ncipher = ccmp\n"
        "state = %1\noid 0xFFE414A7 = int:-90\n")
                       .arg(state);
    for (int i = 1; i <= 20; ++i) {
        // The number goes into the address in hex: BSS 10 ends in :0a, BSS 20 in :14. Signal
        // strength falls from -41 for the first to -60 for the last, except for 7 and 8, which
        // stand above the rest at -35 and -30. Odd numbers get 2437000, even ones 5180000.
        text += QStringLiteral("bss ssid=%1 bssid=00:11:22:33:44:%2 rssi=%3 freq=%4 rates=82,84,8b,96 cap=0x0411\n")
                    .arg(i % 4 == 0 ? "corp" : "lab")
                    .arg(i, 2, 16, QLatin1Char('0'))
                    .arg(i == 7 ? -35 : i == 8 ? -30 : -40 - i)
                    .arg(i % 2 ? 2437000 : 5180000);
    }
    return text;
}

// Keeps the payload of every request it queues.
class RecordingProtocol : public AmbProtocol
{
public:
    QList<QPair<quint32, QByteArray>> sent;

    // This declaration has no default arguments and hides the base class's own, so a direct call
    // on m_protocol must pass both timeout and interval.
    void sendRequest(AmbRequest *request, int timeout, int interval) override
    {
        // Serialized before the base class gets the request, so the list is in sending order and
        // its bytes outlive the command that made them.
        sent << qMakePair(request->controlWord(), request->toByteArray());
        AmbProtocol::sendRequest(request, timeout, interval);
    }
};

// A reserved real agent over the simulated radio, driven by the main program's commands.
class TestDaskelWlan : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_agent;
    RecordingProtocol m_protocol;
    // Filled once in initTestCase(), before the reservation, and not refreshed later; the tests
    // rely on its interface count and lists only.
    AmbStatus m_status;
    // Interface indexes start at 1, which leaves 0 to mean that no wireless interface has been
    // found yet.
    quint32 m_radio = 0;

    void writeRadio(const QString &content)
    {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so the running
        // agent cannot read a half-written description.
        QSaveFile file(m_dir.filePath("radio.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
        QVERIFY(file.commit());
    }

    // Resets, executes and waits for the end of a command.
    static Command::State run(Command &command, int timeoutMs = 8000)
    {
        // The spy is set up before execute() because a command may finish inside that call. The
        // isEmpty() check then skips the wait, which would otherwise last the full timeout for a
        // second signal.
        QSignalSpy finished(&command, &Command::finished);
        // Commands are run repeatedly, as in the loops over the interfaces, so each run starts by
        // clearing the last one's outcome.
        command.reset();
        command.execute();
        if (finished.isEmpty())
            finished.wait(timeoutMs);
        // After a timeout this is the state the command is still in, so callers compare it with
        // Complete or Error.
        return command.state();
    }

    // The outcome of the run is not checked here: callers compare the fields, often in a polling
    // macro that simply asks again.
    AmbClient radioInfo()
    {
        IfInfoCommand command;
        command.setProtocol(&m_protocol);
        command.setInterfaceIndex(m_radio);
        run(command);
        return command.ifInfo();
    }

    // The newest record comes last, which is why the callers look at last() for the current link
    // state.
    IfChangeValues radioChanges()
    {
        IfChangeInfoCommand command;
        command.setProtocol(&m_protocol);
        command.setInterfaceIndex(m_radio);
        if (run(command) != Command::Complete)
            qWarning("interface-change query ended: %s", qPrintable(command.status()));
        return command.ifChangeValues();
    }

    // Leaves the radio's scan list filled.
    BssidEntryValues scan()
    {
        ScanCommand command;
        command.setProtocol(&m_protocol);
        command.setIndex(m_radio);
        command.setResponseDelay(200);
        run(command);
        return command.bssidEntries();
    }

private slots:
    void initTestCase()
    {
        if (!DaskelProcess::isBuilt())
            QSKIP("daskel is not built");
        // The file has to exist before the agent starts, as its environment points to it. Later
        // calls of writeRadio() replace the file at the same path.
        writeRadio(radioFile());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DASKEL_WLAN_SIM", m_dir.filePath("radio.txt"));
        // Removed so that a value set in the environment of the test run does not reach the agent.
        env.remove("DASKEL_PLATFORM_VERSION");
        const quint16 port = unusedUdpPort();
        m_agent.setProcessEnvironment(env);
        const QStringList arguments{"-a", QString::number(port), "-n", "wlan agent", "-L", m_dir.filePath("daskel.log")};
        QVERIFY(DaskelProcess::start(m_agent, m_dir.path(), arguments, m_dir.filePath("daskel.err")));
        m_protocol.connectToHost(QHostAddress(QHostAddress::LocalHost), port);

        AmbStatusRequest status;
        connect(status.concreteFuture(), &AmbStatusFuture::decoded, [this](const AmbStatus &s) { m_status = s; });
        // The agent may still be starting, so this first request gets a long timeout. The limit of
        // the check below is a second longer, which lets the request end by itself before the
        // check gives up; the reservation follows the same pattern with 6000 and 7000.
        m_protocol.sendRequest(&status, 10000, 500);
        QTRY_COMPARE_WITH_TIMEOUT(status.future()->state(), AmbFuture::Complete, 11000);

        AmbReserveRequest reserve;
        m_protocol.setToken(reserve.reserveToken());
        m_protocol.sendRequest(&reserve, 6000, 500);
        QTRY_COMPARE_WITH_TIMEOUT(reserve.future()->state(), AmbFuture::Complete, 7000);

        IfInfoCommand info;
        info.setProtocol(&m_protocol);
        // The search ends at the first wireless interface, since a nonzero m_radio stops the loop.
        for (quint32 i = 1; i <= m_status.numClients() && !m_radio; ++i) {
            info.setInterfaceIndex(i);
            QCOMPARE(run(info), Command::Complete);
            if (info.ifInfo().type() == AmbClient::Wireless)
                m_radio = i;
        }
        QVERIFY(m_radio);
    }


    void cleanupTestCase()
    {
        DaskelProcess::stop(m_agent);
    }

    // The status lists every interface; the simulated radio comes last and is active.
    void statusShowsTheInterfaces()
    {
        QVERIFY(m_status.numClients() >= 1 && m_status.numClients() <= 32);
        QCOMPARE(m_status.clientIndexList().size(), int(m_status.numClients()));
        QCOMPARE(m_status.activeList().size(), int(m_status.numClients()));
        QCOMPARE(m_status.clientIndexList().last(), int(m_status.numClients()));

        IfInfoCommand command;
        command.setProtocol(&m_protocol);
        for (quint32 i = 1; i <= m_status.numClients(); ++i) {
            command.setInterfaceIndex(i);
            QCOMPARE(run(command), Command::Complete);
            QCOMPARE(command.ifInfo().index(), i);
            // The equality works both ways: the radio must be wireless and no other interface may
            // be, so the simulated adapter is the only wireless one the agent reports.
            QCOMPARE(command.ifInfo().type() == AmbClient::Wireless, i == m_radio);
        }
        QCOMPARE(m_radio, m_status.numClients());
        QVERIFY(m_status.activeList().last());
    }

    void interfaceInfoFillsTheRecord()
    {
        const AmbClient client = radioInfo();
        QCOMPARE(client.index(), m_radio);
        QCOMPARE(client.type(), AmbClient::Wireless);
        QCOMPARE(client.name(), QStringLiteral("Simulated Dual Band Adapter"));
        QCOMPARE(client.macAddress(), QStringLiteral("02:00:00:00:30:01"));
        QCOMPARE(client.capabilities(), QStringList{"DHCP enabled"});
        QCOMPARE(client.linkSpeed(), 130000u);
        QCOMPARE(client.ssid(), QStringLiteral("lab"));
        QCOMPARE(client.bssid(), QStringLiteral("00:11:22:33:44:01"));
        QCOMPARE(client.rssi(), -48);
        // The value here is the largest signed 32-bit integer. The -90 from the file's oid line
        // does not appear in this record, only in the answer to an OID query.
        QCOMPARE(client.noise(), 0x7FFFFFFF);
        QCOMPARE(client.phyTypes(), (QStringList{"802.11 b", "802.11 g", "802.11 n"}));
        QCOMPARE(client.dot11AuthAlgo(), QStringLiteral("WPA2 PSK"));
        QCOMPARE(client.dot11CipherAlgo(), QStringLiteral("CCMP"));
        QCOMPARE(client.ipAddress(), QHostAddress("10.20.0.5"));
        QCOMPARE(client.dhcpServer(), QHostAddress("10.20.0.2"));
        QCOMPARE(client.gateway(), QHostAddress("10.20.0.1"));
        QCOMPARE(client.dnsServer(), QHostAddress("10.20.0.53"));
        QCOMPARE(client.wlanL2Status(), AmbClient::WlanConnected);
        // For a wireless interface the Ethernet link state stays uninitialized; its link is told
        // by the WLAN state alone.
        QCOMPARE(client.enetL2Status(), AmbClient::EnetUninitialized);
        QCOMPARE(client.l3Status(), AmbClient::Connected);
    }

    void scanCollectsEveryPage()
    {
        ScanCommand scan;
        scan.setProtocol(&m_protocol);
        scan.setIndex(m_radio);
        scan.setResponseDelay(200);
        QSignalSpy updates(&scan, &Command::update);
        // Drops the requests of the set-up and of earlier tests, so that the list below holds this
        // scan's requests only.
        m_protocol.sent.clear();

        QCOMPARE(run(scan), Command::Complete);
        QCOMPARE(updates.count(), 0);
        QStringList requests;
        // Each entry is the control word in hex and the first 12 bytes of the payload, which are
        // three 32-bit words with the high byte first. The first word is the interface index.
        for (const auto &sent : qAsConst(m_protocol.sent))
            requests << QStringLiteral("%1:%2").arg(sent.first, 0, 16).arg(QString(sent.second.left(12).toHex()));
        const QString radio = QStringLiteral("%1").arg(m_radio, 8, 16, QLatin1Char('0'));
        // One 8a request starts the scan, then 23 requests fetch the list in pages of eight, their
        // second and third words being the first and last entry wanted: 0 to 7, 8 to 15, 16 to 23.
        // With 20 BSSes the third page comes back short, and no fourth is asked for.
        QCOMPARE(requests, (QStringList{"8a:" + radio + "0000000000000000", "23:" + radio + "0000000000000007",
                                        "23:" + radio + "000000080000000f", "23:" + radio + "0000001000000017"}));
        const BssidEntryValues entries = scan.bssidEntries();
        QCOMPARE(entries.size(), 20);
        for (int i = 0; i < 20; ++i) {
            const BssidEntry &e = entries[i];
            QCOMPARE(e.ssid(), QString((i + 1) % 4 == 0 ? "corp" : "lab"));
            QCOMPARE(e.bssid(), QStringLiteral("00:11:22:33:44:%1").arg(i + 1, 2, 16, QLatin1Char('0')));
            // In 802.11 the high bit of a rate byte marks a basic rate and the rest counts units
            // of 0.5 Mbit/s: 8b is 11 units, so 5.5(b), and 96 is 22 units, so 11(b).
            QCOMPARE(e.supportedRates(), (QStringList{"1(b)", "2(b)", "5.5(b)", "11(b)"}));
            // The entries count from 0 and the file's BSSes from 1, hence i + 1. The odd ones at
            // 2437 MHz are on channel 6, the even ones at 5180 MHz on channel 36.
            QCOMPARE(e.channel(), (i + 1) % 2 ? 6u : 36u);
            // The file's cap=0x0411 has bit 4 set for privacy and bit 0 for ESS; the latter makes
            // the mode Infrastructure.
            QVERIFY(e.privacyEnabled());
            QCOMPARE(e.bssMode(), BssidEntry::Infrastructure);
            QCOMPARE(e.capabilities().size(), 13);
            QCOMPARE(e.capabilities()[0], QStringLiteral("ESS capabilities: Transmitter is an AP"));
        }
        // Entries 6 and 7 are BSSes 7 and 8, the two whose strength departs from the falling
        // series.
        QCOMPARE(entries[6].rssi(), qreal(-35));
        QCOMPARE(entries[7].rssi(), qreal(-30));
    }

    void oidQueryReturnsTheSimulatedValue()
    {
        OidInfoCommand command;
        command.setProtocol(&m_protocol);
        command.setInterfaceIndex(m_radio);
        command.setCode(NoiseOid);
        QCOMPARE(run(command), Command::Complete);
        QCOMPARE(command.oidInfo().index(), m_radio);
        QCOMPARE(command.oidInfo().code(), NoiseOid);
        // The value arrives as raw bytes, low byte first: -90 is 0xFFFFFFA6 in 32 bits, so a6
        // leads.
        QCOMPARE(command.oidValue().toHex(), QByteArray("a6ffffff"));

        command.setCode(0x01020304);
        QCOMPARE(run(command), Command::Error);
        QCOMPARE(command.status(), QStringLiteral("DEVICE ERROR: general failure to complete requested operation [error=-820]"));
        // A failed query leaves the value of the last successful one in place, even though run()
        // resets the command. Callers have to look at the state before they use the value.
        QCOMPARE(command.oidValue().toHex(), QByteArray("a6ffffff"));
    }

    void linkFlipAddsAChangeRecord()
    {
        const IfChangeValues before = radioChanges();
        QVERIFY(!before.isEmpty());
        QCOMPARE(before.last().wlanL2Status(), AmbClient::WlanConnected);
        QCOMPARE(before.last().l3Status(), AmbClient::Connected);
        QCOMPARE(before.last().ssid(), QStringLiteral("lab"));

        writeRadio(radioFile(QStringLiteral("disconnected")));
        // The agent picks up the rewritten file in its own time, so the list is polled. It holds
        // at most 8 records: 3 before means 4 are expected, while 8 before stays 8.
        QTRY_COMPARE_WITH_TIMEOUT(radioChanges().size(), qMin(before.size() + 1, 8), 6000);
        const IfChangeValues after = radioChanges();
        // Only a list that had room keeps its old records in the same places; a full one is not
        // compared.
        if (before.size() < 8)
            QCOMPARE(after.mid(0, before.size()), before);
        QCOMPARE(after.last().wlanL2Status(), AmbClient::WlanDisconnected);
        QVERIFY(after.last().timestamp() > before.last().timestamp());
        QCOMPARE(radioInfo().wlanL2Status(), AmbClient::WlanDisconnected);

        // Brings the radio back for the tests that follow. Both the WLAN link and the IP state
        // must have returned before this test ends, as the next ones start by scanning and
        // connecting.
        writeRadio(radioFile());
        QTRY_COMPARE_WITH_TIMEOUT(radioChanges().last().wlanL2Status(), AmbClient::WlanConnected, 6000);
        QTRY_COMPARE_WITH_TIMEOUT(radioInfo().l3Status(), AmbClient::Connected, 6000);
    }

    void connectByStrongestSignalPicksTheStrongestBss()
    {
        // The scan comes first so that the radio's list holds all 20 BSSes when the agent has to
        // choose by strength.
        QCOMPARE(scan().size(), 20);
        ConnectClientCommand command;
        command.setProtocol(&m_protocol);
        command.setIndex(m_radio);
        command.setSsid(QStringLiteral("lab"));
        // The connect type is left unset on purpose to show that Rssi is the default.
        QCOMPARE(command.connectType(), AmbClientConnectRequest::Rssi);
        QCOMPARE(run(command), Command::Complete);
        // BSS 7 at -35 beats the other "lab" ones, which reach -41 at best, and the current one at
        // -48. BSS 8 is stronger at -30 but belongs to "corp", so picking it would mean the SSID
        // was ignored. The command's end does not prove the move, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(radioInfo().bssid(), QStringLiteral("00:11:22:33:44:07"), 6000);
        QCOMPARE(radioInfo().ssid(), QStringLiteral("lab"));
    }

    // The agent takes the interface from the disconnect's first word and
    // returns it to the network it was on when reserved.
    void disconnectReturnsToTheFallbackNetwork()
    {
        ConnectClientCommand connectCommand;
        connectCommand.setProtocol(&m_protocol);
        connectCommand.setIndex(m_radio);
        connectCommand.setSsid(QStringLiteral("corp"));
        connectCommand.setConnectType(AmbClientConnectRequest::Ssid);
        QCOMPARE(run(connectCommand), Command::Complete);
        // The move to "corp" has to be seen before disconnecting; otherwise the check for "lab" at
        // the end could pass without the radio ever having left it.
        QTRY_COMPARE_WITH_TIMEOUT(radioInfo().ssid(), QStringLiteral("corp"), 6000);

        DisconnectClientCommand disconnectCommand;
        disconnectCommand.setProtocol(&m_protocol);
        disconnectCommand.setIndex(m_radio);
        QCOMPARE(run(disconnectCommand), Command::Complete);
        QTRY_COMPARE_WITH_TIMEOUT(radioInfo().ssid(), QStringLiteral("lab"), 6000);
    }

    void interfaceOutOfRangeIsRefused()
    {
        ConnectClientCommand connectCommand;
        connectCommand.setProtocol(&m_protocol);
        // One above the count is the first index that does not exist, as the valid ones run from 1
        // to numClients().
        connectCommand.setIndex(m_status.numClients() + 1);
        connectCommand.setSsid(QStringLiteral("lab"));
        QCOMPARE(run(connectCommand), Command::Error);
        QCOMPARE(connectCommand.status(), QStringLiteral("DEVICE ERROR: the Daskel received a bad control message [error=-811]"));

        DisconnectClientCommand disconnectCommand;
        disconnectCommand.setProtocol(&m_protocol);
        disconnectCommand.setIndex(m_status.numClients() + 1);
        QCOMPARE(run(disconnectCommand), Command::Error);

        IfInfoCommand info;
        info.setProtocol(&m_protocol);
        info.setInterfaceIndex(m_status.numClients() + 1);
        QCOMPARE(run(info), Command::Error);
        // The same bad index is reported differently by request: the connect is answered with
        // -811, the information query with -820.
        QCOMPARE(info.status(), QStringLiteral("DEVICE ERROR: general failure to complete requested operation [error=-820]"));
    }
};

QTEST_GUILESS_MAIN(TestDaskelWlan)
#include "tst_daskelwlan.moc"
