/*
 * Drives TlxProtocol and its TlxSocket through login, requests, time-outs, floods and logout, with
 * a ConsoleEmulator at the other end of the connection. Each test gets a fresh device, a fresh
 * client and an empty list of captured messages, so it can check the traces as well as the lines
 * the device received. Where the order or shape of the replies matters, a test mutes the device
 * and writes the reply bytes itself. Results come as signals from the event loop, so a spy has to
 * exist before the loop runs. The tests delete the TlxResponse objects that send() returns.
 */
#include "support/consoleemulator.h"
#include "tlxprotocol.h"

#include "base/notice.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Shared by the whole program because a Qt message handler is a plain function without an object.
// init() empties it, so a test sees only its own messages.
static QStringList captured;

static void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    // The message type and context are dropped, so a check on severity has to look for it in the
    // text, as those for "WARNING:" do.
    captured << text;
}

// Plain substring search over everything captured since init(). It tells neither how often nor in
// what order a text came, and a negated check covers only what was traced up to that moment.
static bool traced(const QString &part)
{
    for (const QString &line : qAsConst(captured))
        if (line.contains(part))
            return true;
    return false;
}

// A reply as the device prints it, prompt included.
static QByteArray reply(const QByteArray &id, const QByteArray &status = "ok")
{
    return "<responseMsg><commandID>" + id + "</commandID><cmdStatus>" + status + "</cmdStatus></responseMsg>\r\nready>";
}

// Builds the list type that device->lines() is compared with. The parentheses of the call also
// keep the commas inside the braces from splitting the arguments of the QCOMPARE macro.
static QList<QByteArray> lines(std::initializer_list<const char *> texts)
{
    QList<QByteArray> result;
    for (const char *text : texts)
        result << QByteArray(text);
    return result;
}

// The console client over real loopback TCP against a scripted device console.
class TestTlxProtocol : public QObject
{
    Q_OBJECT

private:
    // Both objects live for one test: init() creates them and cleanup() deletes them.
    ConsoleEmulator *m_device = nullptr;
    TlxProtocol *m_protocol = nullptr;

    // Logs the protocol in to the emulated device.
    bool loggedIn(const QString &userName = TlxSocket::DefaultUserName)
    {
        // The spy comes before login() so that no signal is missed. A ready() emitted inside
        // login() already counts, since wait() would only notice a later one.
        QSignalSpy ready(m_protocol, &TlxProtocol::ready);
        m_protocol->login(m_device->address(), m_device->port(), userName);
        return ready.count() == 1 || ready.wait(5000);
    }

    // Writes the bytes to the console client in pieces of `size`, each read on its own.
    void dribble(const QByteArray &bytes, int size)
    {
        // The size must be above zero or the loop would not advance. mid() shortens the last
        // piece: 7 bytes in pieces of 3 go out as 3, 3 and 1.
        for (int at = 0; at < bytes.size(); at += size) {
            m_device->writeToAll(bytes.mid(at, size));
            // Runs the event loop between the pieces; without it they could pile up and be read as
            // one.
            QTest::qWait(2);
        }
    }

    // An output of 4 MiB without a prompt: refused once the client holds 1 MiB of it,
    // with a warning naming the device; no socket error, the connection goes on.
    void floodRefused()
    {
        // Declared before the router, which keeps its address: locals are destroyed in reverse
        // order, so the router goes first. The traced() checks below need messages to reach
        // capture() with the router installed too.
        Notifications notifications;
        NoticeRouter router(&notifications);
        router.install();
        QSignalSpy notices(&notifications, &Notifications::notify);
        QSignalSpy error(m_protocol, &TlxProtocol::socketError);
        // 4 << 20 is 4194304 bytes, four times the limit of 1048576 named in the warning.
        m_device->writeToAll(QByteArray(4 << 20, 'x'));
        const QString text = QStringLiteral("The device sent more than 1048576 bytes without a prompt");
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
        const Notice notice = notices.first().first().value<Notice>();
        QCOMPARE(notice.types(), Notice::Types(Notice::Warning));
        // The user's notice names the device by address and port, while the trace names the socket
        // object.
        QCOMPARE(notice.message(), QStringLiteral("Ecosystem traffic device 127.0.0.1:%1: ").arg(m_device->port()) + text);
        QVERIFY(traced("WARNING: \"" + m_protocol->socket()->objectName() + "\" " + text));
        // The rest of the output, through its prompt, is dropped without another warning.
        m_device->writeToAll("yyyy\r\nready>");
        QTRY_VERIFY_WITH_TIMEOUT(traced("overlong output dropped up to its prompt"), 10000);
        // Counted only after the trace of the drop, when the whole tail has been read and a second
        // warning would already be here.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(error.count(), 0);
    }

