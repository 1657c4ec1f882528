/*
 * Runs a Repository over loopback UDP against a scripted server and checks both ends: the signals
 * and lookups the client offers, and the datagrams the server received. An attach registers first,
 * then lists the endpoints page by page, and updated() hands over the finished hash, keyed by
 * public address pair. Renewals then repeat at the keep-alive interval until a detach, a timeout
 * or destruction ends the session. Each test builds its own fixture, so no state passes between
 * them. Server behaviour is set before attach(), and results are awaited through the event loop,
 * where the exchange takes place.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "ambrelayprotocol.h"
#include "ambstatusrequest.h"
#include "base/notice.h"
#include "repository.h"
#include "support/reposscript.h"

#include <QHostInfo>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>
#include <memory>

using namespace ReposAnswer;

// Reads four bytes in network order at a payload offset. There is no bounds check, so the caller
// must know that the payload reaches at least offset + 4; the offset need not be aligned.
static quint32 be32(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// The listed agents and the client itself have their public pairs on this address, so entries
// differ by port alone.
static const QHostAddress loopback(QHostAddress::LocalHost);

static EndptAddrPort pair(const char *address, quint32 port)
{
    return EndptAddrPort(QHostAddress(QString::fromLatin1(address)), port);
}

static Endpoint agent(quint32 id, QList<EndptAddrPort> privates = {pair("10.0.0.5", 18100)})
{
    return Endpoint{"agent-" + QByteArray::number(id), id, 1, privates, EndptAddrPort(loopback, 30000 + id)};
}

// Ids start at 1 because id 0 stands for "no entry" in these tests, as in a refused registration.
static QList<Endpoint> agents(int count)
{
    QList<Endpoint> list;
    for (int i = 1; i <= count; ++i)
        list << agent(quint32(i));
    return list;
}

// (start, end) of every list request received.
static QList<QPair<quint32, quint32>> pages(const ScriptedReposServer &server)
{
    // A list request carries its start at payload offset 0 and its end at offset 4. The order of
    // arrival is kept, so a test can compare the whole course of a listing, restarts included.
    QList<QPair<quint32, quint32>> found;
    for (const AmbMessage &m : server.messages(AmbControl::CTL_REPOS_LIST_REQ))
        found << qMakePair(be32(m.payload(), 0), be32(m.payload(), 4));
    return found;
}

// A Repository with short waits, its signals watched, and a scripted server.
struct ClientFixture
{
    // Member order matters. The spies need an existing repository, and on destruction the spies go
    // first, then the repository, then the server, which is therefore still there when the
    // repository signs off.
    ScriptedReposServer server;
    std::unique_ptr<Repository> repo{new Repository};
    QSignalSpy updated{repo.get(), &Repository::updated};
    QSignalSpy errors{repo.get(), &Repository::error};
    QSignalSpy detached{repo.get(), &Repository::detached};

    // The default keep-alive of 60 s keeps renewals out of tests that count messages; tests about
    // renewals or retries pass a few hundred milliseconds instead. Both values must be set before
    // attach() to govern the first exchange.
    ClientFixture(int keepAliveMs = 60000, int requestTimeoutMs = 2000)
    {
        repo->setKeepAliveInterval(keepAliveMs);
        repo->setRequestTimeout(requestTimeoutMs);
    }

    void attach() { repo->attach(QString::number(server.port()), QStringLiteral("127.0.0.1")); }
    // The count runs from the fixture's construction, not from the call. A test that has already
    // seen one update must ask for 2, or this returns at once with the old result.
    bool waitUpdated(int count = 1) { return QTest::qWaitFor([&] { return updated.count() >= count; }, 5000); }
    // Needs at least one recorded update, since last() on an empty spy is invalid; call it after
    // waitUpdated() or after checking the count.
    EndptArxEntryHash lastUpdate() const { return updated.last().at(0).value<EndptArxEntryHash>(); }
};

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name.
class TestRepository : public QObject
{
    Q_OBJECT

private slots:
    void registersAndListsInPages()
    {
        // A 400 ms keep-alive makes two renewals fall within the 3 s wait further down.
        ClientFixture f(400);
        f.server.endpoints = agents(5);
        f.attach();
        QVERIFY(f.waitUpdated());
        QCOMPARE(f.errors.count(), 0);

        const AmbMessage reg = f.server.messages(AmbControl::CTL_REPOS_REG_REQ).first();
        QCOMPARE(reg.toDatagram().size(), 448);
        QCOMPARE(reg.reserveToken(), 0u);
        // The name is NUL-terminated at the start of the payload. The id at offset 128 is still 0,
        // as the server has yet to assign one, and the 24 bytes from offset 136 hold the pair of
        // the client's own socket.
        const QByteArray p = reg.payload();
        QCOMPARE(QString::fromLatin1(p.left(p.indexOf('\0'))), QHostInfo::localHostName());
        QCOMPARE(be32(p, 128), 0u);
        QCOMPARE(be32(p, 132), 1u);
        QCOMPARE(p.mid(136, 24),
                 address(EndptAddrPort(loopback, f.repo->protocol()->socket()->localPort())));

        // Five agents need two requests. The first page brings three entries, so the next request
        // starts at 3, and its end moves along from 7 to 10. The update comes once, after the last
        // page, not per page.
        QCOMPARE(pages(f.server), (QList<QPair<quint32, quint32>>{{0, 7}, {3, 10}}));
        QCOMPARE(f.updated.count(), 1);
        const EndptArxEntryHash hash = f.lastUpdate();
        QCOMPARE(hash.size(), 5);
        for (const Endpoint &e : f.server.endpoints) {
            QCOMPARE(hash.value(e.publicPair).endptId(), e.id);
            QCOMPARE(hash.value(e.publicPair).bindingTag(), QString::fromLatin1(e.name));
        }
        // The client takes its id and public pair from the registration answer, not from the
        // listing: 9 and port 40009 are what the scripted server gives it.
        QCOMPARE(f.repo->ownEntry().endptId(), 9u);
        QCOMPARE(f.repo->ownEntry().publicAddrPort(), EndptAddrPort(loopback, 40009));

        // Renewal with the known id: no new listing.
        QVERIFY(f.server.waitFor(AmbControl::CTL_REPOS_REG_REQ, 3, 3000));
        QCOMPARE(f.server.count(AmbControl::CTL_REPOS_LIST_REQ), 2);
        QCOMPARE(f.updated.count(), 1);
        QCOMPARE(f.errors.count(), 0);
    }

    void attachByHostName()
    {
        ClientFixture f;
        f.repo->attach(QString::number(f.server.port()), QStringLiteral("localhost"));
        QVERIFY(f.waitUpdated());
        // The name must have been resolved to the IPv4 loopback address, where the scripted server
        // is reached.
        QCOMPARE(f.repo->protocol()->socket()->peerAddress(), loopback);
        QCOMPARE(f.server.count(AmbControl::CTL_REPOS_REG_REQ), 1);
    }

    void badServerTextsAreErrors_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("address");
        QTest::newRow("port not a number") << "18x00" << "127.0.0.1";
        QTest::newRow("port 0") << "0" << "127.0.0.1";
        // The .invalid top-level domain is reserved, so this name never resolves and the row needs
        // no particular network.
        QTest::newRow("unknown host") << "18100" << "no-such-host.invalid";
    }

    void badServerTextsAreErrors()
    {
        QFETCH(QString, port);
        QFETCH(QString, address);
        ClientFixture f;
        f.repo->attach(port, address);
        // The wait is generous because the unknown host has to go through a name lookup that may
        // be slow to fail. The bad port rows fail without needing it.
        QVERIFY(QTest::qWaitFor([&] { return f.errors.count() > 0; }, 10000));
        QCOMPARE(f.errors.count(), 1);
        QVERIFY(!f.repo->isConnected());
    }

    void secondAttachOnlyRefreshes()
    {
        ClientFixture f;
        f.server.endpoints = agents(2);
        f.attach();
        QVERIFY(f.waitUpdated());
        AmbProtocol *protocol = f.repo->protocol();
        // The other port and address are ignored while a session exists. The same protocol object
        // stays, no second registration is sent, and the listing simply runs again from 0.
        f.repo->attach(QStringLiteral("18100"), QStringLiteral("10.1.2.3"));
        QVERIFY(f.waitUpdated(2));
        QCOMPARE(f.repo->protocol(), protocol);
        QCOMPARE(f.server.count(AmbControl::CTL_REPOS_REG_REQ), 1);
        QCOMPARE(pages(f.server), (QList<QPair<quint32, quint32>>{{0, 7}, {0, 7}}));
        QCOMPARE(f.lastUpdate().size(), 2);
    }

    void refreshesDuringAListingRestartIt()
    {
        ClientFixture f;
        f.server.endpoints = agents(5);
        f.attach();
        QVERIFY(f.waitUpdated());
        // The first of these calls starts a new listing and the second arrives before its page is
        // answered. Empty texts do no harm here because the session is already attached.
        f.repo->attach(QString(), QString());
        f.repo->attach(QString(), QString());
        QVERIFY(f.waitUpdated(2));
        // Leaves time for a surplus update from the abandoned listing to show up before the count
        // is checked.
        QTest::qWait(200);
        QCOMPARE(f.updated.count(), 2);
        QCOMPARE(f.lastUpdate().size(), 5);
        // Read as three runs: {0, 7}, {3, 10} is the first listing, the lone {0, 7} is the one cut
        // short, and the final two are the restart that produces the second update.
        QCOMPARE(pages(f.server),
                 (QList<QPair<quint32, quint32>>{{0, 7}, {3, 10}, {0, 7}, {0, 7}, {3, 10}}));
    }

    void sharedPublicPairLeavesOneEntry()
    {
        ClientFixture f;
        Endpoint twin = agent(2);
        twin.publicPair = agent(1).publicPair;
        f.server.endpoints = {agent(1), twin};
        f.attach();
        QVERIFY(f.waitUpdated());
        QTest::qWait(100);
        QCOMPARE(f.updated.count(), 1);
        QCOMPARE(f.lastUpdate().size(), 1);
        // The end of a listing must be judged by entries received, not by hash size. Two were
        // announced and two arrived, though the hash holds one; comparing with the hash size would
        // ask for another page.
        QCOMPARE(f.server.count(AmbControl::CTL_REPOS_LIST_REQ), 1);
    }

    // A hostile server that gives three new endpoints on every page and claims
    // ever more: the listing ends at what a server's table holds and at the
    // first page's total, and the rest is refused with a warning.
    void endlessListingEndsAtItsBound_data()
    {
        QTest::addColumn<quint32>("firstTotal");
        QTest::addColumn<quint32>("laterTotal");
        QTest::addColumn<int>("kept");
        // The last column is the number of entries the client keeps: 999 where its own bound
        // applies, 10 where the first page's total is the lower limit.
        QTest::newRow("total 0xFFFFFFFF") << 0xFFFFFFFFu << 0xFFFFFFFFu << 999;
        QTest::newRow("total grows past the first page's") << 10u << 0xFFFFFFFFu << 10;
    }

    void endlessListingEndsAtItsBound()
    {
        QFETCH(quint32, firstTotal);
        QFETCH(quint32, laterTotal);
        QFETCH(int, kept);
        // Set up ahead of the fixture, so the notice sink outlives the repository that reports to
        // it, and the spy is in place before the listing starts.
        Notifications notifications;
        NoticeRouter router(&notifications);
        router.install();
        QSignalSpy notices(&notifications, &Notifications::notify);
        ClientFixture f;
        // The script captures the row's values by reference, which holds because they are declared
        // before the fixture and so outlive it.
        f.server.setScript([&](const AmbMessage &m, int) -> QList<QByteArray> {
            if (m.controlWord() == AmbControl::CTL_REPOS_REG_REQ)
                return {registerAnswer(m, Endpoint{"sitrova", 9, 0, {}, EndptAddrPort(loopback, 40009)})};
            const quint32 start = be32(m.payload(), 0);
            QList<Endpoint> page;
            // Ids continue from the requested start, so start 3 yields 4, 5 and 6. Distinct ids
            // give distinct public ports, hence no two entries merge in the hash and its size
            // equals the number kept.
            for (quint32 id = start + 1; id <= start + 3; ++id)
                page << Endpoint{"agent-" + QByteArray::number(id), id, 1, {}, EndptAddrPort(loopback, 20000 + id)};
            return {listAnswer(m, start == 0 ? firstTotal : laterTotal, page)};
        });
        f.attach();
        // The larger row takes 333 request and answer rounds, hence the long limit.
        QVERIFY(QTest::qWaitFor([&] { return f.updated.count() > 0; }, 60000));
        QTest::qWait(200);
        QCOMPARE(f.updated.count(), 1);
        QCOMPARE(f.lastUpdate().size(), kept);
        // Rounds up for pages of three: 999 gives 333 requests, and 10 gives 4, where the first
        // three pages bring 9 entries and just one of the fourth page's three is kept.
        QCOMPARE(f.server.count(AmbControl::CTL_REPOS_LIST_REQ), (kept + 2) / 3);
        QCOMPARE(f.errors.count(), 0);
        QCOMPARE(notices.count(), 1);
        const Notice notice = notices.first().first().value<Notice>();
        QCOMPARE(notice.types(), Notice::Types(Notice::Warning));
        // The message names the total claimed later, not the first page's, and %3 is filled in
        // twice with the bound.
        QCOMPARE(notice.message(), QStringLiteral("Reservation & Relay Server 127.0.0.1:%1 claims %2 endpoints, "
                                                  "more than %3: the list ends at %3.")
                                       .arg(f.server.port())
                                       .arg(laterTotal)
                                       .arg(kept));
    }

    void refusedRegistrationIsAnErrorAndRetried_data()
    {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<quint32>("id");
        QTest::newRow("status -850") << RefusedRegister << 9u;
        QTest::newRow("id 0") << ServerVersion << 0u;
    }

    void refusedRegistrationIsAnErrorAndRetried()
    {
        QFETCH(quint32, version);
        QFETCH(quint32, id);
        ClientFixture f(300);
        f.server.registerVersion = version;
        // In the first row the refusal lies in the version field alone. This row keeps a normal
        // version but returns id 0, which the client must treat as a refusal too.
        if (id == 0) {
            // A server that answers with an empty record.
            f.server.setScript([](const AmbMessage &m, int) -> QList<QByteArray> {
                return {registerAnswer(m, Endpoint())};
            });
        }
        f.attach();
        QVERIFY(QTest::qWaitFor([&] { return f.errors.count() > 0; }, 3000));
        QVERIFY2(f.errors[0][0].toString().contains(QStringLiteral("refused the registration")),
                 qPrintable(f.errors[0][0].toString()));
        // The second registration follows after the 300 ms keep-alive interval without another
        // attach(). A refusal, unlike silence, keeps the session connected, and no listing starts
        // before a registration has succeeded.
        QVERIFY(f.server.waitFor(AmbControl::CTL_REPOS_REG_REQ, 2, 3000));
        QCOMPARE(f.server.count(AmbControl::CTL_REPOS_LIST_REQ), 0);
        QCOMPARE(f.updated.count(), 0);
        QCOMPARE(f.repo->ownEntry().endptId(), 0u);
        QVERIFY(f.repo->isConnected());
    }

    // Two unanswered registrations, 45 s (here shortened) apart, then the
    // client gives up until the next attach.
    void noServerReportsAndStops_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("silent server") << true;
        QTest::newRow("nobody listening") << false;
    }

    void noServerReportsAndStops()
    {
        QFETCH(bool, listening);
        ClientFixture f(300, 400);
        f.server.ownId = 0; // silence
        const QString port = QString::number(listening ? f.server.port() : unusedUdpPort());
        // Restarted directly before attach() so that the elapsed time covers the two registration
        // attempts and the pause between them.
        f.server.clock().restart();
        f.repo->attach(port, QStringLiteral("127.0.0.1"));
        QVERIFY(QTest::qWaitFor([&] { return f.errors.count() > 0; }, 5000));
        const qint64 reportedAt = f.server.clock().elapsed();
        QCOMPARE(f.errors[0][0].toString(), QStringLiteral("No response from Reservation & Relay Server"));
        // Giving up also publishes an empty hash, so a view fed by updated() does not keep showing
        // stale endpoints.
        QCOMPARE(f.updated.count(), 1);
        QVERIFY(f.lastUpdate().isEmpty());
        QVERIFY(!f.repo->isConnected());
        // 500 ms per request and 300 ms between them.
        QVERIFY2(reportedAt >= 1300, qPrintable(QString::number(reportedAt)));

        // Longer than another pause and request, 300 + 500 = 800 ms, so a third attempt would show
        // in the numbers below.
        QTest::qWait(1200);
        QCOMPARE(f.errors.count(), 1);
        if (listening) {
            QList<quint32> numbers;
            for (const AmbMessage &m : f.server.messages(AmbControl::CTL_REPOS_REG_REQ)) {
                // Repeated datagrams of one request carry the same transaction number. Counting
                // distinct numbers gives the attempts, however often each was resent.
                if (!numbers.contains(m.transactionNum()))
                    numbers << m.transactionNum();
            }
            QCOMPARE(numbers, (QList<quint32>{1, 2}));
        }
    }

    void listTimeoutEmptiesTheList()
    {
        ClientFixture f(60000, 400);
        f.server.endpoints = agents(2);
        // Registration is still answered, so the client obtains id 9 and then fails in the
        // listing. That makes this a different failure from a silent server, with its own message.
        f.server.answerLists = false;
        f.attach();
        QVERIFY(QTest::qWaitFor([&] { return f.errors.count() > 0; }, 3000));
        QCOMPARE(f.errors[0][0].toString(),
                 QStringLiteral("Reservation & Relay Server not responding to list command"));
        QCOMPARE(f.updated.count(), 1);
        QVERIFY(f.lastUpdate().isEmpty());
        QVERIFY(!f.repo->isConnected());

        // The server holds this program's entry: a detach still signs it off.
        f.repo->detach();
        QCOMPARE(f.detached.count(), 1);
        QVERIFY(f.server.waitFor(AmbControl::CTL_REPOS_UNREG_REQ, 1));
        // The id assigned earlier must survive the list timeout, because the sign-off at payload
        // offset 128 names the entry by it.
        QCOMPARE(be32(f.server.messages(AmbControl::CTL_REPOS_UNREG_REQ).first().payload(), 128), 9u);
    }

    void resolvesAndFindsAddresses()
    {
        ClientFixture f;
        f.server.endpoints = {agent(1, {pair("10.0.0.5", 18100)}),
                              agent(2, {pair("10.0.0.5", 18100), pair("192.168.1.7", 18100)}),
                              agent(3, {pair("192.168.9.9", 18100)})};
        f.attach();
        QVERIFY(f.waitUpdated());
        Repository &r = *f.repo;
        const EndptAddrPort pub1(loopback, 30001), pub2(loopback, 30002), pub3(loopback, 30003);

        // Three cases: a known public pair yields itself, a private pair yields the public pairs
        // of the agents that have it, and an unknown pair comes back unchanged. Port 18101 shows
        // that address and port must both match.
        QCOMPARE(r.resolveAddress(loopback, 30001), QList<EndptAddrPort>{pub1});
        QCOMPARE(r.resolveAddress(QHostAddress("10.0.0.5"), 18100), (QList<EndptAddrPort>{pub1, pub2}));
        QCOMPARE(r.resolveAddress(QHostAddress("10.0.0.5"), 18101),
                 QList<EndptAddrPort>{pair("10.0.0.5", 18101)});
        // The result follows the order of the addresses passed in: agent 3's comes first here,
        // although its id is higher.
        QCOMPARE(r.resolveAddresses({QHostAddress("192.168.9.9"), QHostAddress("192.168.1.7")}, 18100),
                 (QList<EndptAddrPort>{pub3, pub2}));
        // A tag must match in full, so "agent" finds nothing, and port 0 goes with a lookup by
        // tag. Text that is an address is looked up as a pair instead.
        QCOMPARE(r.findHostAddresses(QStringLiteral("agent-2"), 0), QList<EndptAddrPort>{pub2});
        QCOMPARE(r.findHostAddresses(QStringLiteral("agent"), 0), QList<EndptAddrPort>{});
        QCOMPARE(r.findHostAddresses(QStringLiteral("10.0.0.5"), 18100), (QList<EndptAddrPort>{pub1, pub2}));
    }

    void createsRelayProtocols_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<quint32>("port");
        QTest::addColumn<quint32>("destId");
        // A destId of 0 marks the rows where no endpoint matches and a null pointer is expected.
        QTest::newRow("by tag") << "agent-3" << 0u << 3u;
        QTest::newRow("by public pair") << "127.0.0.1" << 30001u << 1u;
        QTest::newRow("by private pair") << "192.168.1.7" << 18100u << 2u;
        QTest::newRow("unknown tag") << "agent-9" << 0u << 0u;
        QTest::newRow("unknown pair") << "10.0.0.99" << 18100u << 0u;
    }

    void createsRelayProtocols()
    {
        QFETCH(QString, host);
        QFETCH(quint32, port);
        QFETCH(quint32, destId);
        ClientFixture f;
        f.server.endpoints = {agent(1), agent(2, {pair("192.168.1.7", 18100)}), agent(3, {pair("10.0.0.3", 5)})};
        f.attach();
        QVERIFY(f.waitUpdated());
        // Declared after the fixture, so the relay it owns is destroyed before the repository
        // whose socket the relay shares.
        QObject owner;
        AmbRelayProtocol *relay = f.repo->createRelayProtocol(&owner, host, port);
        if (destId == 0) {
            QCOMPARE(relay, nullptr);
            return;
        }
        QVERIFY(relay);
        QCOMPARE(relay->parent(), &owner);
        QCOMPARE(relay->sharedSocket(), f.repo->protocol()->socket());
        QCOMPARE(relay->destId(), destId);
        // The agents are listed in id order from 1, so destId 2 is at index 1.
        const Endpoint &dest = f.server.endpoints[int(destId) - 1];
        QCOMPARE(relay->destTag(), QString::fromLatin1(dest.name));
        QCOMPARE(relay->destAddress(), dest.privates.first().address());
        QCOMPARE(relay->destService(), dest.privates.first().port());
        QCOMPARE(relay->srcId(), 9u);
        QCOMPARE(relay->srcTag(), QHostInfo::localHostName());
    }

    // A status request through a relay made by the client; the server
    // client's own requests go on beside it on the same socket.
    void relayedStatusThroughTheClient()
    {
        ClientFixture f(200);
        f.server.endpoints = {agent(3)};
        // One relay request is answered by two datagrams: the server's own answer, then a relay
        // message back with the ids swapped, to 9 from 3, which wraps the status reply.
        f.server.onRelay = [](const AmbMessage &relay) -> QList<QByteArray> {
            Answer::Status status;
            status.name = "behind nat";
            return {relayAnswer(relay), relayed(relay, 9, 3, Answer::status(innerOf(relay), status))};
        };
        f.attach();
        QVERIFY(f.waitUpdated());
        std::unique_ptr<AmbRelayProtocol> relay(f.repo->createRelayProtocol(nullptr, QStringLiteral("agent-3"), 0));
        QVERIFY(relay);
        AmbStatusRequest request;
        QSignalSpy decoded(request.concreteFuture(), &AmbStatusFuture::decoded);
        // The same request object is sent three times. Waiting for each decoded reply before the
        // next send keeps the rounds apart.
        for (int i = 0; i < 3; ++i) {
            relay->sendRequest(&request, 2000, 100);
            QVERIFY(QTest::qWaitFor([&] { return decoded.count() == i + 1; }, 3000));
            QCOMPARE(decoded.last().at(0).value<AmbStatus>().name(), QStringLiteral("behind nat"));
            QTest::qWait(150); // renewals interleave
        }
        const QList<AmbMessage> relays = f.server.messages(AmbControl::CTL_REPOS_RELAY_REQ);
        QCOMPARE(relays.size(), 3);
        // The outer payload starts with the destination id, 3, followed by the client's own id, 9.
        QCOMPARE(be32(relays[0].payload(), 0), 3u);
        QCOMPARE(be32(relays[0].payload(), 4), 9u);
        // The relay numbers its inner requests from 1 by itself. The third is 3, although the
        // client's registrations have used further numbers on the same socket.
        QCOMPARE(innerOf(relays[2]).transactionNum(), 3u);
        QVERIFY(f.server.waitFor(AmbControl::CTL_REPOS_REG_REQ, 3, 3000)); // renewals go on beside
        QCOMPARE(f.errors.count(), 0);
        QCOMPARE(f.updated.count(), 1);
    }

    void detachWhileAPageIsInFlight()
    {
        ClientFixture f;
        // With list requests unanswered, the page is certain to be pending when detach() is
        // called.
        f.server.answerLists = false;
        f.attach();
        QVERIFY(f.server.waitFor(AmbControl::CTL_REPOS_LIST_REQ, 1));
        // Read before detach(), while the session's socket is still in use, for comparison with
        // the sign-off below.
        const quint16 localPort = f.repo->protocol()->socket()->localPort();
        f.repo->detach();
        QCOMPARE(f.detached.count(), 1);
        QVERIFY(!f.repo->isConnected());
        QVERIFY(f.server.waitFor(AmbControl::CTL_REPOS_UNREG_REQ, 1));
        // An answer or timeout belonging to the abandoned listing must raise neither an error nor
        // a second detached().
        QTest::qWait(100);
        QCOMPARE(f.errors.count(), 0);
        QCOMPARE(f.detached.count(), 1);

        const AmbMessage unreg = f.server.messages(AmbControl::CTL_REPOS_UNREG_REQ).first();
        QCOMPARE(unreg.toDatagram().size(), 476);
        const QByteArray p = unreg.payload();
        QCOMPARE(QString::fromLatin1(p.left(p.indexOf('\0'))), QHostInfo::localHostName());
        // The layout differs from the registration: the id is again at 128, but the local pair
        // starts at 140 instead of 136, and the public pair assigned by the server is at 332.
        QCOMPARE(be32(p, 128), 9u);
        QCOMPARE(p.mid(140, 24), address(EndptAddrPort(loopback, localPort)));
        QCOMPARE(p.mid(332, 24), address(EndptAddrPort(loopback, 40009)));
    }

    void detachAnswersAlsoWithoutASession()
    {
        ClientFixture f;
        f.repo->detach();
        // The signal comes even though there is nothing to sign off, so a caller that waits for it
        // before closing does not hang.
        QCOMPARE(f.detached.count(), 1);
        QCOMPARE(f.server.received().size(), 0);
    }

    void destructionSignsOff()
    {
        ClientFixture f;
        f.attach();
        QVERIFY(f.waitUpdated());
        // Destroys the repository without a detach(). The fixture's pointer is null from here on,
        // so the server alone may be asked.
        f.repo.reset();
        QVERIFY(f.server.waitFor(AmbControl::CTL_REPOS_UNREG_REQ, 1));
    }

    void reattachAfterFailureRegistersAgain()
    {
        ClientFixture f(100, 300);
        // An ownId of 0 keeps the server silent; the 9 set further down lets the same server
        // answer the second attach.
        f.server.ownId = 0;
        f.attach();
        QVERIFY(QTest::qWaitFor([&] { return f.errors.count() > 0; }, 5000));
        f.server.ownId = 9;
        f.server.endpoints = agents(1);
        f.attach();
        // The failed attempt already counted as one update, with an empty hash, so the new listing
        // is the second.
        QVERIFY(f.waitUpdated(2));
        QCOMPARE(f.lastUpdate().size(), 1);
        QVERIFY(f.repo->isConnected());
        QCOMPARE(f.errors.count(), 1);
    }
};

// The sockets and timers need an event loop but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestRepository)
#include "tst_repository.moc"
