/*
 * Secrets are encrypted with protect() and read back with unprotect(), using key files in a
 * temporary folder, and the tests check the stored text, the key file and the outcome when a key
 * does not fit. protect() returns whether it worked and writes the text through its pointer, while
 * unprotect() returns a value together with a foreign flag. The folder is shared by all tests of a
 * run, so each one uses key names of its own.
 */
#include "secretprotector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestSecretProtector : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString keyPath(const QString &name) const { return m_dir.filePath(name); }

    static int modeOf(const QString &path)
    {
        struct stat info;
        // No file mode is negative, so -1 for a missing file fails a comparison instead of passing
        // as a mode.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return -1;
        // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a
        // comparison with 0600 covers those as well.
        return int(info.st_mode & 07777);
    }

private slots:
    void currentUsersKeyLivesInTheConfigFolder()
    {
        const QString configHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QVERIFY(!configHome.isEmpty());
        QCOMPARE(SecretProtector::currentUserKeyFilePath(),
                 configHome + QStringLiteral("/Norvane/Sitrova/secret.key"));
        // Asking for the path must not create the key. This also means that the run needs a fresh
        // XDG_CONFIG_HOME: the protect() call below leaves a key there, and a second run on the
        // same folder would fail here.
        QVERIFY(!QFile::exists(SecretProtector::currentUserKeyFilePath()));

        QString stored;
        QVERIFY(SecretProtector::forCurrentUser().protect(QStringLiteral("s3cret"), &stored));
        QCOMPARE(modeOf(SecretProtector::currentUserKeyFilePath()), 0600);
        QCOMPARE(QFileInfo(SecretProtector::currentUserKeyFilePath()).size(), 32);
    }

    void roundTripsThroughANewInstanceOnTheSameKey()
    {
        // The folders in this path do not exist yet, so protect() has to create them along with
        // the key.
        const QString path = keyPath(QStringLiteral("sub/folder/roundtrip.key"));
        QString stored;
        {
            // The scope ends this instance before the second one reads, so the key can only come
            // from the file.
            SecretProtector first(path);
            QVERIFY(first.protect(QStringLiteral("pässwörd 1"), &stored));
        }
        QVERIFY(!stored.contains(QStringLiteral("pässwörd")));
        // Looks inside the decoded bytes too, since base64 alone would also hide the text from the
        // check above.
        QVERIFY(!QByteArray::fromBase64(stored.toLatin1()).contains(QStringLiteral("pässwörd").toUtf8()));
        // By default the decoder skips invalid characters. This option makes it fail on them, so
        // the whole text has to be base64.
        QVERIFY(QByteArray::fromBase64Encoding(stored.toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors));
        SecretProtector second(path);
        const auto read = second.unprotect(stored);
        QCOMPARE(read.value, QStringLiteral("pässwörd 1"));
        QVERIFY(!read.foreign);
    }

    void sameSecretIsStoredDifferentlyEachTime()
    {
        SecretProtector protector(keyPath(QStringLiteral("nonce.key")));
        QString a, b;
        QVERIFY(protector.protect(QStringLiteral("same"), &a));
        QVERIFY(protector.protect(QStringLiteral("same"), &b));
        // Equal secrets give different texts even under one key, so stored values cannot be
        // compared to find out whether a secret has changed.
        QVERIFY(a != b);
    }

    void emptyStaysEmpty()
    {
        SecretProtector protector(keyPath(QStringLiteral("empty.key")));
        // The junk shows that an empty secret overwrites the output rather than leaving it alone.
        // No key file is needed for it, and none is created.
        QString stored = QStringLiteral("junk");
        QVERIFY(protector.protect(QString(), &stored));
        QVERIFY(stored.isEmpty());
        const auto read = protector.unprotect(QString());
        QVERIFY(read.value.isEmpty());
        QVERIFY(!read.foreign);
        QVERIFY(!QFile::exists(keyPath(QStringLiteral("empty.key"))));
    }

    void plainValuesAreTakenAsTheyStand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("passphrase") << QStringLiteral("correct horse battery");
        // Being decodable is not enough to be taken as protected: such text is returned as it
        // stands and not marked foreign.
        QTest::newRow("valid base64") << QStringLiteral("c2VjcmV0");
        QTest::newRow("hex key") << QStringLiteral("0123456789abcdef0123456789");
        QTest::newRow("not latin") << QStringLiteral("密码");
    }
    void plainValuesAreTakenAsTheyStand()
    {
        QFETCH(QString, text);
        SecretProtector protector(keyPath(QStringLiteral("plain.key")));
        const auto read = protector.unprotect(text);
        QCOMPARE(read.value, text);
        QVERIFY(!read.foreign);
    }

    void anotherUsersValueIsForeign()
    {
        SecretProtector mine(keyPath(QStringLiteral("mine.key")));
        SecretProtector theirs(keyPath(QStringLiteral("theirs.key")));
        QString stored;
        QVERIFY(theirs.protect(QStringLiteral("their secret"), &stored));
        const auto read = mine.unprotect(stored);
        QVERIFY(read.foreign);
        // The stored text comes back unchanged, so a caller that saves it again keeps it readable
        // for the owner of the other key.
        QCOMPARE(read.value, stored);
    }

    void tamperedValueIsForeign()
    {
        SecretProtector protector(keyPath(QStringLiteral("tamper.key")));
        QString stored;
        QVERIFY(protector.protect(QStringLiteral("secret"), &stored));
        QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
        // One bit is flipped in the decoded bytes and not in the base64 text, so the result is
        // still valid base64 and only its content is wrong.
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 1);
        const QString tampered = QString::fromLatin1(bytes.toBase64());
        const auto read = protector.unprotect(tampered);
        QVERIFY(read.foreign);
        QCOMPARE(read.value, tampered);
    }

    void looseKeyFileIsRestrictedToItsOwner()
    {
        const QString path = keyPath(QStringLiteral("loose.key"));
        QString stored;
        QVERIFY(SecretProtector(path).protect(QStringLiteral("x"), &stored));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        // A new instance has to tighten the mode and still use the key, since the value was stored
        // under it.
        SecretProtector again(path);
        QCOMPARE(again.unprotect(stored).value, QStringLiteral("x"));
        QCOMPARE(modeOf(path), 0600);
    }

    void damagedKeyFileIsNeitherUsedNorReplaced()
    {
        const QString path = keyPath(QStringLiteral("short.key"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Nine bytes, where a key file has 32.
        file.write("too short");
        file.close();
        SecretProtector protector(path);
        QString stored = QStringLiteral("untouched");
        QVERIFY(!protector.protect(QStringLiteral("secret"), &stored));
        QCOMPARE(stored, QStringLiteral("untouched"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The failed call must leave the file as it was: a new key written over it would end any
        // chance of restoring the old one.
        QCOMPARE(file.readAll(), QByteArray("too short"));

        // Values that look protected cannot be read with it: kept as they are.
        QString other;
        // Made with an intact key, so that the text has the protected form and is not taken for a
        // plain value.
        QVERIFY(SecretProtector(keyPath(QStringLiteral("good.key"))).protect("y", &other));
        const auto read = protector.unprotect(other);
        QVERIFY(read.foreign);
        QCOMPARE(read.value, other);
    }

    void keyFileIsNotFollowedThroughALink()
    {
        const QString target = keyPath(QStringLiteral("real.key"));
        QString stored;
        QVERIFY(SecretProtector(target).protect(QStringLiteral("x"), &stored));
        const QString link = keyPath(QStringLiteral("link.key"));
        QVERIFY(QFile::link(target, link));
        QString viaLink;
        // The link leads to a good key that works under its own path, so the refusal is due to the
        // link alone.
        QVERIFY(!SecretProtector(link).protect(QStringLiteral("x"), &viaLink));
    }
};

QTEST_GUILESS_MAIN(TestSecretProtector)
#include "tst_secretprotector.moc"
