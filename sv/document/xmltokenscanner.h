#pragma once

#include <QString>

// The most attributes a start tag may have: far above the largest element of a project
// file (a network profile, 29).
constexpr int maxTagAttributes = 256;

// Follows the tokens of XML text given a block at a time (an element's start tag
// with all its attributes, a text, a comment, a CDATA section, a processing
// instruction) as far as telling each one's length needs. It stops at a token
// longer than `maxTokenBytes`, which a reader would hold whole in memory whatever
// its size, at a document type declaration, at its first bytes, and at a start tag
// with more than maxTagAttributes attributes, before the reader sees the attribute
// beyond: it checks each attribute against all before it, which takes minutes for a
// million. The project file's reader refuses such text, and its writer never writes it.
class XmlTokenScanner
{
public:
    explicit XmlTokenScanner(qint64 maxTokenBytes) : m_maxTokenBytes(maxTokenBytes) {}

    // Scans the next block; false, with error() telling why, once the text holds
    // what is refused.
    bool scan(const char *data, qint64 size);
    QString error() const { return m_error; }
    // The bytes scanned before the current block.
    qint64 scanned() const { return m_offset; }

private:
    bool markupIs(const char *opening) const;
    bool markupBegins(const char *opening) const;

    enum class State { Text, MarkupStart, Tag, Comment, CData, Instruction };

    qint64 m_maxTokenBytes;
    QString m_error;
    State m_state = State::Text;
    // The bytes after a '<', up to the longest opening told apart ("![CDATA[").
    char m_markupStart[8] = {};
    int m_markupLength = 0;
    char m_quote = 0;
    quint32 m_lastThree = 0;
    qint64 m_tokenBytes = 0;
    int m_attributes = 0; // values of the tag so far
    qint64 m_offset = 0;
};
