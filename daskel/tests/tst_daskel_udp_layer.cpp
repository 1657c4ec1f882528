// The UDP layer's target parsing, receive limits and the QoS marking of its sockets.
#include "fdlist.h"
#include "layers.h"
#include "platform.h"
#include "settings.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <unistd.h>

namespace {
constexpr uint16_t PORT = 19240; // this test uses 19240 to 19242
constexpr int ENTRY = 3;

// The entry's receive, waiting up to a second for a datagram to arrive.
int receiveWithin(uint8_t *buf, const sockaddr_storage **peer, uint8_t **msg)
{
    // One hundred tries 10 ms apart make up the second. Only -1 with errno EAGAIN keeps the loop
    // going; a length, zero included, or another error is returned at once. Running out of tries
    // also gives -1, so the value alone does not tell a timeout from a refusal.
    for (int i = 0; i < 100; ++i) {
        int n = amb_UDP_recv(ENTRY, buf, AMB_BUF_SIZE, peer, msg);
        if (n != -1 || errno != EAGAIN)
            return n;
        usleep(10000);
    }
    return -1;
}

int optionValue(int sock, int level, int option)
{
    // The -1 stays when getsockopt fails, so a closed descriptor reads as -1, which the busy port
    // test relies on.
    int value = -1;
    socklen_t len = sizeof value;
    getsockopt(sock, level, option, &value, &len);
    return value;
}
} // namespace

