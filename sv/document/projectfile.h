#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// The project file as text: UTF-8 XML without declaration, one blank of indent per
// level, line feeds.

// Replaces the file atomically: the old file stays whole until the new one is
// complete on disk. On failure `error` tells why.
bool writeProjectFile(const QString &fileName, const QDomDocument &document, QString *error);

// Reads and parses the file. Bytes that are not valid UTF-8 are taken as
// Windows-1252, the encoding of older files.
bool readProjectFile(const QString &fileName, QDomDocument *document, QString *error);

// The text of file bytes: UTF-8 when they are valid UTF-8, else Windows-1252.
QString decodeProjectText(const QByteArray &bytes);

// True when the file exists and may not be written: the user lacks permission, or
// its permissions grant writing to nobody (marked read only, which even the
// superuser respects here).
bool isReadOnlyFile(const QString &fileName);
