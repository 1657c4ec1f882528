#pragma once

#include <QFile>
#include <QIODevice>

// The most attributes a start tag may have: far above the largest element of a project
// file (a network profile, 29).
constexpr int maxTagAttributes = 256;

// The text of a project file as the XML reader takes it, a block at a time: UTF-8
// bytes passed on as they are, or bytes of Windows-1252 (the encoding of older
// files) turned into UTF-8. An XML declaration's encoding is blanked out, so the
// reader never follows it. A token (an element's start tag with all its
// attributes, a text, a comment, a CDATA section, a processing instruction) longer
// than `maxTokenBytes` ends the text with an error (see tokenError()): the reader
// would otherwise hold it whole in memory, whatever its size. So do a document type
// declaration, at its first bytes, and a NUL byte, which would make the reader
// decode the text as UTF-16 or UTF-32. So does a start tag with more than
// maxTagAttributes attributes, before the reader sees the attribute beyond: it checks
// each attribute against all before it, which takes minutes for a million.
class ProjectTextDevice : public QIODevice
{
public:
    enum class Encoding { Utf8, Windows1252 };

    // Reads `file` (open for reading) from its current position.
    ProjectTextDevice(QFile *file, Encoding encoding, qint64 maxTokenBytes);

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    // Why the text ended early: a token too long, or a read error of the file.
    QString tokenError() const { return m_error; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool fill();
    void blankDeclaredEncoding();
    bool checkTokens(const char *data, qint64 size);
    bool markupIs(const char *opening) const;
    bool markupBegins(const char *opening) const;

    enum class State { Text, MarkupStart, Tag, Comment, CData, Instruction };

    QFile *m_file;
    Encoding m_encoding;
    qint64 m_maxTokenBytes;
    QByteArray m_block;
    qint64 m_position = 0;
    bool m_first = true;
    bool m_ended = false;
    QString m_error;

    // Where the token scan is.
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
