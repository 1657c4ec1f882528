/*
 * Seals secrets with libsodium's secretbox under a key read from a file of the current user. Both
 * protect() and unprotect() take the mutex and then call ensureKey(), which loads the key on first
 * use and creates the file if there is none. The sealed bytes are a marker, a random nonce, the
 * authentication tag and the encrypted text, all written as Base64. Text without that form passes
 * through unprotect() unchanged, so plain secrets remain readable.
 */
#include "secretprotector.h"

#include "base/trace.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static int traceLevel = 1;

namespace {

// Marks the protected form: these bytes, the nonce, then the sealed secret.
const char protectedMagic[] = {'\xF3', '\x5A', '\x9C', '\x01'};
const int magicSize = sizeof protectedMagic;
// 4 marker bytes and a 24-byte nonce make 28; the authentication tag and the encrypted text
// follow.
const int headerSize = magicSize + crypto_secretbox_NONCEBYTES;

QByteArray magic()
{
    // No bytes are copied; the result points into the static array, which outlives it.
    return QByteArray::fromRawData(protectedMagic, magicSize);
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// write() may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where the last call stopped.
bool writeAll(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool readAll(int fd, unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before all bytes are read is a failure as well, so a file that shrank after
        // its size was checked gives no key.
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

// Writes a fresh key beside the key file and links it into place, so that a
// reader never sees a half-written key and two programs starting at once agree on
// one key.
bool createKeyFile(const QByteArray &path)
{
    QByteArray temporary = path + ".XXXXXX";
    // mkstemp() replaces the X characters in place, so the array afterwards holds the real name.
    // The file lies in the same folder because a hard link cannot cross file systems.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        SV_TRACE_ERROR << "cannot create key file beside" << QString::fromLocal8Bit(path)
                       << errnoText();
        return false;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    // Mode, content and fsync() all come before the link, so the final name never stands for an
    // incomplete key.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, key, sizeof key)
                         && ::fsync(fd) == 0;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    // link() does not replace an existing file. EEXIST means another program stored its key first;
    // that counts as success, and the caller then opens and uses that key.
    const bool linked =
        written && (::link(temporary.constData(), path.constData()) == 0 || errno == EEXIST);
    if (!linked) {
        SV_TRACE_ERROR << "cannot store key file" << QString::fromLocal8Bit(path) << errnoText();
    }
    ::unlink(temporary.constData());
    return linked;
}

} // namespace

SecretProtector::SecretProtector(const QString &keyFilePath) : m_keyFilePath(keyFilePath) {}

// Overwrites the key so that it does not stay behind in freed memory.
SecretProtector::~SecretProtector()
{
    if (!m_key.isEmpty())
        sodium_memzero(m_key.data(), size_t(m_key.size()));
}

QString SecretProtector::currentUserKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Norvane/Sitrova/secret.key");
}

SecretProtector &SecretProtector::forCurrentUser()
{
    // Made on the first call and shared from then on, so that all users of it work with one mutex
    // and one loaded key.
    static SecretProtector protector(currentUserKeyFilePath());
    return protector;
}

// The caller must hold m_mutex, since m_key is filled in here. After a failure m_key stays empty
// and the next call tries again.
bool SecretProtector::ensureKey()
{
    if (!m_key.isEmpty())
        return true;
    if (sodium_init() < 0) {
        SV_TRACE_ERROR << "cannot initialise the crypto library";
        return false;
    }
    QDir().mkpath(QFileInfo(m_keyFilePath).path());
    const QByteArray path = QFile::encodeName(m_keyFilePath);

    // O_NOFOLLOW refuses a symbolic link in place of the key file. Only a missing file leads to a
    // new key; after any other error nothing is created.
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && createKeyFile(path))
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SV_TRACE_ERROR << "cannot open key file" << m_keyFilePath << errnoText();
        return false;
    }
    struct stat info;
    // The checks use the open descriptor, so they apply to the very file that is read. A file of
    // the wrong size is refused rather than replaced, because a new key could not open secrets
    // sealed earlier.
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
                  && info.st_size == crypto_secretbox_KEYBYTES;
    if (usable && (info.st_mode & (S_IRWXG | S_IRWXO))) {
        SV_TRACE_WARNING << "key file was open to others, restricting it to its owner:"
                         << m_keyFilePath;
        usable = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    }
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    usable = usable && readAll(fd, bytes(key), size_t(key.size()));
    ::close(fd);
    if (!usable) {
        sodium_memzero(key.data(), size_t(key.size()));
        SV_TRACE_ERROR << "key file is not a private key of this user:" << m_keyFilePath;
        return false;
    }
    m_key = key;
    return true;
}

bool SecretProtector::protect(const QString &secret, QString *stored)
{
    // An empty secret needs no key, so this succeeds even when the key file cannot be used.
    if (secret.isEmpty()) {
        stored->clear();
        return true;
    }
    QMutexLocker lock(&m_mutex);
    if (!ensureKey())
        return false;
    const QByteArray plain = secret.toUtf8();
    // A secret of 5 bytes takes 28 + 16 + 5 = 49 bytes, which is 68 characters of Base64.
    QByteArray sealed(headerSize + crypto_secretbox_MACBYTES + plain.size(), '\0');
    unsigned char *out = bytes(sealed);
    std::memcpy(out, protectedMagic, magicSize);
    // A nonce must not repeat under one key, so each call draws a new one. The same secret
    // therefore gives a different text each time.
    randombytes_buf(out + magicSize, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + headerSize, bytes(plain), size_t(plain.size()), out + magicSize,
                          bytes(m_key));
    *stored = QString::fromLatin1(sealed.toBase64());
    return true;
}

SecretProtector::Unprotected SecretProtector::unprotect(const QString &stored)
{
    Unprotected result;
    // The stored text is the answer for every early return below, plain or foreign.
    result.value = stored;
    bool ascii = true;
    for (const QChar c : stored)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii)
        return result;
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &sealed = decoded.decoded;
    // At least 28 + 16 = 44 bytes are needed, which also keeps the size of the plain text from
    // going negative. A plain secret such as "password" is valid Base64 but decodes to 6 bytes, so
    // it is returned as it stands.
    if (!decoded || sealed.size() < headerSize + int(crypto_secretbox_MACBYTES)
        || !sealed.startsWith(magic()))
        return result;

    QMutexLocker lock(&m_mutex);
    const unsigned char *in = bytes(sealed);
    QByteArray plain(sealed.size() - headerSize - int(crypto_secretbox_MACBYTES), '\0');
    // Opening fails for another key as well as for altered text, since the tag is checked first;
    // both are reported as foreign.
    if (!ensureKey()
        || crypto_secretbox_open_easy(bytes(plain), in + headerSize,
                                      size_t(sealed.size() - headerSize), in + magicSize,
                                      bytes(m_key)) != 0) {
        result.foreign = true;
        return result;
    }
    result.value = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return result;
}
