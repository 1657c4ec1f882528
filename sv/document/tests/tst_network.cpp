/*
 * Sends network profiles through save and parse and checks what the XML element and the Network
 * then hold, with special care for the six secrets. Saving protects them with the current user's
 * key, while foreignProtected makes values under a second key file that this user cannot read.
 * Before each test init installs the notice router and a message handler, so a test can count
 * notices with a spy and search the log lines gathered in traceLines. The last tests hold the
 * lists of SecurityOptions to a fixed table.
 */
#include "base/notice.h"
#include "domtesting.h"
#include "network.h"
#include "secretprotector.h"
#include "securityoptions.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Kept at file level because Qt's message handler is a plain function pointer and cannot carry
// state of its own; init empties it before each test.
static QStringList traceLines;

static void captureTrace(QtMsgType, const QMessageLogContext &, const QString &message)
{
    traceLines << message;
}

class TestNetwork : public QObject
{
    Q_OBJECT

    QDomDocument m_doc;
    QTemporaryDir m_dir;
    Notifications m_notifications;
    // Declared after m_notifications, whose address it takes: members are built in this order and
    // destroyed in reverse, so the router is gone before its target.
    NoticeRouter m_router{&m_notifications};

    QDomElement saved(const Network &network)
    {
        QDomElement e = m_doc.createElement(QStringLiteral("network"));
        network.save(e);
        return e;
    }

    QDomElement element(const QMap<QString, QString> &attributes)
    {
        return makeElement(m_doc, QStringLiteral("network"), attributes);
    }

    // Writes the element out as XML text, so that a search covers every attribute in it, also one
    // a test does not know by name.
    static QString documentText(const QDomElement &e)
    {
        QString text;
        QTextStream stream(&text);
        e.save(stream, 1);
        return text;
    }

    // A value protected with another user's key.
    QString foreignProtected(const QString &secret)
    {
        SecretProtector theirs(m_dir.filePath(QStringLiteral("theirs.key")));
        QString stored;
        // QVERIFY returns without a value and so does not compile in a function with a result;
        // qFatal ends the program instead.
        if (!theirs.protect(secret, &stored))
            qFatal("cannot protect");
        return stored;
    }

    // Changes a copy of the current security record and puts it back, so the other security fields
    // keep their values. The suffix differs for each secret, as in pw-web and pw-psk, which makes
    // two mixed-up attributes show.
    static void setAllSecrets(Network &network, const QString &prefix)
    {
        network.setWebAuthPassword(prefix + QStringLiteral("-web"));
        SecurityData security = network.security();
        security.wepKey = prefix + QStringLiteral("-wep");
        security.pskKey = prefix + QStringLiteral("-psk");
        security.eapTlsPassword = prefix + QStringLiteral("-tls");
        security.eapTtlsPassword = prefix + QStringLiteral("-ttls");
        security.leapPassword = prefix + QStringLiteral("-leap");
        network.setSecurity(security);
    }

    static QStringList secretsOf(const Network &network)
    {
        const SecurityData s = network.security();
        return {network.webAuthPassword(), s.wepKey, s.pskKey, s.eapTlsPassword,
                s.eapTtlsPassword, s.leapPassword};
    }

    static const QStringList &secretAttributes()
    {
        static const QStringList names = {"webAuthPassword", "wepKey", "pskKey",
                                          "eapTlsPassword", "eapTtlsPassword", "leapPassword"};
        return names;
    }

private slots:
    // Runs before each test and each data row. The trace is emptied before the handler goes in, so
    // a test sees no line of an earlier one.
    void init()
    {
        m_router.install();
        traceLines.clear();
        qInstallMessageHandler(captureTrace);
    }

    // A null handler brings back Qt's default one; QtTest calls this also after a failed test, so
    // the capture ends with it.
    void cleanup() { qInstallMessageHandler(nullptr); }

