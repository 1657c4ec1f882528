// The main program's control path: a status request to a reserved agent through
// AmbProtocol (request, transaction, socket, the answer decoded into its future) against
// the same datagram exchanged on a bare QUdpSocket with the same agent. Both run in one
// event loop and take turns request by request, so that both meet the same load. The
// program's debug log is installed as in the program (its copy to standard error goes to
// /dev/null here). A second run shows the cost of tracing each datagram ("SEND >>>>>",
// "RECV <<<<<") at the default trace level.
//
//   bench_control_path [round trips]     (default 3000; runs daskel from beside it)

#include "agentproto/ambcontrolwords.h"
#include "agentproto/ambprotocol.h"
#include "agentproto/ambreserverequest.h"
#include "agentproto/ambstatusrequest.h"
#include "agentproto/ambsocket.h"
#include "base/debuglog.h"
#include "testsupport/daskelprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WaitMs = 2000;

// Runs the loop until `done` quits it or the wait ends; false on the wait's end.
bool runUntil(QEventLoop &loop)
{
    QTimer limit;
    limit.setSingleShot(true);
    bool late = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        late = true;
        loop.quit();
    });
    limit.start(WaitMs);
    loop.exec();
    return !late;
}

// One status round trip through the protocol; its time in microseconds, or -1.
double throughProtocol(AmbProtocol &protocol)
{
    QElapsedTimer timer;
    timer.start();
    AmbStatusRequest request;
    QEventLoop loop;
    QObject::connect(request.concreteFuture(), &AmbStatusFuture::decoded, &loop, &QEventLoop::quit);
    protocol.sendRequest(&request);
    if (!runUntil(loop))
        return -1;
    return timer.nsecsElapsed() / 1000.0;
}

// The same request on a bare socket; its time in microseconds, or -1.
double bare(QUdpSocket &socket, const QByteArray &datagram)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QByteArray answer;
    const QMetaObject::Connection read = QObject::connect(&socket, &QUdpSocket::readyRead, &loop, [&] {
        while (socket.hasPendingDatagrams()) {
            answer.resize(int(qMax<qint64>(socket.pendingDatagramSize(), 0)));
            socket.readDatagram(answer.data(), answer.size());
        }
        if (!answer.isEmpty())
            loop.quit();
    });
    socket.write(datagram);
    const bool answered = runUntil(loop);
    QObject::disconnect(read);
    if (!answered)
        return -1;
    return timer.nsecsElapsed() / 1000.0;
}

struct Figures {
    double median = 0;
    double mean = 0;
    int lost = 0;
};

Figures figuresOf(std::vector<double> times)
{
    Figures f;
    std::vector<double> kept;
    for (double t : times) {
        if (t < 0)
            ++f.lost;
        else
            kept.push_back(t);
    }
    if (kept.empty())
        return f;
    std::sort(kept.begin(), kept.end());
    f.median = kept[kept.size() / 2];
    for (double t : kept)
        f.mean += t;
    f.mean /= double(kept.size());
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, atoi(argv[1])) : 3000;
    if (!DaskelProcess::isBuilt()) {
        std::printf("bench_control_path: no agent beside it (build daskel first)\n");
        return 0;
    }
    QTemporaryDir folder;
    const quint16 port = unusedUdpPort();
    QProcess agent;
    if (!DaskelProcess::start(agent, folder.path(), {QStringLiteral("-a"), QString::number(port)})) {
        std::printf("bench_control_path: the agent did not start\n");
        return 0;
    }

    AmbProtocol protocol;
    protocol.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    AmbReserveRequest reserve;
    reserve.setBindingTag(QStringLiteral("bench:control:1:sv"));
    protocol.setToken(reserve.reserveToken());
    {
        QEventLoop loop;
        QObject::connect(reserve.future(), &AmbFuture::completed, &loop, &QEventLoop::quit);
        protocol.sendRequest(&reserve);
        if (!runUntil(loop)) {
            std::printf("bench_control_path: the agent could not be reserved\n");
            DaskelProcess::stop(agent);
            return 0;
        }
    }

    QUdpSocket socket;
    socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    AmbMessage status;
    status.setControlWord(AmbControl::CTL_CAP_REQ);
    status.setReserveToken(reserve.reserveToken());
    quint32 transaction = 0;
    auto run = [&](int rounds) {
        std::vector<double> viaProtocol, viaSocket;
        for (int i = 0; i < rounds; ++i) {
            status.setTransactionNum(++transaction);
            // Who goes first alternates too.
            if (i % 2 == 0) {
                viaProtocol.push_back(throughProtocol(protocol));
                viaSocket.push_back(bare(socket, status.toDatagram()));
            } else {
                viaSocket.push_back(bare(socket, status.toDatagram()));
                viaProtocol.push_back(throughProtocol(protocol));
            }
        }
        return std::make_pair(figuresOf(viaProtocol), figuresOf(viaSocket));
    };

    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    installDebugLog(folder.path(), QStringLiteral("bench"));
    const auto quiet = run(count);
    AmbSocket::setTraceLevel(2);
    const auto traced = run(count);
    AmbSocket::setTraceLevel(1);
    removeDebugLog();
    dup2(savedError, STDERR_FILENO);

    std::printf("%d status round trips each with a reserved agent over loopback, taking turns\n", count);
    std::printf("%-48s %10s %10s %6s %7s\n", "", "median µs", "mean µs", "lost", "ratio");
    auto row = [](const char *label, const Figures &f, const Figures &peer) {
        std::printf("%-48s %10.1f %10.1f %6d %6.2fx\n", label, f.median, f.mean, f.lost,
                    peer.median > 0 ? f.median / peer.median : 0.0);
    };
    row("bare QUdpSocket", quiet.second, quiet.second);
    row("AmbProtocol (request, future, decode)", quiet.first, quiet.second);
    row("  again, bare QUdpSocket", traced.second, traced.second);
    row("  again, each datagram traced at default level", traced.first, traced.second);
    std::printf("ratio protocol / bare (median): %.2f   (goal: at most 1.5; with the datagram lines %.2f)\n",
                quiet.second.median > 0 ? quiet.first.median / quiet.second.median : 0.0,
                traced.second.median > 0 ? traced.first.median / traced.second.median : 0.0);
    DaskelProcess::stop(agent);
    return 0;
}
