#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QXmlStreamReader;
class QXmlStreamWriter;

// The project file as text: UTF-8 XML without declaration, one blank of indent per
// level, line feeds.

// Replaces the file atomically: the old file stays whole until the new one is
// complete on disk. `write` writes the root element and switches auto-formatting on
// right after the root's start tag, so the file starts with it. On failure `error`
// tells why; what readProjectFile() would refuse as a token too long, and a text
// with a character XML cannot hold, leave the old file as it was.
bool writeProjectFile(const QString &fileName, const std::function<void(QXmlStreamWriter &)> &write,
                      QString *error);

// Reads the file and hands the reader on the root element "project" to `read`,
// which reads up to the root's end or raises an error on the reader. The file is
// streamed: memory does not grow with its size. Bytes that are not valid UTF-8 are
// taken as Windows-1252, the encoding of older files; a declared encoding is not
// followed. Refused: what is not a regular file, text that is not well-formed XML,
// a document type declaration (and with it every entity declaration), a NUL byte
// (the file is never read as UTF-16 or UTF-32), elements
// nested deeper than maxXmlNesting, a token longer than maxXmlTokenBytes.
//
// `progress`, when given, is told how far the read has come (bytes of the file read,
// the file's size): at most every 50 ms while the text is read, and once with both
// equal when the read has ended, whether or not it succeeded.
using ReadProgress = std::function<void(qint64 done, qint64 total)>;
bool readProjectFile(const QString &fileName, const std::function<void(QXmlStreamReader &)> &read,
                     QString *error, const ReadProgress &progress = ReadProgress());

// The text of file bytes: UTF-8 when they are valid UTF-8, else Windows-1252.
QString decodeProjectText(const QByteArray &bytes);

// True when the file exists and may not be written: the user lacks permission, or
// its permissions grant writing to nobody (marked read only, which even the
// superuser respects here).
bool isReadOnlyFile(const QString &fileName);
