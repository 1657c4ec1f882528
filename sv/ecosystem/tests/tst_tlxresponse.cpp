/*
 * Table-driven checks of the text side of the console protocol, run without a socket. A slot whose
 * name ends in _data fills a table, and QtTest runs the slot of the same name once per row; QFETCH
 * looks columns up by name, so a column's name and type must agree in both. The slots for
 * requests, ids and tags compare return values, while those for responses fill a TlxResponseImpl
 * directly, standing in for the command queue. The trace slots pin which bytes stay out of the
 * log.
 */
#include "tlxprotocol.h"
#include "tlxrequest.h"
#include "tlxrequestid.h"
#include "tlxresponse.h"
#include "tlxtracetext.h"

#include <QSignalSpy>
#include <QtTest>

// Request lines, request ids, reading replies by tag, and the trace forms of both.
class TestTlxResponse : public QObject
{
    Q_OBJECT
private slots:
    void encode_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("line");
        // The expected lines have no CR LF: encode leaves the line end to the socket, which
        // appends it when writing.
        QTest::newRow("one argument") << 7u << "list" << QStringList{"ports"} << QByteArray("7 list ports");
        QTest::newRow("no arguments") << 1u << "purge" << QStringList{} << QByteArray("1 purge");
        // 4294967295 is the largest quint32 and ten digits long, the longest commandID that the
        // protocol's replyId still reads.
        QTest::newRow("largest id") << 4294967295u << "getPortInfo" << QStringList{"p1"}
                                    << QByteArray("4294967295 getPortInfo p1");
        QTest::newRow("several, in order") << 12u << "createClient" << QStringList{"name=a", "count=2", "x"}
                                           << QByteArray("12 createClient name=a count=2 x");
        // One QChar becomes the two bytes c3 a9; a Latin-1 conversion would give the single byte
        // e9 and fail here.
        QTest::newRow("UTF-8") << 3u << "alias" << QStringList{QStringLiteral("caf\u00e9")}
                               << QByteArray("3 alias caf\xc3\xa9");
    }
    void encode()
    {
        QFETCH(quint32, id);
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, line);
        QCOMPARE(TlxRequest(command, arguments).encode(id), line);
    }

    void requestIds_data()
    {
        QTest::addColumn<quint32>("last");
        QTest::addColumn<quint32>("next");
        // Each login sets the last id to 0, so the first command of a connection is number 1.
        QTest::newRow("after login") << 0u << 1u;
        QTest::newRow("counting") << 41u << 42u;
        QTest::newRow("to the largest") << 4294967294u << 4294967295u;
        // The unsigned addition overflows to 0, which must be skipped: replyId yields 0 for a
        // reply without a readable commandID, so a command numbered 0 would accept such a reply as
        // its own.
        QTest::newRow("wraps past 0 to 1") << 4294967295u << 1u;
    }
    void requestIds()
    {
        QFETCH(quint32, last);
        QFETCH(quint32, next);
        QCOMPARE(nextRequestId(last), next);
    }

    void tagValue_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty text") << QByteArray() << QByteArray("cmdStatus") << QByteArray();
        QTest::newRow("plain") << QByteArray("<responseMsg><commandID>12</commandID></responseMsg>")
                               << QByteArray("commandID") << QByteArray("12");
        QTest::newRow("first of two") << QByteArray("<a>one</a><a>two</a>") << QByteArray("a") << QByteArray("one");
        // "<port>" starts at 4, so the value starts at 10 and, with no "</port>" after it, runs to
        // the end, line break included.
        QTest::newRow("no closing tag") << QByteArray("<x/><port>'WLAN' rest\nmore") << QByteArray("port")
                                        << QByteArray("'WLAN' rest\nmore");
        QTest::newRow("missing tag") << QByteArray("<cmdStatus>ok</cmdStatus>") << QByteArray("commandID")
                                     << QByteArray();
        // Inner tags come back untouched, so the result can be passed to tagValue again to read
        // one of them.
        QTest::newRow("nested, whole") << QByteArray("<portStats><TXIPOctetsOKRate>5</TXIPOctetsOKRate><RX>1</RX></portStats>")
                                       << QByteArray("portStats")
                                       << QByteArray("<TXIPOctetsOKRate>5</TXIPOctetsOKRate><RX>1</RX>");
        QTest::newRow("case-sensitive") << QByteArray("<CmdStatus>ok</CmdStatus>") << QByteArray("cmdStatus")
                                        << QByteArray();
        QTest::newRow("nothing trimmed") << QByteArray("<v> 'a b' </v>") << QByteArray("v") << QByteArray(" 'a b' ");
        // The closing tag is found right where the value starts, giving length 0; the second <v>
        // is not tried. QCOMPARE treats null and empty byte arrays as equal, so an empty value and
        // a missing tag look the same.
        QTest::newRow("empty value") << QByteArray("<v></v><v>x</v>") << QByteArray("v") << QByteArray();
        // The search text includes the '>', so "<a>" does not match at "<ab>" and is first found
        // at 10.
        QTest::newRow("name is a prefix of another") << QByteArray("<ab>1</ab><a>2</a>") << QByteArray("a")
                                                     << QByteArray("2");
    }
    void tagValue()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, value);
        QCOMPARE(TlxResponse::tagValue(text, tag), value);
    }

    void isOk_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << QByteArray("<responseMsg><cmdStatus>ok</cmdStatus></responseMsg>") << true;
        QTest::newRow("upper case") << QByteArray("<cmdStatus>OK</cmdStatus>") << false;
        QTest::newRow("mixed case") << QByteArray("<cmdStatus>Ok</cmdStatus>") << false;
        QTest::newRow("leading blank") << QByteArray("<cmdStatus> ok</cmdStatus>") << false;
        QTest::newRow("trailing blank") << QByteArray("<cmdStatus>ok </cmdStatus>") << false;
        QTest::newRow("failure") << QByteArray("<cmdStatus>fail_noSuchClient</cmdStatus>") << false;
        // Without a cmdStatus the status is empty, which differs from "ok" and so counts as a
        // failure.
        QTest::newRow("missing") << QByteArray("<responseMsg><commandID>3</commandID></responseMsg>") << false;
        QTest::newRow("time-out reply") << TlxProtocol::TimeoutReply << false;
    }
    void isOk()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        TlxResponseImpl response(TlxRequest("list", {"ports"}));
        QStringList order;
        // Connected before setData, which emits during the call; the handlers run directly, so the
        // list is complete once it returns and no event loop is needed.
        connect(&response, &TlxResponse::error, this, [&] { order << "error"; });
        connect(&response, &TlxResponse::finished, this, [&] { order << "finished"; });
        response.setData(data);
        QCOMPARE(response.isOk(), ok);
        QCOMPARE(response.data(), data);
        // A failed reply still ends with finished, so a caller that waits only for finished is
        // told of every outcome.
        const QStringList expected = ok ? QStringList{"finished"} : QStringList{"error", "finished"};
        QCOMPARE(order, expected);
        QCOMPARE(response.request().command(), QStringLiteral("list"));
    }

    void timeoutReply()
    {
        QCOMPARE(TlxProtocol::TimeoutReply, QByteArray("<responseMsg><cmdStatus>fail_timeout</cmdStatus></responseMsg>"));
        TlxResponseImpl response{TlxRequest("purge")};
        response.setData(TlxProtocol::TimeoutReply);
        QCOMPARE(response.status(), QByteArray("fail_timeout"));
    }

    void requestTraceText_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no secret") << QByteArray("4 list ports") << "4 list ports";
        // No list of secrets is passed, so the value must be recognised by its name alone. Name
        // and '=' stay, and blanking stops at the next blank, which keeps security=wpa2.
        QTest::newRow("key in the middle") << QByteArray("5 setup ssid=Lab networkKey=s3cret security=wpa2")
                                           << "5 setup ssid=Lab networkKey= security=wpa2";
        QTest::newRow("password at the end") << QByteArray("6 login password=hunter2") << "6 login password=";
        QTest::newRow("both, twice") << QByteArray("7 a password=p1 networkKey=k1 password=p2")
                                     << "7 a password= networkKey= password=";
        // The name matches in any case but is shown as it was written.
        QTest::newRow("other case") << QByteArray("8 a NetworkKey=k1 x") << "8 a NetworkKey= x";
    }
    void requestTraceText()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        QCOMPARE(tlxRequestTraceText(line), shown);
    }

    void replyTraceText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        // The expected text holds a backslash and an n in place of the line feed, so a reply takes
        // one trace line.
        QTest::newRow("line ends") << QByteArray("<a>1</a>\n<b>2</b>") << "<a>1</a>\\n<b>2</b>";
        QTest::newRow("key and password")
            << QByteArray("<ssid>Lab</ssid><networkKey>s3cret</networkKey>\n<password>pw</password>")
            << "<ssid>Lab</ssid><networkKey></networkKey>\\n<password></password>";
        // With no closing tag the end of the secret is unknown, so everything after the opening
        // tag is left out.
        QTest::newRow("unclosed") << QByteArray("<ok/><password>pw and the rest") << "<ok/><password>";
        QTest::newRow("every client") << QByteArray("<c><networkKey>k1</networkKey></c><c><networkKey>k2</networkKey></c>")
                                      << "<c><networkKey></networkKey></c><c><networkKey></networkKey></c>";
    }
    void replyTraceText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        QCOMPARE(tlxReplyTraceText(text), shown);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTlxResponse)
#include "tst_tlxresponse.moc"
