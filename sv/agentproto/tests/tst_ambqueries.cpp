/*
 * Runs the three interface query commands and the resync command through complete executions. The
 * queries go through a real AmbProtocol to a scripted agent, whose behaviour is switched between
 * runs to answer, refuse or stay silent. One set of table-driven tests covers the three kinds
 * through their common base class, with a text form of each command's record for comparison. The
 * resync tests need no network: a small QObject stands in for the session and decides when its
 * finished signal comes.
 */
#include "ambcontrolwords.h"
#include "ambprotocol.h"
#include "ifchangeinfocommand.h"
#include "ifinfocommand.h"
#include "oidinfocommand.h"
#include "resynccommand.h"
#include "support/interfaceanswers.h"
#include "support/scriptedpeer.h"

#include <QDataStream>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

// A scripted agent that answers the three interface queries.
struct QueryAgent
{
    ScriptedPeer peer;
    AmbProtocol protocol;
    // 0: answer; another value: refuse with that status; 1: stay silent.
    qint32 outcome = 0;
    QByteArray ssid = "lab";

    QueryAgent()
    {
        protocol.connectToHost(peer.address(), peer.port());
        // The script reads outcome when a datagram arrives, so a test can change the agent's
        // behaviour between two executions. It captures this, so the agent has to stay where it
        // was constructed.
        peer.setScript([this](const AmbMessage &request, int) -> QList<QByteArray> {
            if (outcome == 1)
                return {};
            if (outcome != 0)
                return {Answer::commandResponse(request, outcome)};
            return {answer(request)};
        });
    }

    QByteArray answer(const AmbMessage &request) const
    {
        // QDataStream reads big-endian by default, as the requests are written. An OID request is
        // just these two words; the other queries also begin with the index, and the second word
        // is then not used.
        QDataStream in(request.payload());
        quint32 index = 0, code = 0;
        in >> index >> code;
        switch (request.controlWord()) {
        case AmbControl::CTL_IF_INFO_REQ: {
            Answer::IfInfo info;
            info.index = index;
            info.association.ssid = ssid;
            return Answer::withPayload(request, AmbControl::CTL_IF_INFO_RESP, Answer::ifInfoPayload(info));
        }
        case AmbControl::CTL_IF_CHANGE_INFO_REQ: {
            Answer::Change joined;
            joined.association.ssid = ssid;
            // The list holds a disconnected entry first and a connected one second. The tests
            // depend on this order when they read entries 0 and 1.
            Answer::Change left = joined;
            left.linkState = 5;
            return Answer::withPayload(request, AmbControl::CTL_IF_CHANGE_INFO_RESP,
                                       Answer::ifChangePayload(index, 2, {left, joined}));
        }
        // The OID answer repeats the index and code of the request and uses the SSID bytes as its
        // value, so changing ssid changes the result of all three queries.
        default:
            return Answer::withPayload(request, AmbControl::CTL_OID_RESP,
                                       Answer::oidPayload(index, code, quint32(ssid.size()), ssid));
        }
    }

    // At least one datagram must have been received, since last() needs a non-empty list.
    AmbMessage lastRequest() const { return peer.received().last().message; }
};

// What the tests need of each query command: the command and a text form of its record.
struct Query
{
    // The command is held by its base type. The record function keeps its own shared pointer to
    // the concrete type, so it can reach the getter that only that type has and stays valid as
    // long as it exists.
    std::shared_ptr<InterfaceQueryCommand> command;
    std::function<QString()> record;
    quint32 controlWord;
};

static Query makeQuery(const QString &kind)
{
    if (kind == "info") {
        auto c = std::make_shared<IfInfoCommand>();
        return {c, [c] { return c->ifInfo().ssid(); }, AmbControl::CTL_IF_INFO_REQ};
    }
    if (kind == "change") {
        auto c = std::make_shared<IfChangeInfoCommand>();
        return {c,
                [c] {
                    const IfChangeValues changes = c->ifChangeValues();
                    // value(1) returns a default entry when the list is shorter, so a command
                    // without an answer gives "0:" and the scripted answer gives "2:lab".
                    return QStringLiteral("%1:%2").arg(changes.size()).arg(changes.value(1).ssid());
                },
                AmbControl::CTL_IF_CHANGE_INFO_REQ};
    }
    auto c = std::make_shared<OidInfoCommand>();
    return {c, [c] { return QString::fromLatin1(c->oidValue()); }, AmbControl::CTL_OID_REQ};
}

static bool runToEnd(Command &command)
{
    // The spy must exist before execute, because a command can finish inside that call, for
    // example when no protocol is set. Waiting then would miss the signal already sent and run
    // into the 5 second limit, hence the count is looked at first.
    QSignalSpy finished(&command, &Command::finished);
    command.reset();
    command.execute();
    return finished.count() == 1 || finished.wait(5000);
}

