/*
 * Checks how an AmbFuture moves between its states, and which signals and error texts come with
 * each move. One data-driven test sends a release request through a real AmbProtocol to a
 * ScriptedPeer, which answers with the code, system error and text of the current row. The other
 * tests drive the future directly through its own methods, with no connection. In both cases
 * QSignalSpy objects are attached before the future is set going, so they see its signals from the
 * start.
 */
#include "ambcontrolwords.h"
#include "ambfuture.h"
#include "ambprotocol.h"
#include "ambreleaserequest.h"
#include "support/scriptedpeer.h"

#include <QSignalSpy>
#include <QtTest>

class TestAmbFuture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariant, so a custom type has to be known to the
        // meta-type system before a spy can record it. This runs once, ahead of the tests.
        qRegisterMetaType<AmbMessage>();
        qRegisterMetaType<AMB::Error>("AMB::Error");
    }

    // Command responses as the agent sends them, through a real protocol.
    void commandResponseOutcome_data()
    {
        QTest::addColumn<qint32>("code");
        QTest::addColumn<qint32>("systemError");
        QTest::addColumn<QByteArray>("text");
        // The length the answer claims for its text, which may differ from the bytes really
        // supplied. Rows with -1 expect the text to be used whole.
        QTest::addColumn<qint64>("textLength");
        // An empty string marks a row that must end in success.
        QTest::addColumn<QString>("errorText");

        const QByteArray noError = "Success";
        QTest::newRow("success") << 0 << 0 << noError << qint64(-1) << QString();
        // The code alone decides the outcome: with code 0, a system error of 104 and its text are
        // ignored.
        QTest::newRow("success with any text") << 0 << 104 << QByteArray("Connection reset by peer") << qint64(-1) << QString();
        QTest::newRow("-811") << -811 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: the Daskel received a bad control message [error=-811]";
        QTest::newRow("-812") << -812 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: invalid flow identifer in the Daskel [error=-812]";
        QTest::newRow("-813") << -813 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: invalid operation in the Daskel [error=-813]";
        // -814 is the code whose message is built from the agent's own text and system error, so
        // it shows errno=10054 and not the code itself.
        QTest::newRow("-814") << -814 << 10054 << QByteArray("Connection reset by peer") << qint64(-1)
                              << "DEVICE SOCKET ERROR: Connection reset by peer [errno=10054]";
        QTest::newRow("-815") << -815 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: Daskel is out of the requested resource [error=-815]";
        QTest::newRow("-816") << -816 << 0 << noError << qint64(-1) << "DEVICE ERROR: Daskel is shutting down [error=-816]";
        QTest::newRow("-817") << -817 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: there is a capabilities mismatch for the requested operation [error=-817]";
        QTest::newRow("-818") << -818 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: authentication failed for this Daskel [error=-818]";
        // For codes with a fixed text, neither the agent's text nor its system error 7 appears in
        // the message.
        QTest::newRow("-819") << -819 << 7 << QByteArray("ignored agent text") << qint64(-1)
                              << "DEVICE ERROR: Daskel is already in use [error=-819]";
        QTest::newRow("-820") << -820 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: general failure to complete requested operation [error=-820]";
        QTest::newRow("-821") << -821 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: failed to complete the scan operation [error=-821]";
        QTest::newRow("-822") << -822 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: operation is not supported [error=-822]";
        QTest::newRow("-823") << -823 << 0 << noError << qint64(-1)
                              << "DEVICE ERROR: failed to enable Quality of Service [error=-823]";
        // Any non-zero code is a failure, even one without a text of its own, and even a positive
        // one as in the next row.
        QTest::newRow("-900") << -900 << 0 << noError << qint64(-1) << "DEVICE ERROR: unknown error [error=-900]";
        QTest::newRow("positive code") << 5 << 0 << noError << qint64(-1) << "DEVICE ERROR: unknown error [error=5]";
        // The answer claims 300 bytes, but only the 128 supplied ones may appear in the message.
        QTest::newRow("length 300 reads all 128 bytes") << -814 << 1 << QByteArray(128, 'a') << qint64(300)
                                                         << "DEVICE SOCKET ERROR: " + QString(128, 'a') + " [errno=1]";
        // The explicit size 17 (10 digits, the zero byte, 6 letters) is needed because QByteArray
        // would otherwise stop at the zero byte itself.
        QTest::newRow("zero byte ends the text") << -814 << 2 << QByteArray("0123456789\0abcdef", 17) << qint64(17)
                                                  << "DEVICE SOCKET ERROR: 0123456789 [errno=2]";
        QTest::newRow("length cuts the text") << -814 << 3 << QByteArray("abcdefgh") << qint64(3)
                                               << "DEVICE SOCKET ERROR: abc [errno=3]";
    }

    void commandResponseOutcome()
    {
        QFETCH(qint32, code);
        QFETCH(qint32, systemError);
        QFETCH(QByteArray, text);
        QFETCH(qint64, textLength);
        QFETCH(QString, errorText);

        ScriptedPeer peer;
        // The lambda holds references to the row values. They are declared before the peer, so
        // they outlive it.
        peer.answerAll([&](const AmbMessage &request) {
            return Answer::commandResponse(request, code, systemError, text, textLength);
        });
        AmbProtocol protocol;
        protocol.connectToHost(peer.address(), peer.port());
        AmbReleaseRequest request;
        AmbFuture *future = request.future();
        QSignalSpy completed(future, &AmbFuture::completed);
        QSignalSpy errors(future, &AmbFuture::error);
        QSignalSpy deviceErrors(future, &AmbFuture::deviceError);
        // Each spy only counts its own signal. This shared list records the order of the two
        // signals relative to each other.
        QList<QString> order;
        connect(future, &AmbFuture::deviceError, this, [&] { order << "deviceError"; });
        connect(future, &AmbFuture::error, this, [&] { order << "error"; });

        protocol.sendRequest(&request, 2000, 1000);
        // Runs the event loop until the future leaves Active. A Timeout also ends this wait, and
        // is then caught by the state checks below.
        QVERIFY(QTest::qWaitFor([&] { return future->state() != AmbFuture::Active; }, 3000));

        if (errorText.isEmpty()) {
            QCOMPARE(future->state(), AmbFuture::Complete);
            QCOMPARE(completed.count(), 1);
            QCOMPARE(errors.count(), 0);
            QCOMPARE(deviceErrors.count(), 0);
            return;
        }
        QCOMPARE(future->state(), AmbFuture::Error);
        QCOMPARE(completed.count(), 0);
        // QCOMPARE leaves the function on failure, so the count has to be checked before the first
        // entry is indexed.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), errorText);
        QCOMPARE(deviceErrors.count(), 1);
        QCOMPARE(deviceErrors[0][0].value<AMB::Error>(), AMB::Error(code));
        // The signal carries the raw system error even where the text leaves it out, such as 7 for
        // code -819.
        QCOMPARE(deviceErrors[0][1].toInt(), systemError);
        QCOMPARE(order, (QList<QString>{"deviceError", "error"}));
    }

    void plainFutureRefusesPayloads()
    {
        AmbFuture future;
        QSignalSpy errors(&future, &AmbFuture::error);
        QSignalSpy completed(&future, &AmbFuture::completed);
        AmbMessage answer;
        answer.setControlWord(AmbControl::CTL_STAT_RESP);
        answer.setPayload("values");
        future.startTransaction();
        // The base class has no way to decode payload bytes, so any payload turns the answer into
        // a protocol error.
        future.decodeMessage(answer);
        QCOMPARE(future.state(), AmbFuture::Error);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("PROTOCOL ERROR: messages with payloads require Future subclass"));

        answer.setPayload(QByteArray());
        // The same future can be used again after an error: a new transaction with an empty
        // payload completes.
        future.startTransaction();
        future.decodeMessage(answer);
        QCOMPARE(future.state(), AmbFuture::Complete);
        QCOMPARE(completed.count(), 1);
    }

    void statesAndTexts()
    {
        AmbFuture future;
        // A new future counts as Complete until a transaction starts.
        QCOMPARE(future.state(), AmbFuture::Complete);
        QSignalSpy errors(&future, &AmbFuture::error);
        QSignalSpy timeouts(&future, &AmbFuture::timeout);
        QSignalSpy deviceErrors(&future, &AmbFuture::deviceError);

        future.startTransaction();
        QCOMPARE(future.state(), AmbFuture::Active);
        future.setTimeout();
        QCOMPARE(future.state(), AmbFuture::Timeout);
        QCOMPARE(timeouts.count(), 1);

        // The setters do not need an Active future: this one goes from Timeout to Error with no
        // new transaction in between.
        future.setSocketError(QAbstractSocket::NetworkError, QStringLiteral("Network unreachable"));
        QCOMPARE(future.state(), AmbFuture::Error);
        // takeFirst() empties the spy again, so each later check sees only the newest error.
        QCOMPARE(errors.takeFirst()[0].toString(), QStringLiteral("SOCKET ERROR: Network unreachable"));

        future.setProtocolError(QStringLiteral("disconnect with pending transactions"));
        QCOMPARE(errors.takeFirst()[0].toString(), QStringLiteral("PROTOCOL ERROR: disconnect with pending transactions"));

        // A code of 0 given as a device error still fails, without deviceError.
        future.setDeviceError(AMB::Success, 0, QStringLiteral("x"));
        QCOMPARE(future.state(), AmbFuture::Error);
        QCOMPARE(deviceErrors.count(), 0);
        QCOMPARE(errors.takeFirst()[0].toString(), QStringLiteral("DEVICE ERROR: unknown error [error=0]"));
    }
};

// Provides main() with a QCoreApplication, which gives the sockets an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestAmbFuture)
#include "tst_ambfuture.moc"
