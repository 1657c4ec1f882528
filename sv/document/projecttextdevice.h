#pragma once

#include "xmltokenscanner.h"

#include <QFile>
#include <QIODevice>

// The text of a project file as the XML reader takes it, a block at a time: UTF-8
// bytes passed on as they are, or bytes of Windows-1252 (the encoding of older
// files) turned into UTF-8. An XML declaration's encoding is blanked out, so the
// reader never follows it. A token (an element's start tag with all its
// attributes, a text, a comment, a CDATA section, a processing instruction) longer
// than `maxTokenBytes` ends the text with an error (see tokenError()): the reader
// would otherwise hold it whole in memory, whatever its size. So do a document type
// declaration, at its first bytes, a start tag with more than maxTagAttributes
// attributes, and a NUL byte, which would make the reader decode the text as UTF-16
// or UTF-32.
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

    QFile *m_file;
    Encoding m_encoding;
    XmlTokenScanner m_tokens;
    QByteArray m_block;
    qint64 m_position = 0;
    bool m_first = true;
    bool m_ended = false;
    QString m_error;
};
