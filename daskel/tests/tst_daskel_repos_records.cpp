// The registering agent's private address records, built in process from an interface
// table the test fills: at most eight, in table order, empty and zero addresses skipped.
#include "fdlist.h"
#include "iftable.h"
#include "layers.h"
#include "platform.h"
#include "repos_client.h"
#include "settings.h"
#include "state.h"
#include "timers.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

namespace {

// The last datagram handed to capture. The tests share it and each send overwrites it, so it has
// to be read before the next call that sends.
QByteArray sent;

// Takes the place of the socket's send function. It copies the bytes, because the caller's buffer
// may be reused, and drops the descriptor and the destination.
int capture(int, const uint8_t *buf, int length, const sockaddr_storage *)
{
    sent = QByteArray(reinterpret_cast<const char *>(buf), length);
    return 0;
}

// Reads four bytes, most significant first, without a bounds check: b must hold at least o + 4
// bytes, so the tests compare the size first.
quint32 be32(const QByteArray &b, int o)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + o);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

} // namespace

class TestDaskelReposRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        amb_OS_set_stderr(fopen("/dev/null", "w"));
        amb_set_defaults();
        amb_reset_state();
        amb_timer_init();
        reset_fd_entry(0);
        setup_funct_ptrs(0, AMB_LAYER_UDP);
        // Set after the entry's reset and function pointer set-up, so that neither can put another
        // send function over the capture.
        fd_list[0].ops.send = capture;
        fd_list[0].socket = 1000; // never used: the capture stands in for the socket
        amb_repos_server = "127.0.0.1:19499";
        amb_adv_port = 18123;
    }

    void cleanupTestCase()
    {
        fd_list[0].socket = 0;
        amb_zero_if_table();  // the entries in use, so before the count goes
        amb_num_ifs = 0;
    }

    void atMostEightInTableOrder()
    {
        amb_zero_if_table();
        amb_num_ifs = 10;
        for (uint32_t i = 1; i <= 10; ++i)
            amb_if_table[i].addr = amb_ipv4_record(htonl(0x0A000000u + i));
        amb_if_table[3].addr.length = 0;                           // no address
        amb_if_table[5].addr = amb_ipv4_record(htonl(0x00000005)); // first byte 0

        register_endpt();
        // 44 bytes of header, 328 of fields up to the end of the eighth record (136 + 8 * 24) and
        // 72 behind them make 444.
        QCOMPARE(sent.size(), 444);
        QCOMPARE(be32(sent, 28), 56u);
        QCOMPARE(be32(sent, 44 + 132), 8u);
        const QList<int> expected = {1, 2, 4, 6, 7, 8, 9, 10};
        for (int k = 0; k < 8; ++k) {
            const int o = 44 + 136 + 24 * k;
            QCOMPARE(be32(sent, o), 4u);
            QCOMPARE(be32(sent, o + 4), 0x0A000000u + quint32(expected[k]));
            QCOMPARE(sent.mid(o + 8, 12), QByteArray(12, '\0'));
            // The port is the advertised one set in initTestCase.
            QCOMPARE(be32(sent, o + 20), 18123u);
        }
        // The capture swallowed the request and no answer can arrive, so the registration stays
        // pending.
        QVERIFY(amb_repos_register_pending);
        QCOMPARE(amb_timer_active_count(), 1); // the renewal
    }

    // Relies on the table filled by the test before it; Qt Test runs the slots in the order they
    // are declared. The sign-off has one more word ahead of the count than the registration, so
    // the count moves from 132 to 136 and the records from 136 to 140.
    void signOffCarriesTheSameRecords()
    {
        unregister_endpt();
        QCOMPARE(sent.size(), 472);
        QCOMPARE(be32(sent, 28), 54u);
        QCOMPARE(be32(sent, 44 + 136), 8u);
        QCOMPARE(be32(sent, 44 + 140 + 4), 0x0A000001u);
        QCOMPARE(be32(sent, 44 + 140 + 7 * 24 + 4), 0x0A00000Au);
    }

    void portZeroIsNotRegistered()
    {
        sent.clear();
        amb_adv_port = 0;
        // Starts the timers afresh, so that one left from an earlier test is not counted below.
        amb_timer_init();
        register_endpt();
        QVERIFY(sent.isEmpty());
        QCOMPARE(amb_timer_active_count(), 0);
        amb_adv_port = 18123;
    }
};

QTEST_GUILESS_MAIN(TestDaskelReposRecords)
#include "tst_daskel_repos_records.moc"
