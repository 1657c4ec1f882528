#include "atomicfile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Writers hand over many small pieces; they reach the file in blocks of this size.
constexpr int blockSize = 1 << 16;

QString systemCause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

AtomicFile::AtomicFile(const QString &fileName) : m_file(fileName)
{
    m_buffer.reserve(blockSize);
}

bool AtomicFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file.errorString());
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFile::writeData(const char *data, qint64 length)
{
    if (m_failed)
        return -1;
    if (m_buffer.size() + length > blockSize) {
        if (!writeOut(m_buffer.constData(), m_buffer.size()))
            return -1;
        m_buffer.clear();
    }
    if (length >= blockSize)
        return writeOut(data, length) ? length : -1;
    m_buffer.append(data, int(length));
    return length;
}

// Writes to the temporary file's descriptor until all is written or the system
// refuses, so that a short write (a disk filling up) ends in the refusal's cause.
bool AtomicFile::writeOut(const char *data, qint64 length)
{
    const int descriptor = m_file.handle();
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(systemCause(errno));
        }
        if (written == 0)
            return fail(systemCause(EIO));
        data += written;
        length -= written;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_failed || !m_file.isOpen())
        return false;
    if (!writeOut(m_buffer.constData(), m_buffer.size()))
        return false;
    m_buffer.clear();
    // Blocks a file system allocates late fail here, not at the write.
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(systemCause(errno));
    QIODevice::close();
    if (!m_file.commit())
        return fail(m_file.errorString());
    return true;
}

bool AtomicFile::fail(const QString &cause)
{
    if (!m_failed) {
        m_failed = true;
        setErrorString(cause);
    }
    // The temporary file goes with m_file, unless committed.
    return false;
}
