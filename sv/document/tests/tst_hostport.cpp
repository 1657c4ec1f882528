// The one strict reader of typed host[:port] texts, as a table of what it takes and
// what it refuses.
#include "hostport.h"

#include <QtTest>

// QtTest calls readsOrRefuses() once for each row that readsOrRefuses_data() adds, pairing the two
// by the _data suffix, so a new case needs only a new row.
class TestHostPort : public QObject
{
    Q_OBJECT

private slots:
    void readsOrRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host"); // empty with an error: refused
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("error");

        // The refused text stands in the message exactly as typed, which is why each such row
        // repeats its input in arg().
        const QString neither = QStringLiteral("\"%1\" is neither a host name nor an IPv4 address.");
        const QString control = QStringLiteral("The address may not hold control characters.");
        QTest::newRow("quad") << "10.0.0.1" << "10.0.0.1" << "" << "";
        QTest::newRow("quad and port") << "127.0.0.1:18100" << "127.0.0.1" << "18100" << "";
        QTest::newRow("name") << "lab-host.example." << "lab-host.example." << "" << "";
        QTest::newRow("name with digits") << "ap1.b2" << "ap1.b2" << "" << "";
        // An empty host is accepted when a port follows the colon, so only the error column tells
        // a refusal from a result.
        QTest::newRow("port only") << ":7000" << "" << "7000" << "";
        QTest::newRow("blanks around") << "  host:80 " << "host" << "80" << "";
        // Shorthand and other numeric forms a resolver would read as addresses.
        QTest::newRow("two parts") << "127.1" << "" << "" << neither.arg("127.1");
        QTest::newRow("hex part") << "0x7f.1" << "" << "" << neither.arg("0x7f.1");
        QTest::newRow("hex whole") << "0x7f000001" << "" << "" << neither.arg("0x7f000001");
        QTest::newRow("one number") << "2130706433" << "" << "" << neither.arg("2130706433");
        QTest::newRow("octal quad") << "010.0.0.1" << "" << "" << neither.arg("010.0.0.1");
        QTest::newRow("five parts") << "1.2.3.4.5" << "" << "" << neither.arg("1.2.3.4.5");
        QTest::newRow("digits last") << "host.123" << "" << "" << neither.arg("host.123");
        QTest::newRow("quad too big") << "999.999.999.999" << "" << "" << neither.arg("999.999.999.999");
        // Control characters anywhere.
        QTest::newRow("newline before colon") << "a\n:80" << "" << "" << control;
        QTest::newRow("newline in name") << "host\n.example" << "" << "" << control;
        // Blanks around the text are dropped, as in "  host:80 ", but a newline at the end is not:
        // it counts as a control character.
        QTest::newRow("newline at end of port") << "host:80\n" << "" << "" << control;
        QTest::newRow("tab") << "ho\tst" << "" << "" << control;
        // The nul is appended as a QChar because a conversion from a C string would stop at it and
        // test plain "host".
        QTest::newRow("nul") << QStringLiteral("host") + QChar(0) << "" << "" << control;
        QTest::newRow("bidi override") << QStringLiteral("ho") + QChar(0x202e) + "st" << "" << "" << control;
        QTest::newRow("too long") << QString(254, 'a') << "" << "" << neither.arg(QString(254, 'a'));
    }

    void readsOrRefuses()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, error);
        const HostPort read = HostPort::parse(text);
        // The error comes first so that a mismatch shows the message itself. The host and port
        // cells of refused rows are never compared.
        QCOMPARE(read.error, error);
        QCOMPARE(read.ok, error.isEmpty());
        if (read.ok) {
            QCOMPARE(read.host, host);
            QCOMPARE(read.port, port);
        }
    }
};

QTEST_APPLESS_MAIN(TestHostPort)
#include "tst_hostport.moc"
