// An agent told its source address (-i) keeps its flows to it: a flow that names no
// interface binds there, not to every address, so agents bound to different addresses
// of one host can use the same flow ports.
#include "flow_harness.h"

#include <QUdpSocket>
#include <QtTest>

using namespace harness;
using namespace flows;

namespace {
constexpr quint16 PORT = 19760;
constexpr quint16 FLOW_PORT = 19761;
constexpr quint32 TOKEN = 0x50A7CE;
} // namespace

class TestDaskelSourceAddress : public QObject {
    Q_OBJECT

    Agent agent;
    UdpClient client;
    quint32 tn = 10;

    int send(quint32 cw, quint32 flow, const QByteArray &payload = QByteArray())
    {
        Response r = client.exchange(request(cw, ++tn, TOKEN, flow, payload), PORT);
        return r.received ? r.status : 1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(agent.start({"-a", QString::number(PORT), "-i", "127.0.0.1"}), qPrintable(agent.standardError()));
        QCOMPARE(send(0x82, 0, reservePayload("source address")), 0);
    }

    void flowWithoutInterfaceBindsTheSourceAddress()
    {
        Setup s;
        s.mode = Source;
        s.bindPort = FLOW_PORT;
        s.remotePort = FLOW_PORT + 1;
        s.payloadSize = 100;
        s.rate = 10;
        s.frames = 10;
        QCOMPARE(send(0x85, 3, s.payload()), 0);
        // The port is taken at 127.0.0.1 only: another loopback address still has it free.
        QUdpSocket same;
        QVERIFY(!same.bind(QHostAddress(QStringLiteral("127.0.0.1")), FLOW_PORT));
        QUdpSocket other;
        QVERIFY2(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), FLOW_PORT), qPrintable(other.errorString()));
        QCOMPARE(send(0x86, 0), 0);
    }

    void cleanupTestCase()
    {
        QCOMPARE(agent.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelSourceAddress)
#include "tst_daskel_source_address.moc"
