#include "projectfile.h"

#include "base/atomicfile.h"
#include "base/xmlstream.h"
#include "projecttextdevice.h"
#include "xmltokenscanner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstring>

namespace {

// Passes the text on to the file, and refuses from the first token that the reader
// would refuse as too long on.
class TokenCheckedDevice : public QIODevice
{
public:
    explicit TokenCheckedDevice(QIODevice *file) : m_file(file), m_tokens(maxXmlTokenBytes)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    QString refusal() const { return m_tokens.error(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_tokens.error().isEmpty() || !m_tokens.scan(data, size))
            return -1;
        return m_file->write(data, size);
    }

private:
    QIODevice *m_file;
    XmlTokenScanner m_tokens;
};

} // namespace

bool writeProjectFile(const QString &fileName, const std::function<void(QXmlStreamWriter &)> &write,
                      QString *error)
{
    AtomicFile file(fileName);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    // Streamed into the file: a large project is not held a second time as text.
    TokenCheckedDevice text(&file);
    QXmlStreamWriter writer(&text);
    writer.setCodec("UTF-8");
    writer.setAutoFormattingIndent(1);
    write(writer);
    writer.writeCharacters(QStringLiteral("\n"));
    // Until commit() the old file stays as it was; without it the new one is removed.
    if (!text.refusal().isEmpty()) {
        *error = text.refusal();
        return false;
    }
    // The writer leaves out, and fails on, what XML cannot hold.
    if (writer.hasError() && !file.hasFailed()) {
        *error = QStringLiteral("a text holds a character that a project file cannot hold (a control character "
                                "other than tab, line feed and carriage return, half of a surrogate pair, "
                                "U+FFFE or U+FFFF)");
        return false;
    }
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

// Scans UTF-8 as QTextCodec takes it: no overlong forms, no surrogates, nothing
// above U+10FFFF. Returns where the scan stopped: at `end`, at a sequence that `end`
// cuts short, or at a byte that is no UTF-8, which sets `invalid`.
static const unsigned char *scanUtf8(const unsigned char *p, const unsigned char *end, bool *invalid)
{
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
            *invalid = true;
            return p;
        }
        if (end - p < length)
            return p;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                *invalid = true;
                return p;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            *invalid = true;
            return p;
        }
        p += length;
    }
    return p;
}

// Reads the open file to its end, a block at a time, and tells whether it is valid
// UTF-8 (a sequence cut short by the end is not). False with `error` set when
// reading fails.
static bool scanUtf8File(QFile &file, bool *valid, QString *error)
{
    constexpr qint64 blockSize = 1 << 16;
    // Room for the start of a sequence carried over from the block before.
    QByteArray block(blockSize + 4, Qt::Uninitialized);
    auto *data = reinterpret_cast<unsigned char *>(block.data());
    qint64 carried = 0;
    for (;;) {
        const qint64 count = file.read(block.data() + carried, blockSize);
        if (count < 0) {
            *error = file.errorString();
            return false;
        }
        if (count == 0) {
            *valid = carried == 0;
            return true;
        }
        bool invalid = false;
        const unsigned char *end = data + carried + count;
        const unsigned char *stop = scanUtf8(data, end, &invalid);
        if (invalid) {
            *valid = false;
            return true;
        }
        carried = end - stop;
        std::memmove(data, stop, carried);
    }
}

// Whether the open file is valid UTF-8, read to its end; false with `error` set
// when reading fails. The file is back at its start after.
static bool isUtf8File(QFile &file, bool *valid, QString *error)
{
    if (!scanUtf8File(file, valid, error))
        return false;
    if (!file.seek(0)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

// The file being read, telling how far the reading has come every 50 ms at most.
// Reads count once counting has started: the check of the whole file that comes
// first is quick beside the reading of the records.
class ProgressFile : public QFile
{
public:
    ProgressFile(const QString &name, const ReadProgress &progress) : QFile(name), m_progress(progress)
    {
        m_sinceTold.start();
    }
    void startCounting() { m_counting = true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = QFile::readData(data, maxSize);
        if (m_progress && m_sinceTold.hasExpired(50)) {
            m_progress(m_counting ? pos() : 0, size());
            m_sinceTold.restart();
        }
        return count;
    }

private:
    ReadProgress m_progress;
    QElapsedTimer m_sinceTold;
    bool m_counting = false;
};

bool readTextOf(ProgressFile &file, const std::function<void(QXmlStreamReader &)> &read, QString *error)
{
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    bool utf8 = false;
    if (!isUtf8File(file, &utf8, error))
        return false;
    file.startCounting();
    // Streamed, so that a file is never held whole in memory, neither as bytes nor as
    // text, with or without an XML declaration.
    ProjectTextDevice text(&file, utf8 ? ProjectTextDevice::Encoding::Utf8 : ProjectTextDevice::Encoding::Windows1252,
                           maxXmlTokenBytes);
    QXmlStreamReader reader(&text);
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
    if (!text.tokenError().isEmpty()) {
        *error = text.tokenError();
        return false;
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

} // namespace

bool readProjectFile(const QString &fileName, const std::function<void(QXmlStreamReader &)> &read,
                     QString *error, const ReadProgress &progress)
{
    error->clear();
    // A FIFO or device would block the open or never end.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    ProgressFile file(fileName, progress);
    const bool ok = readTextOf(file, read, error);
    if (progress)
        progress(info.size(), info.size());
    return ok;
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
