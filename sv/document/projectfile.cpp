#include "projectfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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

static QString readText(const QString &fileName, QString *error)
{
    // A FIFO or device would block the open or never end.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return QString();
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return QString();
    }
    QString text = decodeProjectText(file.readAll());
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return QString();
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool readProjectFile(const QString &fileName, const std::function<void(QXmlStreamReader &)> &read,
                     QString *error)
{
    error->clear();
    const QString text = readText(fileName, error);
    if (!error->isEmpty())
        return false;
    QXmlStreamReader reader(text);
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
