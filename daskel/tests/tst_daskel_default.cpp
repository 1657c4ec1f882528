// An agent started without arguments or configuration files: the defaults message, then an
// in-band UDP agent on the default control port 18100.
#include "agent_harness.h"

#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace harness;

namespace {
// Whether nothing else holds UDP 18100 on this machine right now.
bool defaultPortFree()
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(18100);
    bool free = bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return free;
}
} // namespace

class TestDaskelDefault : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const bool portFree = defaultPortFree();
        Agent agent;
        agent.process().setArguments({});
        agent.process().start();
        QVERIFY(agent.process().waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(agent.standardOutput().contains(
                                     "No command line parameters or configuration files specified, using default "
                                     "parameters.\n"),
                                 5000);
        if (!portFree) {
            agent.stop();
            QSKIP("UDP 18100 is held by another program; the defaults message alone was checked");
        }
        QVERIFY(agent.waitForError("Daskel in Running state\n"));
        UdpClient client;
        const QByteArray status = client.exchange(request(0x80, 1), 18100).bytes;
        QCOMPARE(status.size(), 540);
        QCOMPARE(be32(status, 452), 3u);     // UDP control layer
        QCOMPARE(be32(status, 456), 18100u); // on the default port
        QCOMPARE(be32(status, 176), 0u);     // no name
        QCOMPARE(agent.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaskelDefault)
#include "tst_daskel_default.moc"