    // Waits for the response's one finished().
    static bool answered(TlxResponse *response, int timeout = 5000)
    {
        // The spy sees only what comes after this point, so the response must still be unfinished
        // when this is called; otherwise the wait runs into its time-out and the result is false.
        QSignalSpy finished(response, &TlxResponse::finished);
        // wait() returns on the first signal; the count also catches a second one emitted in the
        // same turn of the event loop.
        return finished.wait(timeout) && finished.count() == 1;
    }

private slots:
    void init()
    {
        captured.clear();
        // Installed before the objects are created, because the protocol already traces its
        // socket's name while it is constructed.
        qInstallMessageHandler(capture);
        m_device = new ConsoleEmulator(this);
        QVERIFY(m_device->listen());
        m_protocol = new TlxProtocol(this);
    }
    void cleanup()
    {
        // The client goes while its device still exists, and the handler is reset last, so
        // messages from both destructors still go to capture().
        delete m_protocol;
        delete m_device;
        qInstallMessageHandler(nullptr);
    }

    void objectNames()
    {
        TlxProtocol second;
        const QRegularExpression protocolName("^tlx(\\d+)$");
        const QRegularExpression socketName("^tlx:sock(\\d+)$");
        const auto first = protocolName.match(m_protocol->objectName());
        const auto next = protocolName.match(second.objectName());
        QVERIFY(first.hasMatch() && next.hasMatch());
        // Compared relative to the first object, as the numbers go on counting through the program
        // and earlier tests have used some. If init() got tlx5, this one must be tlx6.
        QCOMPARE(next.captured(1).toInt(), first.captured(1).toInt() + 1);
        const auto firstSocket = socketName.match(m_protocol->socket()->objectName());
        const auto nextSocket = socketName.match(second.socket()->objectName());
        QVERIFY(firstSocket.hasMatch() && nextSocket.hasMatch());
        QCOMPARE(nextSocket.captured(1).toInt(), firstSocket.captured(1).toInt() + 1);
        // As a child, the socket is deleted together with its protocol.
        QCOMPARE(m_protocol->socket()->parent(), m_protocol);
        QVERIFY(traced(QStringLiteral("\"%1\" using socket \"%2\"").arg(second.objectName(), second.socket()->objectName())));
        // The lookup by name succeeds only for a registered type, which a queued connection needs
        // to carry the error code.
        QVERIFY(QMetaType::type("QAbstractSocket::SocketError") != QMetaType::UnknownType);
    }