// A session object with the two members a resync needs, nothing else.
class FakeSession : public QObject
{
    Q_OBJECT

public:
    // When true, the finished signal is emitted from within resync(), so the command completes
    // before execute returns. When false, the test emits the signal itself.
    bool finishAtOnce = true;
    int resyncs = 0;

public slots:
    void resync()
    {
        ++resyncs;
        if (finishAtOnce)
            emit resyncFinished();
    }

signals:
    void resyncFinished();
};

class TestAmbQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<AmbMessage>();
    }

    void queryLifecycle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("interface info") << "info" << "lab";
        QTest::newRow("interface changes") << "change" << "2:lab";
        QTest::newRow("driver OID") << "oid" << "lab";
    }

    // A new query asks about interface 1; the answer becomes its record, which
    // a refusal or a lost answer leaves in place; a changed index goes into
    // the same request at the next execution.
    void queryLifecycle()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QueryAgent agent;
        Query query = makeQuery(kind);
        InterfaceQueryCommand &command = *query.command;
        command.setProtocol(&agent.protocol);
        command.setRequestTimeouts(300, 100);
        QCOMPARE(query.record(), kind == "change" ? QStringLiteral("0:") : QString());

        QVERIFY(runToEnd(command));
        QCOMPARE(command.state(), Command::Complete);
        QCOMPARE(query.record(), expected);
        // The index was not set, so the request carries the default of 1.
        const AmbMessage first = agent.lastRequest();
        QCOMPARE(first.controlWord(), query.controlWord);
        QCOMPARE(first.payload().left(4), QByteArray::fromHex("00000001"));
        QCOMPARE(first.payload().size(), kind == "oid" ? 8 : 68);
        const QList<AmbRequest *> requests = command.findChildren<AmbRequest *>();
        // The request object is a child of the command. The list is kept and compared at the end,
        // where an unchanged list shows that later executions reused it.
        QCOMPARE(requests.size(), 1);

        // The agent now refuses. The status text combines the description with the number, and the
        // record of the earlier answer must survive.
        agent.outcome = -820;
        agent.ssid = "other";
        QVERIFY(runToEnd(command));
        QCOMPARE(command.state(), Command::Error);
        QCOMPARE(command.status(), QStringLiteral("DEVICE ERROR: general failure to complete requested operation [error=-820]"));
        QCOMPARE(query.record(), expected);

        // The silent agent lets the 300 ms set above run out. The next run completes again, so
        // neither a refusal nor a timeout leaves the command or the protocol stuck.
        agent.outcome = 1;
        QVERIFY(runToEnd(command));
        QCOMPARE(command.state(), Command::Timeout);
        QCOMPARE(query.record(), expected);

        agent.outcome = 0;
        command.setInterfaceIndex(3);
        QVERIFY(runToEnd(command));
        QCOMPARE(command.state(), Command::Complete);
        QCOMPARE(agent.lastRequest().payload().left(4), QByteArray::fromHex("00000003"));
        QCOMPARE(command.findChildren<AmbRequest *>(), requests);
        QVERIFY(query.record().endsWith("other"));
    }

    void queryWithoutProtocolFailsUntilOneIsSet_data()
    {
        // The rows are shared with the lifecycle test; the column for the expected record is not
        // fetched here.
        queryLifecycle_data();
    }

    void queryWithoutProtocolFailsUntilOneIsSet()
    {
        QFETCH(QString, kind);
        QueryAgent agent;
        Query query = makeQuery(kind);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("PROTOCOLCOMMAND ERROR: .*protocol is not set$"));
        QVERIFY(runToEnd(*query.command));
        QCOMPARE(query.command->state(), Command::Error);
        QCOMPARE(query.command->status(), QStringLiteral("protocol is not set"));
        // No request has been created at this point, so a failed start leaves nothing behind that
        // would have to be updated once a protocol is set.
        QVERIFY(query.command->findChildren<AmbRequest *>().isEmpty());

        query.command->setProtocol(&agent.protocol);
        QVERIFY(runToEnd(*query.command));
        QCOMPARE(query.command->state(), Command::Complete);
        // The success clears the text of the earlier failure.
        QCOMPARE(query.command->status(), QString());
    }

    void queryWhoseProtocolIsGoneFails()
    {
        IfInfoCommand command;
        {
            AmbProtocol protocol;
            command.setProtocol(&protocol);
            QCOMPARE(command.protocol(), &protocol);
        }
        // The command does not own the protocol and notices when it is destroyed. It then behaves
        // as if none had been set, instead of using a dangling pointer.
        QCOMPARE(command.protocol(), nullptr);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("PROTOCOLCOMMAND ERROR: .*protocol is not set$"));
        QVERIFY(runToEnd(command));
        QCOMPARE(command.state(), Command::Error);
    }

    void oidQuerySendsItsCode()
    {
        QueryAgent agent;
        OidInfoCommand command;
        command.setProtocol(&agent.protocol);
        QVERIFY(runToEnd(command));
        // Eight bytes are sent: index 1 and code 0, the defaults. After the setters below they
        // read 00000002 and 0d010206.
        QCOMPARE(agent.lastRequest().payload(), QByteArray::fromHex("0000000100000000"));

        command.setInterfaceIndex(2);
        command.setCode(0x0D010206);
        QVERIFY(runToEnd(command));
        QCOMPARE(agent.lastRequest().payload(), QByteArray::fromHex("000000020d010206"));
        QCOMPARE(command.oidInfo().code(), 0x0D010206u);
        QCOMPARE(command.oidInfo().index(), 2u);
        QCOMPARE(command.oidValue(), QByteArray("lab"));
    }

    void changeQueryExposesTheList()
    {
        QueryAgent agent;
        IfChangeInfoCommand command;
        command.setProtocol(&agent.protocol);
        command.setInterfaceIndex(4);
        QVERIFY(runToEnd(command));
        const AmbClientState state = command.ifChangeInfo();
        QCOMPARE(state.index(), 4u);
        QCOMPARE(state.type(), AmbClient::Wireless);
        QCOMPARE(command.ifChangeValues(), state.ifChangeValues());
        // Entry 0 is the one the agent sent with link state 5, so the order on the wire is the
        // order in the list.
        QCOMPARE(command.ifChangeValues()[0].wlanL2Status(), AmbClient::WlanDisconnected);
        QCOMPARE(command.ifChangeValues()[1].wlanL2Status(), AmbClient::WlanConnected);
        QCOMPARE(command.property("ifChangeValues").value<IfChangeValues>(), state.ifChangeValues());
    }

    void resyncCompletesWithinExecuteWhenTheSessionCannotResync()
    {
        FakeSession session;
        ResyncCommand command;
        command.setDevice(&session);
        QSignalSpy finished(&command, &Command::finished);
        // The session emits its signal during this call, and completion is accepted only from an
        // Active command. The command therefore has to be Active before it calls resync().
        command.execute();
        QCOMPARE(command.state(), Command::Complete);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(session.resyncs, 1);
    }

    void resyncWaitsForTheSession()
    {
        FakeSession session;
        session.finishAtOnce = false;
        ResyncCommand command;
        command.setDevice(&session);
        command.execute();
        QCOMPARE(command.state(), Command::Active);
        emit session.resyncFinished();
        QCOMPARE(command.state(), Command::Complete);

        // A late signal while not Active is refused.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("COMMAND WARNING: .*Command::setComplete not active$"));
        emit session.resyncFinished();
        QCOMPARE(command.state(), Command::Complete);
    }

    void replacedSessionNoLongerCompletesTheCommand()
    {
        FakeSession first;
        FakeSession second;
        first.finishAtOnce = second.finishAtOnce = false;
        ResyncCommand command;
        command.setDevice(&first);
        // Setting a new session must drop the connection to the old one. Otherwise the signal from
        // the first session below would complete a command that waits for the second.
        command.setDevice(&second);
        command.execute();
        QCOMPARE(first.resyncs, 0);
        QCOMPARE(second.resyncs, 1);
        emit first.resyncFinished();
        QCOMPARE(command.state(), Command::Active);
        emit second.resyncFinished();
        QCOMPARE(command.state(), Command::Complete);
    }

    void resyncWithoutSession_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("never set") << "never";
        QTest::newRow("destroyed") << "destroyed";
        QTest::newRow("cannot resync") << "plain";
        QTest::newRow("cleared") << "cleared";
    }

    void resyncWithoutSession()
    {
        QFETCH(QString, how);
        ResyncCommand command;
        // Each way ends with no device: the session dies at the end of its block, the plain object
        // is refused with a warning, or null is set explicitly. The row "never set" enters no
        // branch. Execution then fails with the same status in all four cases.
        if (how == "destroyed") {
            auto session = std::make_unique<FakeSession>();
            command.setDevice(session.get());
        } else if (how == "plain") {
            QObject plain;
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("RESYNCCOMMAND WARNING: .*has no resync\\(\\) and resyncFinished\\(\\)$"));
            command.setDevice(&plain);
        } else if (how == "cleared") {
            FakeSession session;
            command.setDevice(&session);
            command.setDevice(nullptr);
        }
        QCOMPARE(command.device(), nullptr);
        command.execute();
        QCOMPARE(command.state(), Command::Error);
        QCOMPARE(command.status(), QStringLiteral("device not set"));
    }
};

// FakeSession and TestAmbQueries both have Q_OBJECT in this .cpp, so the include below has to
// supply the meta-object code for the two of them.
QTEST_GUILESS_MAIN(TestAmbQueries)
#include "tst_ambqueries.moc"
