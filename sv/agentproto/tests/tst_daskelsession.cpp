/*
 * Starts one agent process on an unused loopback port and takes it through a whole reservation
 * cycle: free, reserved, refused to a second protocol object, released. The requests all go
 * through exchange(), which runs the event loop until the future leaves Active; queryStatus()
 * builds on it to read the agent's own view after each change. The steps of the single test must
 * keep their order, as each status check describes what the request before it left behind.
 */
#include "ambprotocol.h"
#include "ambreleaserequest.h"
#include "ambreserverequest.h"
#include "ambstatusrequest.h"
#include "packetwriter.h"
#include "support/scriptedpeer.h"
#include "testsupport/daskelprocess.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A session with a real agent on loopback: status, reservation, a refused
// second reservation, release.
class TestDaskelSession : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_agent;
    quint16 m_port = 0;

    // Sends the request and waits for its future to end; the future's state.
    static AmbFuture::State exchange(AmbProtocol &protocol, AmbRequest &request)
    {
        protocol.sendRequest(&request);
        // An error ends the wait as soon as a success does; the 8 seconds are used up only when
        // the request gets no outcome.
        const bool ended = QTest::qWaitFor([&] { return request.future()->state() != AmbFuture::Active; }, 8000);
        Q_UNUSED(ended) // a future still Active fails the caller's comparison
        return request.future()->state();
    }

    // When the request fails, the result is a default-constructed status, so a caller sees the
    // failure in the warning and in fields left at their defaults.
    static AmbStatus queryStatus(AmbProtocol &protocol)
    {
        AmbStatusRequest request;
        AmbStatus status;
        // Capturing the local by reference works because exchange() returns before status and
        // request go out of scope.
        connect(request.concreteFuture(), &AmbStatusFuture::decoded, [&](const AmbStatus &s) { status = s; });
        const AmbFuture::State state = exchange(protocol, request);
        if (state != AmbFuture::Complete)
            qWarning("status request ended in state %d", int(state));
        return status;
    }

private slots:
    void initTestCase()
    {
        if (!DaskelProcess::isBuilt())
            QSKIP("daskel is not built");
        m_port = unusedUdpPort();
        // No wait for the agent's start: the first status request's resends cover it.
        QVERIFY(DaskelProcess::start(m_agent, m_dir.path(),
                                     {"-a", QString::number(m_port), "-n", "proto session agent", "-L",
                                      m_dir.filePath("daskel.log")}));
    }

    void cleanupTestCase()
    {
        DaskelProcess::stop(m_agent);
    }

    void reserveQueryRelease()
    {
        // Declared before protocol so that it is destroyed after it: the protocol's socket keeps
        // using this pointer.
        PacketWriter capture(m_dir.filePath("session.cap"));
        AmbProtocol protocol;
        protocol.socket()->setPacketWriter(&capture);
        protocol.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);

        const AmbStatus free = queryStatus(protocol);
        QCOMPARE(free.name(), QStringLiteral("proto session agent"));
        QCOMPARE(free.owner(), QString());
        QCOMPARE(free.protocolVersion(), 3);
        QCOMPARE(free.reserveToken(), 0u);
        QVERIFY(!free.capabilities().contains(QStringLiteral("reserved")));
        QVERIFY(free.capabilities().contains(QStringLiteral("udp")));
        QVERIFY(free.numClients() <= 32);
        QCOMPARE(free.clientIndexList().size(), int(free.numClients()));

        AmbReserveRequest reserve;
        reserve.setBindingTag(QStringLiteral("labpc:tester:4242:sv"));
        quint32 grantedToken = 0;
        connect(reserve.concreteFuture(), &AmbReserveFuture::reserved, [&](quint32 token) { grantedToken = token; });
        // The token is set on the protocol, not just held by the request; the release further down
        // is given none of its own.
        protocol.setToken(reserve.reserveToken());
        QCOMPARE(exchange(protocol, reserve), AmbFuture::Complete);
        QCOMPARE(grantedToken, reserve.reserveToken());

        const AmbStatus taken = queryStatus(protocol);
        QCOMPARE(taken.owner(), QStringLiteral("labpc:tester:4242:sv"));
        QCOMPARE(taken.reserveToken(), reserve.reserveToken());
        QVERIFY(taken.capabilities().contains(QStringLiteral("reserved")));

        // Another program cannot take the agent meanwhile.
        AmbProtocol rival;
        // The rival has its own connection and is never given the granted token. Its status query
        // still succeeds after the refusal, so a reservation keeps others from taking the agent
        // but not from reading its state.
        rival.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
        AmbReserveRequest rivalReserve;
        rivalReserve.setBindingTag(QStringLiteral("otherpc:rival:1:sv"));
        QSignalSpy rivalErrors(rivalReserve.future(), &AmbFuture::error);
        QCOMPARE(exchange(rival, rivalReserve), AmbFuture::Error);
        QCOMPARE(rivalErrors.count(), 1);
        QCOMPARE(rivalErrors[0][0].toString(), QStringLiteral("DEVICE ERROR: Daskel is already in use [error=-819]"));
        QCOMPARE(queryStatus(rival).owner(), QStringLiteral("labpc:tester:4242:sv"));

        AmbReleaseRequest release;
        QCOMPARE(exchange(protocol, release), AmbFuture::Complete);
        const AmbStatus released = queryStatus(protocol);
        QCOMPARE(released.owner(), QString());
        QCOMPARE(released.reserveToken(), 0u);
        QVERIFY(!released.capabilities().contains(QStringLiteral("reserved")));

        QVERIFY(QFileInfo(m_dir.filePath("session.cap")).size() > 24);
    }
};

QTEST_GUILESS_MAIN(TestDaskelSession)
#include "tst_daskelsession.moc"