    void loginDialogue_data()
    {
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("readyType");
        // An empty user name stands for calling login() without one. The last row has a device
        // text that names neither known type and must still end in ready().
        QTest::newRow("WiFi, default user") << "WiFi" << QString() << "WiFi";
        QTest::newRow("Ethernet, own user") << "Ethernet" << "surveyor7" << "Ethernet";
        QTest::newRow("neither") << "QX9000 traffic box" << "surveyor7" << "Unknown";
    }
    void loginDialogue()
    {
        QFETCH(QString, deviceType);
        QFETCH(QString, userName);
        QFETCH(QString, readyType);
        m_device->setDeviceType(deviceType);
        QSignalSpy ready(m_protocol, &TlxProtocol::ready);
        if (userName.isEmpty())
            m_protocol->login(m_device->address(), m_device->port());
        else
            m_protocol->login(m_device->address(), m_device->port(), userName);
        QVERIFY(ready.wait(5000));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toString(), readyType);
        // The emulator moves on from its first prompt only on a bare empty line.
        const QString sent = userName.isEmpty() ? TlxSocket::DefaultUserName : userName;
        // A list of exactly one name also proves that the name was sent only once.
        QCOMPARE(m_device->userNames(), QStringList{sent});
        QVERIFY(m_protocol->socket()->isLoggedIn());
        QCOMPARE(m_protocol->socket()->tcpSocket()->peerPort(), m_device->port());
        QCOMPARE(m_protocol->socket()->tcpSocket()->peerAddress(), m_device->address());
        QVERIFY(traced("LOGIN >>>>>"));
        QVERIFY(traced("connect to"));
        QVERIFY2(!traced(sent), "the user name is traced");
        // The device keeps the login dialogue apart from its command lines, so tests can compare
        // lines() from the first command on.
        QVERIFY(m_device->lines().isEmpty());
    }

    void idsFromOneAfterEveryLogin()
    {
        QVERIFY(loggedIn());
        TlxResponse *a = m_protocol->send(TlxRequest("list", {"ports"}));
        TlxResponse *b = m_protocol->send(TlxRequest("list", {"clients"}));
        TlxResponse *c = m_protocol->send(TlxRequest("purge"));
        // Waiting for the last one is enough: commands go out one at a time in order, so a and b
        // have been answered before c is even sent.
        QVERIFY(answered(c));
        QVERIFY(a->isOk() && b->isOk() && c->isOk());
        QCOMPARE(m_device->lines(), lines({"1 list ports", "2 list clients", "3 purge"}));
        QCOMPARE(b->value("commandID"), QByteArray("2"));

        // Still connected: only the trace and the ids change.
        QSignalSpy ready(m_protocol, &TlxProtocol::ready);
        // loggedIn() would not do here, since no second ready() comes on an open connection.
        m_protocol->login(m_device->address(), m_device->port());
        QVERIFY(traced("WARNING: \"" + m_protocol->socket()->objectName() + "\" trying to login when not disconnected."));
        TlxResponse *d = m_protocol->send(TlxRequest("getPortInfo", {"p1"}));
        QVERIFY(answered(d));
        QVERIFY(d->isOk());
        // The id is 1 again after 1 to 3 were used, although the connection is the same.
        QCOMPARE(m_device->lines().last(), QByteArray("1 getPortInfo p1"));
        QCOMPARE(m_device->connectionCount(), 1);
        QCOMPARE(ready.count(), 0);
        QVERIFY(m_protocol->socket()->isLoggedIn());
        qDeleteAll(QList<TlxResponse *>{a, b, c, d});
    }

    void oneCommandInFlight()
    {
        QVERIFY(loggedIn());
        // A muted device still records the lines it gets but does not answer, which leaves the
        // time of each reply to the test.
        m_device->setMute(true);
        QScopedPointer<TlxResponse> first(m_protocol->send(TlxRequest("a")));
        QScopedPointer<TlxResponse> second(m_protocol->send(TlxRequest("b"), 200));
        QScopedPointer<TlxResponse> third(m_protocol->send(TlxRequest("c")));
        QSignalSpy firstDone(first.data(), &TlxResponse::finished);
        QSignalSpy secondDone(second.data(), &TlxResponse::finished);
        QSignalSpy secondError(second.data(), &TlxResponse::error);
        QSignalSpy thirdDone(third.data(), &TlxResponse::finished);
        QTRY_COMPARE(m_device->lines().size(), 1);
        // Gives a wrongly sent second command time to arrive before the lines are compared.
        QTest::qWait(100);
        QCOMPARE(m_device->lines(), lines({"1 a"}));

        m_device->writeToAll(reply("1"));
        QVERIFY(firstDone.wait(5000));
        QVERIFY(first->isOk());
        QTRY_COMPARE(m_device->lines(), lines({"1 a", "2 b"}));

        // The second is answered by its own short time-out, then the third goes out.
        QVERIFY(secondDone.wait(5000));
        // A time-out fills in a fixed reply text, so the caller finds data and a status as after a
        // real answer; error() comes in addition to finished().
        QCOMPARE(second->data(), TlxProtocol::TimeoutReply);
        QCOMPARE(secondError.count(), 1);
        // The request that timed out has used up id 2, so the third gets 3. A late reply to 2 can
        // therefore not be taken for its answer.
        QTRY_COMPARE(m_device->lines(), lines({"1 a", "2 b", "3 c"}));
        QCOMPARE(thirdDone.count(), 0);
        QCOMPARE(firstDone.count(), 1);
        QCOMPARE(secondDone.count(), 1);
    }

    // A finished() handler that sends again must not make a command go out twice.
    void handlerSendsAgain_data()
    {
        QTest::addColumn<bool>("byTimeout");
        QTest::newRow("after a reply") << false;
        QTest::newRow("after a time-out") << true;
    }
    void handlerSendsAgain()
    {
        QFETCH(bool, byTimeout);
        QVERIFY(loggedIn());
        // Chooses the path by which the first response finishes: an answering device gives a
        // reply, a muted one leads to the time-out.
        m_device->setMute(byTimeout);
        QList<TlxResponse *> responses;
        responses << m_protocol->send(TlxRequest("first"), 150);
        // Runs inside the first response's finished(), while the protocol is still dealing with
        // that request, so send() is re-entered at the point where the queue moves on.
        connect(responses.first(), &TlxResponse::finished, this, [&] {
            responses << m_protocol->send(TlxRequest("second"), 150);
            responses << m_protocol->send(TlxRequest("third"), 150);
        });
        QTRY_COMPARE(responses.size(), 3);
        // The data stays empty until the response is finished, and a time-out fills it too, so
        // this wait suits both rows.
        QTRY_VERIFY(!responses.last()->data().isEmpty());
        // Leaves time for a duplicate to reach the device before the lines are compared.
        QTest::qWait(100);
        QCOMPARE(m_device->lines(), lines({"1 first", "2 second", "3 third"}));
        QCOMPARE(responses[2]->isOk(), !byTimeout);
        qDeleteAll(responses);
    }

    // The request in flight has id 1, and none of these texts carries exactly that. "+1", " 1" and
    // "1x" would pass for 1 in a lenient number parser, and 4294967297 is 2^32 + 1, which leaves 1
    // when cut to 32 bits.
    void unreadableCommandIdIgnored_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no commandID") << QByteArray("<responseMsg><cmdStatus>ok</cmdStatus></responseMsg>\r\nready>");
        QTest::newRow("letters") << reply("x1");
        QTest::newRow("trailing letter") << reply("1x");
        QTest::newRow("sign") << reply("+1");
        QTest::newRow("blank") << reply(" 1");
        QTest::newRow("empty") << reply("");
        QTest::newRow("hexadecimal") << reply("0x1");
        QTest::newRow("too large, 1 modulo 2^32") << reply("4294967297");
        QTest::newRow("another id") << reply("2");
    }
    void unreadableCommandIdIgnored()
    {
        QFETCH(QByteArray, text);
        QVERIFY(loggedIn());
        m_device->setMute(true);
        QScopedPointer<TlxResponse> response(m_protocol->send(TlxRequest("list", {"ports"}), 300));
        QTRY_COMPARE(m_device->lines().size(), 1);
        QSignalSpy received(m_protocol->socket(), &TlxSocket::response);
        m_device->writeToAll(text);
        QVERIFY(answered(response.data()));
        // The socket did deliver the text as a complete reply, so it was the protocol that
        // discarded it; without this check, a text that never arrived would pass as well.
        QCOMPARE(received.count(), 1);
        QCOMPARE(response->status(), QByteArray("fail_timeout"));
        QVERIFY(traced("command ID does not match, ignoring response"));
    }

    // A caller may delete a response at any time, but its request keeps its place and its id: the
    // next command waits until the deleted one is answered or times out.
    void deletedResponses()
    {
        QVERIFY(loggedIn());
        m_device->setMute(true);
        TlxResponse *first = m_protocol->send(TlxRequest("a"));
        QScopedPointer<TlxResponse> second(m_protocol->send(TlxRequest("b")));
        QSignalSpy secondDone(second.data(), &TlxResponse::finished);
        delete first;
        m_device->writeToAll(reply("1"));
        QTRY_COMPARE(m_device->lines(), lines({"1 a", "2 b"}));
        // Reply 1 only freed the line; it must not be credited to the request that moved up.
        QCOMPARE(secondDone.count(), 0);
        m_device->writeToAll(reply("2"));
        QVERIFY(secondDone.wait(5000));
        QVERIFY(second->isOk());

        // Deleted before its time-out.
        TlxResponse *third = m_protocol->send(TlxRequest("c"), 100);
        QScopedPointer<TlxResponse> fourth(m_protocol->send(TlxRequest("d"), 100));
        // With no reply coming, only the time-out of the deleted request can let "4 d" go out.
        delete third;
        QVERIFY(answered(fourth.data()));
        QCOMPARE(m_device->lines(), lines({"1 a", "2 b", "3 c", "4 d"}));
    }

    // A late reply and the reply in flight read at once: one text, its first
    // commandID decides, and the command in flight waits for its time-out.
    void twoRepliesReadTogether()
    {
        QVERIFY(loggedIn());
        m_device->setMute(true);
        QScopedPointer<TlxResponse> late(m_protocol->send(TlxRequest("a"), 100));
        // The first request has timed out here, so its reply, written below, comes late while
        // request 2 is in flight.
        QVERIFY(answered(late.data()));
        QScopedPointer<TlxResponse> current(m_protocol->send(TlxRequest("b"), 400));
        QTRY_COMPARE(m_device->lines().size(), 2);
        QSignalSpy received(m_protocol->socket(), &TlxSocket::response);
        // One write, so that both replies are there when the client reads. The prompt between them
        // is not at the end of the data and so does not separate them.
        m_device->writeToAll(reply("1") + reply("2"));
        QVERIFY(answered(current.data()));
        QCOMPARE(current->data(), TlxProtocol::TimeoutReply);
        QCOMPARE(received.count(), 1);
        const QByteArray text = received.at(0).at(0).toByteArray();
        // Only the last prompt and the line break before it are cut off. The prompt in the middle
        // stays, with its CR removed.
        QCOMPARE(text, QByteArray("<responseMsg><commandID>1</commandID><cmdStatus>ok</cmdStatus></responseMsg>\nready>"
                                  "<responseMsg><commandID>2</commandID><cmdStatus>ok</cmdStatus></responseMsg>"));
    }

    void replyInPieces()
    {
        QVERIFY(loggedIn());
        m_device->setSplitReplies(true);
        QSignalSpy received(m_protocol->socket(), &TlxSocket::response);
        QScopedPointer<TlxResponse> plain(m_protocol->send(TlxRequest("list", {"ports"})));
        QVERIFY(answered(plain.data()));
        QCOMPARE(received.count(), 1);
        QCOMPARE(plain->data(), QByteArray("<responseMsg><commandID>1</commandID><cmdStatus>ok</cmdStatus></responseMsg>"));

        // A prompt inside the text does not end the reply; CR bytes are removed.
        m_device->setHandler([](quint32, const QString &, const QStringList &) {
            return QByteArray("<cmdStatus>ok</cmdStatus><note>a\r\nready>b</note>\r\n<x>1</x>");
        });
        QScopedPointer<TlxResponse> inner(m_protocol->send(TlxRequest("list", {"clients"})));
        QVERIFY(answered(inner.data()));
        // One more than before: the inner prompt did not split the reply, even though the device
        // sends it in parts.
        QCOMPARE(received.count(), 2);
        QCOMPARE(inner->data(), QByteArray("<responseMsg><commandID>2</commandID><cmdStatus>ok</cmdStatus>"
                                           "<note>a\nready>b</note>\n<x>1</x></responseMsg>"));
        QVERIFY(inner->isOk());
    }

    void replyInManyWrites_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<int>("valueSize");
        // With 200 value bytes the text is 283 bytes long, 291 with the prompt, which makes 97
        // pieces; the prompt itself arrives as "rea" and "dy>". A piece size of 0 means a single
        // write, and its 300000 bytes stay below the limit of 1048576.
        QTest::newRow("3-byte pieces") << 3 << 200;
        QTest::newRow("300 KB at once") << 0 << 300000;
    }
    void replyInManyWrites()
    {
        QFETCH(int, pieceSize);
        QFETCH(int, valueSize);
        QVERIFY(loggedIn());
        m_device->setMute(true);
        QSignalSpy received(m_protocol->socket(), &TlxSocket::response);
        QScopedPointer<TlxResponse> response(m_protocol->send(TlxRequest("list", {"clients"})));
        QSignalSpy finished(response.data(), &TlxResponse::finished);
        QTRY_COMPARE(m_device->lines().size(), 1);
        const QByteArray value(valueSize, 'v');
        const QByteArray text = "<responseMsg><commandID>1</commandID><cmdStatus>ok</cmdStatus><x>" + value + "</x></responseMsg>";
        if (pieceSize > 0)
            dribble(text + "\r\nready>", pieceSize);
        else
            m_device->writeToAll(text + "\r\nready>");
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(received.count(), 1);
        QCOMPARE(response->data(), text);
        // The value is compared on its own too, to show that it can be extracted whole at this
        // length.
        QCOMPARE(response->value("x"), value);
    }

    // A device that never ends its output is refused at the limit; the connection
    // then answers the next command as before.
    void endlessReplyRefused()
    {
        QVERIFY(loggedIn());
        m_device->setMute(true);
        QSignalSpy received(m_protocol->socket(), &TlxSocket::response);
        // The 3000 ms must outlast floodRefused(), because answered() starts to listen only after
        // it.
        QScopedPointer<TlxResponse> flooded(m_protocol->send(TlxRequest("list", {"clients"}), 3000));
        QTRY_COMPARE(m_device->lines().size(), 1);
        floodRefused();
        // A failed check inside a helper returns from the helper only, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(answered(flooded.data(), 10000));
        QCOMPARE(flooded->status(), QByteArray("fail_timeout"));
        // Neither the part collected before the limit nor the dropped rest was passed on as a
        // reply.
        QCOMPARE(received.count(), 0);

        m_device->setMute(false);
        QScopedPointer<TlxResponse> next(m_protocol->send(TlxRequest("list", {"ports"})));
        QVERIFY(answered(next.data()));
        QCOMPARE(next->data(), QByteArray("<responseMsg><commandID>2</commandID><cmdStatus>ok</cmdStatus></responseMsg>"));
        QVERIFY(m_protocol->socket()->isLoggedIn());
        QCOMPARE(m_device->connectionCount(), 1);
    }

    // Replies that each end in a prompt, 2 MiB of them at once: every one is delivered,
    // none is refused, and the connection answers the next command as before.
    void burstOfRepliesAccepted()
    {
        QVERIFY(loggedIn());
        m_device->setMute(true);
        QSignalSpy received(m_protocol->socket(), &TlxSocket::response);
        QScopedPointer<TlxResponse> first(m_protocol->send(TlxRequest("list", {"clients"})));
        QTRY_COMPARE(m_device->lines().size(), 1);
        const int count = 2500;
        QByteArray burst;
        // The replies carry ids 1 to 2500 and 900 filler bytes each. That makes 2466393 bytes in
        // all, more than twice the limit for output without a prompt, though each reply is under 1
        // KB.
        for (int i = 0; i < count; ++i)
            burst += reply(QByteArray::number(i + 1)).replace("</responseMsg>", QByteArray(900, 'v') + "</responseMsg>");
        QVERIFY(burst.size() > 2 * 1024 * 1024);
        m_device->writeToAll(burst);
        QVERIFY(answered(first.data()));
        QVERIFY(first->isOk());
        // Replies read together arrive as one text in one signal, so the signals may number fewer
        // than 2500; counting the commandID tags inside the texts gives the true number.
        const auto delivered = [&] {
            int replies = 0;
            for (const QList<QVariant> &signal : qAsConst(received))
                replies += signal.at(0).toByteArray().count("<commandID>");
            return replies;
        };
        // The whole burst must be read before the next request, which gets id 2: the burst holds a
        // reply with that id as well.
        QTRY_COMPARE_WITH_TIMEOUT(delivered(), count, 10000);
        QVERIFY(!traced("without a prompt"));

        m_device->setMute(false);
        QScopedPointer<TlxResponse> next(m_protocol->send(TlxRequest("list", {"ports"})));
        QVERIFY(answered(next.data()));
        // The burst's own reply 2 carries the filler, so this exact text proves that the device
        // answered the new request.
        QCOMPARE(next->data(), QByteArray("<responseMsg><commandID>2</commandID><cmdStatus>ok</cmdStatus></responseMsg>"));
    }

    void endlessBannerRefused()
    {
        // A silent device accepts the connection but prints nothing, so the flood is the first
        // output the client sees during login.
        m_device->setSilent(true);
        QSignalSpy ready(m_protocol, &TlxProtocol::ready);
        m_protocol->login(m_device->address(), m_device->port());
        // writeToAll() reaches only connections that are open, so the device must have accepted
        // this one first.
        QTRY_COMPARE(m_device->openConnectionCount(), 1);
        floodRefused();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ready.count(), 0);
        QVERIFY(!m_protocol->socket()->isLoggedIn());
    }

    void logoutEmptiesQueue()
    {
        QVERIFY(loggedIn());
        m_device->setMute(true);
        QScopedPointer<TlxResponse> first(m_protocol->send(TlxRequest("a"), 300));
        QScopedPointer<TlxResponse> second(m_protocol->send(TlxRequest("b"), 300));
        QSignalSpy firstDone(first.data(), &TlxResponse::finished);
        QSignalSpy secondDone(second.data(), &TlxResponse::finished);
        QSignalSpy disconnected(m_protocol, &TlxProtocol::disconnected);
        QTRY_COMPARE(m_device->lines().size(), 1);
        m_protocol->logout();
        QVERIFY(disconnected.wait(5000));
        // Longer than both 300 ms time-outs, so a timer left running after logout() would have
        // fired by now.
        QTest::qWait(500);
        QCOMPARE(disconnected.count(), 1);
        // The waiting "b" is discarded, and "quit" goes out without an id even though "1 a" is
        // unanswered.
        QCOMPARE(m_device->lines(), lines({"1 a", "quit"}));
        // Requests dropped by logout() never report finished(), so a caller must not rely on that
        // signal alone; the response objects still have to be deleted.
        QCOMPARE(firstDone.count(), 0);
        QCOMPARE(secondDone.count(), 0);
        QVERIFY(!m_protocol->socket()->isLoggedIn());
        QVERIFY(traced("disconnected from"));

        // A new login starts a new connection with ids from 1.
        m_device->setMute(false);
        QVERIFY(loggedIn());
        QScopedPointer<TlxResponse> again(m_protocol->send(TlxRequest("c")));
        QVERIFY(answered(again.data()));
        QVERIFY(again->isOk());
        QCOMPARE(m_device->lines().last(), QByteArray("1 c"));
        QCOMPARE(m_device->connectionCount(), 2);
    }

    void requestWhileNotConnected()
    {
        QScopedPointer<TlxResponse> response(m_protocol->send(TlxRequest("list", {"ports"}), 200));
        QSignalSpy error(response.data(), &TlxResponse::error);
        // Without a login the request is still accepted and ends by its 200 ms time-out rather
        // than inside send(), where this spy would come too late.
        QVERIFY(answered(response.data()));
        QCOMPARE(error.count(), 1);
        QCOMPARE(response->data(), TlxProtocol::TimeoutReply);
        QCOMPARE(response->status(), QByteArray("fail_timeout"));
        QVERIFY(traced("WARNING: \"" + m_protocol->socket()->objectName() + "\" trying to send request when not connected"));
    }

    void rejectedUserNameGoesSilent()
    {
        m_device->setRejectUserName(true);
        QSignalSpy ready(m_protocol, &TlxProtocol::ready);
        QSignalSpy disconnected(m_protocol, &TlxProtocol::disconnected);
        QSignalSpy error(m_protocol, &TlxProtocol::socketError);
        m_protocol->login(m_device->address(), m_device->port(), QStringLiteral("bad name!"));
        QTRY_COMPARE(m_device->userNames().size(), 1);
        QTRY_VERIFY(traced("invalid username sent"));
        // Even when the device closes the connection, the client stays quiet: no disconnected(),
        // no socketError() and no second attempt with the name.
        m_device->closeAll();
        QTest::qWait(300);
        QCOMPARE(m_device->userNames().size(), 1);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(error.count(), 0);
        QVERIFY(!m_protocol->socket()->isLoggedIn());
    }

    void rejectionInPieces()
    {
        // The device prints nothing of its own, so the test alone decides how the login text is
        // cut up.
        m_device->setSilent(true);
        m_protocol->login(m_device->address(), m_device->port());
        QTRY_COMPARE(m_device->openConnectionCount(), 1);
        // The code is spread over three pieces, the first ending in "Q", then "T48", then one
        // beginning with "07", so it can be recognised only in the collected text.
        dribble("\r\nQT4807\r\nNames must use only letters and digits\r\n", 3);
        QTRY_VERIFY(traced("invalid username sent"));
    }

    // A silent connection is no longer read: the device's further output waits in
    // the kernel, not in the program.
    void rejectedConnectionBuffersLittle()
    {
        m_device->setRejectUserName(true);
        m_protocol->login(m_device->address(), m_device->port(), QStringLiteral("bad name!"));
        QTRY_VERIFY(traced("invalid username sent"));
        const QTcpSocket *tcp = m_protocol->socket()->tcpSocket();
        m_device->writeToAll(QByteArray(4 << 20, 'x'));
        // Some bytes must have arrived first, or the upper bound below would hold for an empty
        // buffer too.
        QTRY_VERIFY(tcp->bytesAvailable() > 0);
        // A QTcpSocket with an unlimited read buffer keeps fetching from the kernel by itself,
        // even if nobody reads it. The pause gives such a buffer time to grow past the 65536 bytes
        // allowed.
        QTest::qWait(300);
        QVERIFY2(tcp->bytesAvailable() <= 64 * 1024, QByteArray::number(tcp->bytesAvailable()));
    }

    void socketErrorKeepsQueue()
    {
        // Listening on port 0 lets the system pick a free port; once the server is closed nobody
        // listens there, so connecting is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        QSignalSpy error(m_protocol, &TlxProtocol::socketError);
        m_protocol->login(QHostAddress::LocalHost, port);
        QScopedPointer<TlxResponse> response(m_protocol->send(TlxRequest("a"), 400));
        QVERIFY(error.wait(5000));
        QCOMPARE(error.at(0).at(0).value<QAbstractSocket::SocketError>(), QAbstractSocket::ConnectionRefusedError);
        QVERIFY(traced("\"" + m_protocol->objectName() + "\" socket error"));
        QVERIFY(!m_protocol->socket()->errorString().isEmpty());
        // The socket error does not finish the request; it stays queued until its own time-out
        // answers it.
        QVERIFY(answered(response.data()));
        QCOMPARE(response->status(), QByteArray("fail_timeout"));
    }

    void secretsStayOutOfTraces()
    {
        m_device->setHandler([](quint32, const QString &, const QStringList &) {
            return QByteArray("<cmdStatus>ok</cmdStatus><ssid>Lab</ssid>\r\n<networkKey>K3y-9f2</networkKey>"
                              "<password>Pw-77x</password>");
        });
        // The user name is the third secret, besides the key and the password that appear in both
        // the request and the reply.
        QVERIFY(loggedIn(QStringLiteral("opName42")));
        QScopedPointer<TlxResponse> response(m_protocol->send(
            TlxRequest("createClient", {"ssid=Lab", "networkKey=K3y-9f2", "password=Pw-77x", "count=1"})));
        QVERIFY(answered(response.data()));
        // Masking applies to the traces alone: the caller gets the real value, and the device
        // receives the full request line.
        QCOMPARE(response->value("networkKey"), QByteArray("K3y-9f2"));
        QCOMPARE(m_device->lines(), lines({"1 createClient ssid=Lab networkKey=K3y-9f2 password=Pw-77x count=1"}));
        QSignalSpy disconnected(m_protocol, &TlxProtocol::disconnected);
        m_protocol->logout();
        QVERIFY(disconnected.wait(5000));

        // The names of the secret fields stay and only their values go, while harmless ones such
        // as ssid and count are kept. In the traced reply a line break shows as a backslash and an
        // n, which keeps each trace on one line.
        QVERIFY(traced("SEND >>>>> 1 createClient ssid=Lab networkKey= password= count=1"));
        QVERIFY(traced("RECV <<<<< <responseMsg><commandID>1</commandID><cmdStatus>ok</cmdStatus><ssid>Lab</ssid>"
                       "\\n<networkKey></networkKey><password></password></responseMsg>"));
        QVERIFY(traced("SEND >>>>> quit"));
        for (const char *secret : {"K3y-9f2", "Pw-77x", "opName42"})
            QVERIFY2(!traced(secret), secret);

        // Every line of the console client begins with its object's name.
        const QRegularExpression start(QStringLiteral("^T[0-9:.]+ TLX(SOCKET|PROTOCOL) (WARNING: )?\"(%1|%2)\" ")
                                           .arg(m_protocol->objectName(), m_protocol->socket()->objectName()));
        int clientLines = 0;
        for (const QString &line : qAsConst(captured)) {
            // Skips messages from elsewhere, which need not follow this form.
            if (!line.contains(QRegularExpression("^T[0-9:.]+ TLX(SOCKET|PROTOCOL) ")))
                continue;
            ++clientLines;
            QVERIFY2(start.match(line).hasMatch(), qPrintable(line));
        }
        // Keeps the loop from passing when it found few or no client lines to check.
        QVERIFY(clientLines >= 6);
    }
};

// Runs the tests under a QCoreApplication: sockets and timers need its event loop, but no display
// is needed.
QTEST_GUILESS_MAIN(TestTlxProtocol)
#include "tst_tlxprotocol.moc"
