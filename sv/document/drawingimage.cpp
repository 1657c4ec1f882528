#include "drawingimage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

namespace {

// Bytes a pixel of the format takes in memory; 4 when the reader cannot tell.
qint64 bytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 4;
    return qMax(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

} // namespace

// Sets `refusal` when the PNG data is not whole: the decoder would give what it
// has of the picture with no more than a warning.
static bool refusedAsCutShort(QIODevice *device, QString *refusal)
{
    const QString cut = pngCutShort(device);
    if (!cut.isEmpty())
        *refusal = QStringLiteral("drawing refused: %1").arg(cut);
    return !cut.isEmpty();
}

QString pngCutShort(QIODevice *device)
{
    const qint64 start = device->pos();
    const auto cutShort = [&](const QString &why) {
        device->seek(start);
        return why;
    };
    if (device->read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return cutShort(QString()); // no PNG at all: the decoder refuses it
    for (;;) {
        const QByteArray header = device->read(8);
        if (header.size() < 8)
            return cutShort(QStringLiteral("its PNG data is cut short (no end chunk)"));
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const qint64 next = device->pos() + qint64(length) + 4;
        if (length > 0x7FFFFFFFu || next > device->size())
            return cutShort(QStringLiteral("its PNG data is cut short (a chunk of %1 bytes runs past the end)")
                                .arg(length));
        if (header.mid(4) == "IEND") {
            device->seek(start);
            return QString();
        }
        device->seek(next);
    }
}

QImage readLimitedImage(QImageReader &reader, QString *refusal)
{
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 bytes = qint64(size.width()) * size.height() * bytesPerPixel(reader.imageFormat());
        if (bytes > maxDrawingBytes) {
            *refusal = QStringLiteral("drawing of %1 x %2 pixels takes %3 MB decoded, more than %4 MB")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(bytes / 1000000)
                           .arg(maxDrawingBytes / 1000000);
            return QImage();
        }
    }
    return reader.read();
}

QImage readImageFile(const QString &fileName, QString *refusal, QString *readError)
{
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile()) {
        *refusal = QStringLiteral("drawing %1 is not a regular file").arg(fileName);
        return QImage();
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (readError)
            *readError = file.errorString();
        return QImage();
    }
    if (refusedAsCutShort(&file, refusal))
        return QImage();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QImage image = readLimitedImage(reader, refusal);
    if (readError)
        *readError = reader.errorString();
    return image;
}

QString pngHex(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toHex());
}

QImage imageFromPngHex(const QString &hex, QString *refusal)
{
    if (hex.isEmpty())
        return QImage();
    QByteArray png = QByteArray::fromHex(hex.toLatin1());
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    if (refusedAsCutShort(&buffer, refusal))
        return QImage();
    QImageReader reader(&buffer, "PNG");
    return readLimitedImage(reader, refusal);
}
