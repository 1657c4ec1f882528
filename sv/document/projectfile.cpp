#include "projectfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstring>

bool writeProjectFile(const QString &fileName, const std::function<void(QXmlStreamWriter &)> &write,
                      QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // Streamed into the file: a large project is not held a second time as text.
    QXmlStreamWriter writer(&file);
    writer.setCodec("UTF-8");
    writer.setAutoFormattingIndent(1);
    write(writer);
    writer.writeCharacters(QStringLiteral("\n"));
    // A failed write makes commit() fail and remove the new file.
    if (writer.hasError() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString decodeProjectText(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
}

// True when the bytes are UTF-8 as QTextCodec takes it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short.
static bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const unsigned char *end = p + bytes.size();
    while (p < end) {
        // Runs of plain ASCII, most of a project file, eight bytes at a time.
        while (end - p >= 8) {
            quint64 eight;
            std::memcpy(&eight, p, 8);
            if (eight & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        uint code = 0;
        uint minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

// Opens the reader on the file. Valid UTF-8 is parsed from the bytes through
// `buffer`, which hands them to the reader a block at a time, so that they are never
// held a second time as text; other bytes are taken as Windows-1252. A declaration's
// encoding is not followed, as it never was.
static bool openReader(const QString &fileName, QXmlStreamReader *reader, QBuffer *buffer, QString *error)
{
    // A FIFO or device would block the open or never end.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (isValidUtf8(bytes) && !bytes.mid(bom ? 3 : 0, 5).startsWith("<?xml")) {
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        reader->setDevice(buffer);
        return true;
    }
    QString text = decodeProjectText(bytes);
    bytes.clear();
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    reader->addData(text);
    return true;
}

bool readProjectFile(const QString &fileName, const std::function<void(QXmlStreamReader &)> &read,
                     QString *error)
{
    error->clear();
    QXmlStreamReader reader;
    QBuffer buffer;
    if (!openReader(fileName, &reader, &buffer, error))
        return false;
    reader.setNamespaceProcessing(false);
    bool rootSeen = false;
    while (!reader.atEnd() && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            reader.raiseError(QStringLiteral("document type declarations are not accepted"));
            break;
        case QXmlStreamReader::StartElement:
            if (reader.qualifiedName() != QLatin1String("project")) {
                *error = QStringLiteral("no project element");
                return false;
            }
            rootSeen = true;
            read(reader);
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        *error = QStringLiteral("%1 at line %2, column %3")
                     .arg(reader.errorString())
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber());
        return false;
    }
    if (!rootSeen) {
        *error = QStringLiteral("no project element");
        return false;
    }
    return true;
}

bool isReadOnlyFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}
