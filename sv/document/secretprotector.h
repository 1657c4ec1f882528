#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

// Keeps secrets in the project file safe: authenticated encryption with a key that
// belongs to this user on this computer, kept in a key file of mode 0600 that is
// created on first use. The stored form is Base64 text; an empty secret is stored
// empty.
class SecretProtector
{
public:
    explicit SecretProtector(const QString &keyFilePath);
    ~SecretProtector();
    SecretProtector(const SecretProtector &) = delete;
    SecretProtector &operator=(const SecretProtector &) = delete;

    // The protector of the current user, with its key file in the user's
    // configuration folder.
    static SecretProtector &forCurrentUser();
    static QString currentUserKeyFilePath();

    // The stored form of a secret; false (and nothing stored) when no key is at hand.
    bool protect(const QString &secret, QString *stored);

    struct Unprotected
    {
        QString value;
        // The text is protected, but not for this user and computer (or the key
        // cannot be read): value is the stored text itself.
        bool foreign = false;
    };
    // Reads a stored secret. A text that is not in the protected form is a plain
    // secret and taken as it stands.
    Unprotected unprotect(const QString &stored);

private:
    bool ensureKey();

    QString m_keyFilePath;
    QMutex m_mutex;
    QByteArray m_key;
};