    void newRecordsHoldTheirInitialValues()
    {
        const SecurityData s;
        QCOMPARE(s.authenticationMethod, QStringLiteral("Open"));
        QCOMPARE(s.encryptionType, QStringLiteral("None"));
        QCOMPARE(s.wepKeyNumber, 0);
        QCOMPARE(s.eapTtlsValidateCertificate, false);
        // Ties the initial values to the option lists: Open has to stay the first method and None
        // the first type for it, or both places must change together.
        QCOMPARE(s.authenticationMethod, SecurityOptions::authenticationMethods().first());
        QCOMPARE(s.encryptionType, SecurityOptions::encryptionTypes(s.authenticationMethod).first());
        const AddressingData a;
        QCOMPARE(a.isStatic, false);
        QVERIFY(a.ipv4Address.isEmpty());
    }

    void newNetworkWritesEveryAttributeAndReadsBack()
    {
        Network network;
        const QDomElement e = saved(network);
        // Four attributes of the network itself, four for addressing and 21 for security make 29;
        // a field added to the format changes this sum.
        QCOMPARE(e.attributes().count(), 29);
        QCOMPARE(e.attribute("isStatic"), QStringLiteral("0"));
        QCOMPARE(e.attribute("authenticationMethod"), QStringLiteral("Open"));
        QCOMPARE(e.attribute("encryptionType"), QStringLiteral("None"));
        QCOMPARE(e.attribute("wepKeyNumber"), QStringLiteral("0"));
        QVERIFY(e.hasAttribute("eapTlsClienttCertificate"));
        QVERIFY(e.hasAttribute("pskKey"));
        // The second argument is returned only for an absent attribute, so an empty result proves
        // that pskKey is written, and that an empty secret stays empty instead of being protected.
        QCOMPARE(e.attribute("pskKey", "missing"), QString());

        Network read;
        QDomElement copy = e;
        read.parse(copy, QStringLiteral("1.2"));
        QVERIFY(!read.addressing().isStatic);
        QCOMPARE(read.security().authenticationMethod, QStringLiteral("Open"));
        QCOMPARE(read.security().encryptionType, QStringLiteral("None"));
        QCOMPARE(read.security().wepKeyNumber, 0);
        QVERIFY(read.name().isEmpty());
        QVERIFY(read.security().pskKey.isEmpty());
    }

