#include "xmltokenscanner.h"

#include <cstring>

namespace {

// The tails that end a comment, a CDATA section and a processing instruction, as
// the last three bytes seen (the lowest byte the latest).
constexpr quint32 tail(char a, char b, char c)
{
    return (quint32(uchar(a)) << 16) | (quint32(uchar(b)) << 8) | uchar(c);
}
constexpr quint32 threeBytes = 0xFFFFFF;

} // namespace

// Whether the bytes after a '<' so far are `opening` whole, or the start of it.
bool XmlTokenScanner::markupIs(const char *opening) const
{
    return size_t(m_markupLength) == std::strlen(opening)
        && std::memcmp(m_markupStart, opening, size_t(m_markupLength)) == 0;
}

bool XmlTokenScanner::markupBegins(const char *opening) const
{
    return size_t(m_markupLength) <= std::strlen(opening)
        && std::memcmp(m_markupStart, opening, size_t(m_markupLength)) == 0;
}

// Follows where each token starts and ends, as far as telling its length needs. Runs
// of text and of a tag's attributes are skipped with memchr: most of a file is them.
bool XmlTokenScanner::scan(const char *data, qint64 size)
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