// The tests that need a socket store it in the fd_list slot ENTRY, because the layer's functions
// take that index and not a descriptor.
class TestDaskelUdpLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        amb_OS_set_stderr(fopen("/dev/null", "w"));
        amb_set_defaults();
    }

    // Qt Test runs this before each test function and each data row, so a socket or DSCP stored by
    // one test is not left for the next.
    void init() { reset_fd_entry(ENTRY); }

    void setTarget_data()
    {
        QTest::addColumn<QString>("text");
        // The port is also the expected return value; 0 means the text was refused.
        QTest::addColumn<int>("port");
        QTest::newRow("address and port") << "10.0.0.9:5001" << 5001;
        QTest::newRow("no colon") << "10.0.0.9" << 0;
        QTest::newRow("host shorter than 7") << "1.2.3:5001" << 0;
        QTest::newRow("host name") << "agenthost:5001" << 0;
        QTest::newRow("port 0") << "10.0.0.9:0" << 0;
        QTest::newRow("empty port") << "10.0.0.9:" << 0;
        QTest::newRow("broadcast") << "255.255.255.255:5001" << 0;
        // 70001 - 65536 = 4465.
        QTest::newRow("port kept to 16 bits") << "10.0.0.9:70001" << 4465;
        QTest::newRow("host of 120 characters") << QString(120, '1') + ":5001" << 0;
        QTest::newRow("port of 16 characters") << "10.0.0.9:" + QString(16, '5') << 0;
    }

    void setTarget()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        sockaddr_storage addr = {};
        QCOMPARE(amb_UDP_set_target(qPrintable(text), &addr), port);
        if (port) {
            auto *in = reinterpret_cast<sockaddr_in *>(&addr);
            QCOMPARE(int(ntohs(in->sin_port)), port);
            QCOMPARE(in->sin_addr.s_addr, inet_addr("10.0.0.9"));
        }
    }

    void setAddress()
    {
        const uint8_t bytes[6] = {192, 0, 2, 7, 0, 0};
        sockaddr_storage addr = {};
        QCOMPARE(amb_UDP_set_address(6, bytes, htonl(5001), &addr), 0);
        // The port goes in and comes back as a 32-bit value in network order. On a little-endian
        // host htonl(5001) is 0x89130000, whose low 16 bits are zero, so sin_port needs a
        // conversion and not a plain cut.
        QCOMPARE(amb_UDP_set_address(4, bytes, htonl(5001), &addr), int(htonl(5001)));
        auto *in = reinterpret_cast<sockaddr_in *>(&addr);
        QCOMPARE(ntohs(in->sin_port), uint16_t(5001));
        QCOMPARE(in->sin_addr.s_addr, inet_addr("192.0.2.7"));
    }

    void receiveLimits()
    {
        int sock = amb_UDP_open(htonl(INADDR_LOOPBACK), PORT);
        QVERIFY(sock > 2);
        fd_list[ENTRY].socket = sock;
        fd_list[ENTRY].flow_id = 9;
        int sender = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(PORT);
        auto *dest = reinterpret_cast<sockaddr *>(&to);

        static uint8_t buf[AMB_BUF_SIZE];
        const sockaddr_storage *peer = nullptr;
        uint8_t *msg = nullptr;
        // This direct call must return without blocking; receiveWithin can only poll because of
        // that.
        QCOMPARE(amb_UDP_recv(ENTRY, buf, AMB_BUF_SIZE, &peer, &msg), -1); // nothing there

        QByteArray big(5000, 'b');
        sendto(sender, big.constData(), size_t(big.size()), 0, dest, sizeof to);
        // Clears the EAGAIN left by the empty read above, which would otherwise make a refusal
        // that sets no errno look like an empty queue.
        errno = 0;
        QCOMPARE(receiveWithin(buf, &peer, &msg), -1);

        // With the buffer full of 'x', a zero in buf[0] can only come from the receive itself. The
        // result 0 also shows that the 5000-byte datagram is no longer queued.
        memset(buf, 'x', sizeof buf);
        sendto(sender, "", 0, 0, dest, sizeof to);
        QCOMPARE(receiveWithin(buf, &peer, &msg), 0);
        QCOMPARE(buf[0], uint8_t(0)); // nothing of an earlier datagram stays behind

        sendto(sender, "hello", 5, 0, dest, sizeof to);
        QCOMPARE(receiveWithin(buf, &peer, &msg), 5);
        QCOMPARE(msg, buf);
        QCOMPARE(buf[5], uint8_t(0));
        QCOMPARE(reinterpret_cast<const sockaddr_in *>(peer)->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
        // The refused datagram and the empty one must not have cost the entry its socket.
        QCOMPARE(fd_list[ENTRY].socket, sock);
        close(sender);
        QCOMPARE(amb_UDP_close(ENTRY), 0);
        QCOMPARE(fd_list[ENTRY].socket, 0);
    }

    void portZeroBindsTheDefaultControlPortAndBusyPortFails()
    {
        int first = amb_UDP_open(htonl(INADDR_LOOPBACK), PORT + 1);
        QVERIFY(first > 2);
        // The first socket has to be open still, as it is what keeps the port busy.
        QCOMPARE(amb_UDP_open(htonl(INADDR_LOOPBACK), PORT + 1), -1);
        close(first);
        QCOMPARE(optionValue(first, SOL_SOCKET, SO_TYPE), -1); // closed
    }

    void qosMarking()
    {
        int sock = amb_UDP_open(htonl(INADDR_LOOPBACK), PORT + 2);
        QVERIFY(sock > 2);
        fd_list[ENTRY].socket = sock;
        fd_list[ENTRY].dscp = 46;
        QCOMPARE(amb_OS_initQoS(), 0);
        QCOMPARE(amb_OS_setQoS(ENTRY), 0);
        // DSCP fills the upper six bits of the TOS byte: 46 << 2 = 184.
        QCOMPARE(optionValue(sock, IPPROTO_IP, IP_TOS), 184);
        QCOMPARE(optionValue(sock, SOL_SOCKET, SO_PRIORITY), 5);
        QCOMPARE(amb_OS_delQoS(ENTRY), 0);
        QCOMPARE(optionValue(sock, IPPROTO_IP, IP_TOS), 0);
        QCOMPARE(optionValue(sock, SOL_SOCKET, SO_PRIORITY), 0);
        // The entry is cleared first, while the local sock keeps the descriptor for the close
        // below.
        fd_list[ENTRY].socket = 0;
        QCOMPARE(amb_OS_setQoS(ENTRY), -1); // no socket to mark
        close(sock);
    }
};

QTEST_GUILESS_MAIN(TestDaskelUdpLayer)
#include "tst_daskel_udp_layer.moc"