    void everyFieldRoundTrips()
    {
        Network network;
        network.setName(QStringLiteral("Ward 4"));
        network.setSsid(QStringLiteral("WARD4"));
        network.setWebAuthName(QStringLiteral("nurse"));
        network.setAddressing({true, "10.0.0.5", "255.255.255.0", "10.0.0.1"});
        // The values differ from the initial ones, such as WPA2 for Open and 3 for 0, so a field
        // dropped on saving or reading shows.
        SecurityData s;
        s.authenticationMethod = "WPA2";
        s.encryptionType = "AES-CCMP";
        s.keyType = "EAP-TLS";
        s.allowCckm = true;
        s.wepKeyNumber = 3;
        s.wepKeyIsHex = true;
        s.pskIsHex = true;
        s.eapTlsRootCertificate = "root.pem";
        s.eapTlsClientCertificate = "client.pfx";
        s.eapTlsPrivateKey = "client.key";
        s.eapTlsUsername = "tls-user";
        s.eapTtlsRootCertificate = "ttls-root.pem";
        s.eapTtlsUsername = "ttls-user";
        s.eapTtlsAnonymousId = "anonymous";
        s.eapTtlsValidateCertificate = true;
        s.leapUsername = "leap-user";
        network.setSecurity(s);
        // Has to follow setSecurity(s): s holds no secrets, and setting it replaces the whole
        // record, which would wipe five of the six.
        setAllSecrets(network, QStringLiteral("pw"));

        QDomElement e = saved(network);
        // The document spells this attribute with a double t, unlike the field. Writer and reader
        // must keep that spelling, or certificate names in documents written with it are no longer
        // found.
        QCOMPARE(e.attribute("eapTlsClienttCertificate"), QStringLiteral("client.pfx"));
        QVERIFY(!e.hasAttribute("eapTlsClientCertificate"));
        QCOMPARE(e.attribute("allowCckm"), QStringLiteral("1"));
        QCOMPARE(e.attribute("wepKeyNumber"), QStringLiteral("3"));

        Network read;
        read.parse(e, QString());
        QCOMPARE(read.name(), QStringLiteral("Ward 4"));
        QCOMPARE(read.ssid(), QStringLiteral("WARD4"));
        QCOMPARE(read.webAuthName(), QStringLiteral("nurse"));
        const AddressingData a = read.addressing();
        QVERIFY(a.isStatic);
        QCOMPARE(a.ipv4Address, QStringLiteral("10.0.0.5"));
        QCOMPARE(a.subnetMask, QStringLiteral("255.255.255.0"));
        QCOMPARE(a.defaultGateway, QStringLiteral("10.0.0.1"));
        const SecurityData r = read.security();
        QCOMPARE(r.authenticationMethod, s.authenticationMethod);
        QCOMPARE(r.encryptionType, s.encryptionType);
        QCOMPARE(r.keyType, s.keyType);
        QCOMPARE(r.allowCckm, true);
        QCOMPARE(r.wepKeyNumber, 3);
        QCOMPARE(r.wepKeyIsHex, true);
        QCOMPARE(r.pskIsHex, true);
        QCOMPARE(r.eapTlsRootCertificate, s.eapTlsRootCertificate);
        QCOMPARE(r.eapTlsClientCertificate, s.eapTlsClientCertificate);
        QCOMPARE(r.eapTlsPrivateKey, s.eapTlsPrivateKey);
        QCOMPARE(r.eapTlsUsername, s.eapTlsUsername);
        QCOMPARE(r.eapTtlsRootCertificate, s.eapTtlsRootCertificate);
        QCOMPARE(r.eapTtlsUsername, s.eapTtlsUsername);
        QCOMPARE(r.eapTtlsAnonymousId, s.eapTtlsAnonymousId);
        QCOMPARE(r.eapTtlsValidateCertificate, true);
        QCOMPARE(r.leapUsername, s.leapUsername);
        QCOMPARE(secretsOf(read), secretsOf(network));

        // The records are properties too, for the dialogs and scripts.
        QCOMPARE(read.property("security").value<SecurityData>().keyType, s.keyType);
        // setProperty returns true only for a declared, writable property; for an unknown name it
        // would add a dynamic one and return false.
        QVERIFY(read.setProperty("addressing", QVariant::fromValue(AddressingData())));
        QVERIFY(!read.addressing().isStatic);
    }

    void missingAttributesGiveEmptyValues()
    {
        QDomElement e = element({{"name", "Guest"}, {"ssid", "GUEST"}});
        Network network;
        network.setWebAuthName(QStringLiteral("before"));
        network.parse(e, QString());
        QCOMPARE(network.name(), QStringLiteral("Guest"));
        QCOMPARE(network.ssid(), QStringLiteral("GUEST"));
        QVERIFY(network.webAuthName().isEmpty());
        QVERIFY(!network.addressing().isStatic);
        // Empty and not Open: parse does not fall back on the values of a new record, so code
        // using a read network has to expect an empty method.
        QVERIFY(network.security().authenticationMethod.isEmpty());
        QVERIFY(network.security().encryptionType.isEmpty());
    }

    void flagsAndNumbersReadTheQtWay_data()
    {
        QTest::addColumn<QString>("isStatic");
        QTest::addColumn<QString>("wepKeyNumber");
        QTest::addColumn<bool>("expectedStatic");
        QTest::addColumn<int>("expectedNumber");
        // Flags follow QVariant: empty text, 0 and false in any letter case are false and other
        // text is true, so yes counts as true. Numbers that are no int give 0: x, 4.5, and
        // 99999999999, which is above 2147483647.
        QTest::newRow("true, 2") << "true" << "2" << true << 2;
        QTest::newRow("0, x") << "0" << "x" << false << 0;
        QTest::newRow("yes, 4.5") << "yes" << "4.5" << true << 0;
        QTest::newRow("FALSE, empty") << "FALSE" << "" << false << 0;
        QTest::newRow("1, 99999999999") << "1" << "99999999999" << true << 0;
    }
    void flagsAndNumbersReadTheQtWay()
    {
        QFETCH(QString, isStatic);
        QFETCH(QString, wepKeyNumber);
        QFETCH(bool, expectedStatic);
        QFETCH(int, expectedNumber);
        QDomElement e = element({{"isStatic", isStatic}, {"wepKeyNumber", wepKeyNumber}});
        Network network;
        network.parse(e, QString());
        QCOMPARE(network.addressing().isStatic, expectedStatic);
        QCOMPARE(network.security().wepKeyNumber, expectedNumber);
    }

