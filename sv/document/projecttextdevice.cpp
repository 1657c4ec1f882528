#include "projecttextdevice.h"

#include <QTextCodec>

#include <cstring>

namespace {

constexpr qint64 blockSize = 1 << 16;

// The tails that end a comment, a CDATA section and a processing instruction, as
// the last three bytes seen (the lowest byte the latest).
constexpr quint32 tail(char a, char b, char c)
{
    return (quint32(uchar(a)) << 16) | (quint32(uchar(b)) << 8) | uchar(c);
}
constexpr quint32 threeBytes = 0xFFFFFF;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

ProjectTextDevice::ProjectTextDevice(QFile *file, Encoding encoding, qint64 maxTokenBytes)
    : m_file(file), m_encoding(encoding), m_maxTokenBytes(maxTokenBytes)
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
                      .arg(m_offset + (nul - m_block.constData()));
        m_ended = true;
        m_block.clear();
        return false;
    }
    if (!checkTokens(m_block.constData(), m_block.size())) {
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

// Whether the bytes after a '<' so far are `opening` whole, or the start of it.
bool ProjectTextDevice::markupIs(const char *opening) const
{
    return size_t(m_markupLength) == std::strlen(opening)
        && std::memcmp(m_markupStart, opening, size_t(m_markupLength)) == 0;
}

bool ProjectTextDevice::markupBegins(const char *opening) const
{
    return size_t(m_markupLength) <= std::strlen(opening)
        && std::memcmp(m_markupStart, opening, size_t(m_markupLength)) == 0;
}

// Follows where each token starts and ends, as far as telling its length needs. Runs
// of text and of a tag's attributes are skipped with memchr: most of a file is them.
bool ProjectTextDevice::checkTokens(const char *data, qint64 size)
{
    const char *const end = data + size;
    const char *p = data;
    // Moves on to `to`, the length of the token growing with it; false when the token
    // is now too long.
    const auto advance = [&](const char *to) {
        m_tokenBytes += to - p;
        p = to;
        if (m_tokenBytes <= m_maxTokenBytes)
            return true;
        m_error = QStringLiteral("a token of more than %1 bytes at byte %2 (an element's tag with its "
                                 "attributes, a text or a comment) is larger than a project file holds")
                      .arg(m_maxTokenBytes)
                      .arg(m_offset + (p - data) - m_tokenBytes);
        return false;
    };
    const auto startToken = [&](State state) {
        m_state = state;
        m_tokenBytes = 0;
    };
    while (p < end) {
        switch (m_state) {
        case State::Text: {
            const char *open = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
            if (!advance(open ? open : end))
                return false;
            if (open) {
                startToken(State::MarkupStart);
                m_markupLength = 0;
                if (!advance(p + 1))
                    return false;
            }
            break;
        }
        case State::MarkupStart:
            // Comments and CDATA sections are told by their first bytes.
            m_markupStart[m_markupLength++] = *p;
            if (markupIs("?")) {
                m_state = State::Instruction;
            } else if (markupIs("!--")) {
                m_state = State::Comment;
            } else if (markupIs("![CDATA[")) {
                m_state = State::CData;
            } else if (!markupBegins("!--") && !markupBegins("![CDATA[")) {
                if (m_markupStart[0] == '!') {
                    // A document type declaration: its internal subset would be read
                    // whole before the reader could refuse it.
                    m_error = QStringLiteral("a document type declaration at byte %1 is not accepted in a project file")
                                  .arg(m_offset + (p - data) - m_tokenBytes);
                    return false;
                }
                m_state = State::Tag;
                m_quote = 0;
                m_attributes = 0;
                break; // this byte belongs to the tag
            }
            m_lastThree = 0;
            if (!advance(p + 1))
                return false;
            break;
        case State::Tag: {
            if (m_quote) {
                const char *close = static_cast<const char *>(std::memchr(p, m_quote, size_t(end - p)));
                if (!advance(close ? close + 1 : end))
                    return false;
                if (close)
                    m_quote = 0;
                break;
            }
            const char *q = p;
            while (q < end && *q != '>' && *q != '"' && *q != '\'')
                ++q;
            if (!advance(q < end ? q + 1 : end))
                return false;
            if (q < end) {
                if (*q == '>') {
                    startToken(State::Text);
                } else if (++m_attributes > maxTagAttributes) {
                    // Each attribute has one quoted value.
                    m_error = QStringLiteral("a start tag with more than %1 attributes at byte %2 is not accepted "
                                             "in a project file: none of its elements has that many")
                                  .arg(maxTagAttributes)
                                  .arg(m_offset + (p - data) - m_tokenBytes);
                    return false;
                } else {
                    m_quote = *q;
                }
            }
            break;
        }
        case State::Comment:
        case State::CData:
        case State::Instruction: {
            m_lastThree = ((m_lastThree << 8) | uchar(*p)) & threeBytes;
            if (!advance(p + 1))
                return false;
            if ((m_state == State::Comment && m_lastThree == tail('-', '-', '>'))
                || (m_state == State::CData && m_lastThree == tail(']', ']', '>'))
                || (m_state == State::Instruction && (m_lastThree & 0xFFFF) == tail(0, '?', '>')))
                startToken(State::Text);
            break;
        }
        }
    }
    m_offset += size;
    return true;
}
