// Saving when the user's key cannot be had: secrets are left out, never written
// in the clear, and the user is told which profile lost them.

#include "base/notice.h"
#include "network.h"
#include "secretprotector.h"

#include <QDir>
#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest>

// A program of its own: initTestCase makes the key unobtainable before the first test, and the
// tests below run in that state.
class TestNetworkWithoutKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A folder where the key file belongs: it can be neither read nor created.
        QVERIFY(QDir().mkpath(SecretProtector::currentUserKeyFilePath()));
    }

    void secretsAreLeftOutWithAnErrorNotice()
    {
        Notifications notifications;
        NoticeRouter router(&notifications);
        router.install();
        QSignalSpy notices(&notifications, &Notifications::notify);

        Network network;
        network.setName(QStringLiteral("Ward 4"));
        network.setWebAuthPassword(QStringLiteral("portal-pass"));
        SecurityData security;
        security.pskKey = QStringLiteral("psk-in-memory");
        network.setSecurity(security);

        QDomDocument doc;
        QDomElement e = doc.createElement(QStringLiteral("network"));
        network.save(e);
        // Empty, not absent: the attribute is written without its value, while the Network keeps
        // the secret in memory.
        QCOMPARE(e.attribute("pskKey", "missing"), QString());
        QCOMPARE(e.attribute("webAuthPassword", "missing"), QString());
        QCOMPARE(network.security().pskKey, QStringLiteral("psk-in-memory"));

        QCOMPARE(notices.count(), 1);
        const Notice notice = notices.at(0).at(0).value<Notice>();
        QCOMPARE(notice.types(), Notice::Types(Notice::Error));
        QVERIFY(notice.message().contains(QStringLiteral("\"Ward 4\"")));
        // One notice names both lost secrets; wepKey, which was not set, does not appear between
        // them.
        QVERIFY(notice.message().contains(QStringLiteral("webAuthPassword, pskKey")));
        QVERIFY(!notice.message().contains(QStringLiteral("psk-in-memory")));
    }

    void protectedValuesReadAsForeignAndSurvive()
    {
        QString stored;
        // With a key file of its own this protector still works, and its value cannot be read with
        // the current user's key.
        QVERIFY(SecretProtector(QDir::temp().filePath(QStringLiteral("elsewhere.key")))
                    .protect(QStringLiteral("x"), &stored));
        QDomDocument doc;
        QDomElement e = doc.createElement(QStringLiteral("network"));
        e.setAttribute(QStringLiteral("pskKey"), stored);
        Network network;
        network.parse(e, QString());
        QDomElement out = doc.createElement(QStringLiteral("network"));
        network.save(out);
        // Kept as read: needing no key, it is written even here, where a newly entered secret
        // would be left out.
        QCOMPARE(out.attribute("pskKey"), stored);
    }
};

QTEST_GUILESS_MAIN(TestNetworkWithoutKey)
#include "tst_networkwithoutkey.moc"