    void secretsAreNeverWrittenInTheClear()
    {
        QSignalSpy notices(&m_notifications, &Notifications::notify);
        Network network;
        network.setName(QStringLiteral("Ward 4"));
        setAllSecrets(network, QStringLiteral("clear-text"));
        const QDomElement e = saved(network);
        QVERIFY(!documentText(e).contains(QStringLiteral("clear-text")));
        for (const QString &name : secretAttributes()) {
            const QString stored = e.attribute(name);
            // An empty value would pass the search above too, so each secret must also have been
            // written.
            QVERIFY2(!stored.isEmpty(), qPrintable(name));
            // By default the Base64 decoder skips characters it does not know, and nearly any text
            // would pass; with this flag the result is false at the first bad one.
            QVERIFY(QByteArray::fromBase64Encoding(stored.toLatin1(),
                                                   QByteArray::AbortOnBase64DecodingErrors));
        }
        QCOMPARE(notices.count(), 0);
        for (const QString &line : qAsConst(traceLines))
            QVERIFY(!line.contains(QStringLiteral("clear-text")));
    }

    void plainSecretLoadsAndIsProtectedWhenSaved()
    {
        QSignalSpy notices(&m_notifications, &Notifications::notify);
        // The leapPassword is valid Base64 yet is taken as plain text, so being Base64 is not
        // enough for a value to count as protected.
        QDomElement e = element({{"name", "Legacy"}, {"pskKey", "plain pre-shared key"},
                                 {"leapPassword", "bGVhcA=="}});
        Network network;
        network.parse(e, QString());
        QCOMPARE(network.security().pskKey, QStringLiteral("plain pre-shared key"));
        QCOMPARE(network.security().leapPassword, QStringLiteral("bGVhcA=="));
        QCOMPARE(notices.count(), 0);

        const QDomElement again = saved(network);
        QVERIFY(!documentText(again).contains(QStringLiteral("plain pre-shared key")));
        SecretProtector &mine = SecretProtector::forCurrentUser();
        QCOMPARE(mine.unprotect(again.attribute("pskKey")).value,
                 QStringLiteral("plain pre-shared key"));
        QCOMPARE(mine.unprotect(again.attribute("leapPassword")).value, QStringLiteral("bGVhcA=="));
    }

