#include "projecttextdevice.h"

#include <QTextCodec>

#include <cstring>

namespace {

constexpr qint64 blockSize = 1 << 16;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

ProjectTextDevice::ProjectTextDevice(QFile *file, Encoding encoding, qint64 maxTokenBytes)
    : m_file(file), m_encoding(encoding), m_tokens(maxTokenBytes)
{
    // The reader asks for blocks as large as the device's own buffer would be: a copy
    // through that buffer gains nothing.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool ProjectTextDevice::atEnd() const
{
    return m_ended && m_position >= m_block.size() && QIODevice::bytesAvailable() == 0;
}

qint64 ProjectTextDevice::bytesAvailable() const
{
    return m_block.size() - m_position + QIODevice::bytesAvailable();
}

qint64 ProjectTextDevice::readData(char *data, qint64 maxSize)
{
    if (m_position >= m_block.size() && !fill())
        return m_error.isEmpty() ? 0 : -1;
    const qint64 count = qMin(maxSize, qint64(m_block.size()) - m_position);
    memcpy(data, m_block.constData() + m_position, size_t(count));
    m_position += count;
    return count;
}

// The next block of text, false at the end of the file or on an error.
bool ProjectTextDevice::fill()
{
    if (m_ended)
        return false;
    m_position = 0;
    // The same buffer serves every block: a new one each time would be fresh memory to
    // fault in while the records are built.
    m_block.resize(blockSize);
    const qint64 count = m_file->read(m_block.data(), blockSize);
    m_block.resize(int(qMax<qint64>(count, 0)));
    if (m_block.isEmpty()) {
        m_ended = true;
        if (count < 0)
            m_error = m_file->errorString();
        return false;
    }
    if (m_encoding == Encoding::Windows1252)
        m_block = QTextCodec::codecForName("Windows-1252")->toUnicode(m_block).toUtf8();
    if (m_first) {
        m_first = false;
        blankDeclaredEncoding();
    }
    // Valid UTF-8 may still hold NUL bytes, which XML never allows: at the start of
    // the text they would make the reader take it for UTF-16 or UTF-32.
    const auto *nul = static_cast<const char *>(std::memchr(m_block.constData(), 0, size_t(m_block.size())));
    if (nul) {
        m_error = QStringLiteral("a NUL byte at byte %1: a project file is UTF-8 or Windows-1252 text")
                      .arg(m_tokens.scanned() + (nul - m_block.constData()));
        m_ended = true;
        m_block.clear();
        return false;
    }
    if (!m_tokens.scan(m_block.constData(), m_block.size())) {
        m_error = m_tokens.error();
        m_ended = true;
        m_block.clear();
        return false;
    }
    return true;
}

// <?xml version="1.0" encoding="ISO-8859-1"?> becomes
// <?xml version="1.0"                       ?>, which keeps every column in place.
void ProjectTextDevice::blankDeclaredEncoding()
{
    const int start = m_block.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (m_block.mid(start, 5) != "<?xml" || m_block.size() <= start + 5 || !isBlank(m_block.at(start + 5)))
        return;
    const int end = m_block.indexOf("?>", start);
    if (end < 0)
        return;
    const int name = m_block.indexOf("encoding", start);
    if (name < 0 || name > end || !isBlank(m_block.at(name - 1)))
        return;
    int i = name + 8;
    while (i < end && isBlank(m_block.at(i)))
        ++i;
    if (i >= end || m_block.at(i) != '=')
        return;
    ++i;
    while (i < end && isBlank(m_block.at(i)))
        ++i;
    if (i >= end || (m_block.at(i) != '"' && m_block.at(i) != '\''))
        return;
    const int close = m_block.indexOf(m_block.at(i), i + 1);
    if (close < 0 || close >= end)
        return;
    for (int j = name; j <= close; ++j)
        m_block[j] = ' ';
}