    void foreignSecretSurvivesASaveUnchanged()
    {
        const QString theirPsk = foreignProtected(QStringLiteral("their psk"));
        const QString theirLeap = foreignProtected(QStringLiteral("their leap"));
        QSignalSpy notices(&m_notifications, &Notifications::notify);
        QDomElement e = element({{"name", "Ward 4"}, {"pskKey", theirPsk},
                                 {"leapPassword", theirLeap}, {"wepKey", "my plain wep"}});
        Network network;
        network.parse(e, QString());
        // An unreadable secret stays in the field as its stored text, so code using the field gets
        // protected text and not a key.
        QCOMPARE(network.security().pskKey, theirPsk);
        QCOMPARE(network.security().wepKey, QStringLiteral("my plain wep"));

        // One notice for the whole profile, though two secrets are unreadable; it names both
        // attributes.
        QCOMPARE(notices.count(), 1);
        const Notice notice = notices.at(0).at(0).value<Notice>();
        QCOMPARE(notice.types(), Notice::Types(Notice::Warning));
        QVERIFY(notice.message().contains(QStringLiteral("\"Ward 4\"")));
        QVERIFY(notice.message().contains(QStringLiteral("pskKey")));
        QVERIFY(notice.message().contains(QStringLiteral("leapPassword")));
        QVERIFY(!notice.message().contains(theirPsk));

        // Written back exactly as read, also from a copy; the readable one protected.
        Network copy(network);
        // The copy was made after parse, so it has to take over the memory of which fields are
        // foreign; without that it would protect the protected text a second time.
        for (const Network *source : {&network, &copy}) {
            const QDomElement out = saved(*source);
            QCOMPARE(out.attribute("pskKey"), theirPsk);
            QCOMPARE(out.attribute("leapPassword"), theirLeap);
            QVERIFY(out.attribute("wepKey") != QStringLiteral("my plain wep"));
            QCOMPARE(SecretProtector::forCurrentUser().unprotect(out.attribute("wepKey")).value,
                     QStringLiteral("my plain wep"));
        }
        for (const QString &line : qAsConst(traceLines)) {
            QVERIFY(!line.contains(theirPsk));
            QVERIFY(!line.contains(QStringLiteral("my plain wep")));
        }

        // A secret entered anew replaces the foreign one and is protected for us.
        SecurityData security = network.security();
        // Only pskKey changes. leapPassword goes back with the same foreign text and is still
        // written as it was read, so the decision is made for each field.
        security.pskKey = QStringLiteral("new psk");
        network.setSecurity(security);
        const QDomElement changed = saved(network);
        QVERIFY(changed.attribute("pskKey") != theirPsk);
        QCOMPARE(SecretProtector::forCurrentUser().unprotect(changed.attribute("pskKey")).value,
                 QStringLiteral("new psk"));
        QCOMPARE(changed.attribute("leapPassword"), theirLeap);
    }

    // The first parse remembers pskKey as foreign, the second reads a plain value and has to drop
    // that memory. If it did not, the text set at the end would match the remembered one and be
    // written as it stands.
    void readingAgainForgetsEarlierForeignSecrets()
    {
        const QString theirs = foreignProtected(QStringLiteral("their psk"));
        QDomElement foreign = element({{"name", "A"}, {"pskKey", theirs}});
        Network network;
        network.parse(foreign, QString());
        QDomElement plain = element({{"name", "A"}, {"pskKey", "typed"}});
        network.parse(plain, QString());
        // Same text as the foreign value now, but typed by this user: protected.
        SecurityData security = network.security();
        security.pskKey = theirs;
        network.setSecurity(security);
        QVERIFY(saved(network).attribute("pskKey") != theirs);
    }

    void optionListsPairMethodsWithTheirTypes_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("encryption");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("Open") << "Open" << QStringList{"None", "WEP40", "WEP104"} << QStringList();
        QTest::newRow("Shared") << "Shared" << QStringList{"None", "WEP40", "WEP104"} << QStringList();
        const QStringList wpaKeys = {"PSK", "EAP-TLS", "EAP-TTLS", "PEAP-MSCHAPv2", "LEAP", "EAP-FAST"};
        QTest::newRow("WPA") << "WPA" << QStringList{"TKIP", "AES-CCMP"} << wpaKeys;
        QTest::newRow("WPA2") << "WPA2" << QStringList{"TKIP", "AES-CCMP"} << wpaKeys;
        QTest::newRow("DWEP") << "DWEP" << QStringList{"WEP40", "WEP104"}
                              << QStringList{"EAP-TLS", "EAP-TTLS", "PEAP-MSCHAPv2"};
        QTest::newRow("LEAP") << "LEAP" << QStringList{"WEP40", "WEP104"} << QStringList{"LEAP"};
    }
    void optionListsPairMethodsWithTheirTypes()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, encryption);
        QFETCH(QStringList, keys);
        QVERIFY(SecurityOptions::authenticationMethods().contains(method));
        QCOMPARE(SecurityOptions::encryptionTypes(method), encryption);
        QCOMPARE(SecurityOptions::keyTypes(method), keys);
    }

    void methodsAreListedInOrder()
    {
        // The parentheses keep the commas in the braces from splitting the macro's arguments. Open
        // in front is also what the test of initial values counts on.
        QCOMPARE(SecurityOptions::authenticationMethods(),
                 (QStringList{"Open", "Shared", "WPA", "WPA2", "DWEP", "LEAP"}));
    }
};

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
