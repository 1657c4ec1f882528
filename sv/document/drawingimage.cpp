#include "drawingimage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

bool isHexDigitPairs(const QString &text)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// Bytes a pixel of the format takes in memory; 4 when the reader cannot tell.
qint64 bytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 4;
    return qMax(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

} // namespace

// Sets `refusal` when the image data is not whole: the decoders would give what
// they have of the picture with no more than a warning.
static bool refusedAsCutShort(QIODevice *device, QString *refusal)
{
    const QString cut = imageCutShort(device);
    if (!cut.isEmpty())
        *refusal = QStringLiteral("drawing refused: %1").arg(cut);
    return !cut.isEmpty();
}

namespace {

QString pngCutShort(QIODevice *device)
{
    for (;;) {
        const QByteArray header = device->read(8);
        if (header.size() < 8)
            return QStringLiteral("its PNG data is cut short (no end chunk)");
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const qint64 next = device->pos() + qint64(length) + 4;
        if (length > 0x7FFFFFFFu || next > device->size())
            return QStringLiteral("its PNG data is cut short (a chunk of %1 bytes runs past the end)").arg(length);
        if (header.mid(4) == "IEND")
            return QString();
        device->seek(next);
    }
}

// Whether run-length encoded pixels (8 or 4 bits a pixel) end before they fill the image:
// the data must reach its end-of-bitmap mark or the last row. Each run tells only how many
// pixels it holds; a row ends with its end-of-line mark, and a delta moves down rows.
bool rlePixelsCutShort(QIODevice *device, qint64 height, quint32 bits)
{
    qint64 row = 0;
    while (row < height) {
        char pair[2];
        if (device->read(pair, 2) < 2)
            return true;
        if (pair[0] != 0)
            continue; // a run of one colour
        switch (uchar(pair[1])) {
        case 0: // end of line
            ++row;
            break;
        case 1: // end of bitmap
            return false;
        case 2: { // delta: columns, then rows down
            char delta[2];
            if (device->read(delta, 2) < 2)
                return true;
            row += uchar(delta[1]);
            break;
        }
        default: { // that many pixels as they are, padded to 16 bits
            const qint64 pixels = uchar(pair[1]);
            const qint64 bytes = (pixels * bits + 7) / 8;
            const qint64 next = device->pos() + bytes + (bytes & 1);
            if (next > device->size())
                return true;
            device->seek(next);
        }
        }
    }
    return false;
}

QString bmpCutShort(QIODevice *device, qint64 start)
{
    const QByteArray header = device->read(14 + 40);
    if (header.size() < 14 + 16)
        return QStringLiteral("its BMP header is cut short");
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const quint32 pixelsAt = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(bytes + 14);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bits = 0;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = qFromLittleEndian<quint16>(bytes + 18);
        height = qFromLittleEndian<quint16>(bytes + 20);
        bits = qFromLittleEndian<quint16>(bytes + 24);
    } else {
        if (header.size() < 14 + 40)
            return QStringLiteral("its BMP header is cut short");
        width = qFromLittleEndian<qint32>(bytes + 18);
        height = qAbs(qint64(qFromLittleEndian<qint32>(bytes + 22))); // negative: rows top-down
        bits = qFromLittleEndian<quint16>(bytes + 28);
        compression = qFromLittleEndian<quint32>(bytes + 30);
    }
    constexpr quint32 plain = 0, rle8 = 1, rle4 = 2, bitFields = 3, alphaBitFields = 6;
    // Sizes no decoder takes are left to it, and kept from overflowing here.
    constexpr qint64 largest = 1 << 24;
    if (width <= 0 || width > largest || height > largest || bits > 64)
        return QString();
    if (compression == rle8 || compression == rle4) {
        const qint64 pixels = start + qint64(pixelsAt);
        if (pixels > device->size() || !device->seek(pixels)
            || rlePixelsCutShort(device, height, compression == rle8 ? 8 : 4))
            return QStringLiteral("its BMP data is cut short (its run-length encoded pixels end before "
                                  "%1 x %2 pixels are filled)")
                .arg(width)
                .arg(height);
        return QString();
    }
    if (compression != plain && compression != bitFields && compression != alphaBitFields)
        return QString();
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const qint64 needed = qint64(pixelsAt) + rowBytes * height;
    if (start + needed > device->size())
        return QStringLiteral("its BMP data is cut short (%1 x %2 pixels need %3 bytes, the file has %4)")
            .arg(width)
            .arg(height)
            .arg(needed)
            .arg(device->size() - start);
    return QString();
}

// Skips a chain of GIF data sub-blocks; false when it runs past the end.
bool skipGifSubBlocks(QIODevice *device)
{
    for (;;) {
        const QByteArray size = device->read(1);
        if (size.isEmpty())
            return false;
        if (size.at(0) == 0)
            return true;
        const qint64 next = device->pos() + uchar(size.at(0));
        if (next > device->size())
            return false;
        device->seek(next);
    }
}

// A colour table follows when the flags say so, of 2^(n+1) colours of three bytes.
bool skipGifColourTable(QIODevice *device, uchar flags)
{
    if (!(flags & 0x80))
        return true;
    const qint64 next = device->pos() + 3 * (qint64(2) << (flags & 7));
    return next <= device->size() && device->seek(next);
}

// The blocks up to the trailer; a file that ends between two blocks has all its
// images whole and passes.
QString gifCutShort(QIODevice *device)
{
    const QString cut = QStringLiteral("its GIF data is cut short");
    const QByteArray screen = device->read(7);
    if (screen.size() < 7 || !skipGifColourTable(device, uchar(screen.at(4))))
        return cut;
    for (;;) {
        const QByteArray introducer = device->read(1);
        if (introducer.isEmpty())
            return QString();
        switch (uchar(introducer.at(0))) {
        case 0x3B: // trailer
            return QString();
        case 0x21: // extension: its label, then data sub-blocks
            if (device->read(1).isEmpty() || !skipGifSubBlocks(device))
                return cut;
            break;
        case 0x2C: { // image: descriptor, colour table, code size, data sub-blocks
            const QByteArray descriptor = device->read(9);
            if (descriptor.size() < 9 || !skipGifColourTable(device, uchar(descriptor.at(8)))
                || device->read(1).isEmpty() || !skipGifSubBlocks(device))
                return cut;
            break;
        }
        default:
            return QString(); // not GIF as written: the decoder judges it
        }
    }
}

} // namespace

QString imageCutShort(QIODevice *device)
{
    const qint64 start = device->pos();
    const QByteArray signature = device->peek(8);
    QString cut;
    if (signature == pngSignature) {
        device->seek(start + 8);
        cut = pngCutShort(device);
    } else if (signature.startsWith("BM")) {
        cut = bmpCutShort(device, start);
    } else if (signature.startsWith("GIF87a") || signature.startsWith("GIF89a")) {
        device->seek(start + 6);
        cut = gifCutShort(device);
    }
    device->seek(start);
    return cut;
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

QByteArray drawingPng(const QImage &image, QString *refusal)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (png.size() <= maxDrawingPngBytes)
        return png;
    *refusal = QStringLiteral("drawing takes %1 MB as PNG, more than the %2 MB a project file holds")
                   .arg(png.size() / 1000000)
                   .arg(maxDrawingPngBytes / 1000000);
    return QByteArray();
}

QImage imageFromPngHex(const QString &hex, QString *refusal, QByteArray *png, QString *unreadable)
{
    png->clear();
    if (hex.isEmpty())
        return QImage();
    if (!isHexDigitPairs(hex)) {
        *unreadable = QStringLiteral("its data is not pairs of hexadecimal digits");
        return QImage();
    }
    QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Handed to the PNG decoder only when it is PNG, which then tells what is wrong inside.
    if (!bytes.startsWith(pngSignature)) {
        const QByteArray format = QImageReader::imageFormat(&buffer);
        *unreadable = format.isEmpty() ? QStringLiteral("its data is not PNG")
                                       : QStringLiteral("its data is %1, not PNG").arg(QString::fromLatin1(format.toUpper()));
        return QImage();
    }
    if (refusedAsCutShort(&buffer, refusal))
        return QImage();
    QImageReader reader(&buffer, "PNG");
    const QImage image = readLimitedImage(reader, refusal);
    if (!image.isNull())
        *png = bytes;
    else if (refusal->isEmpty())
        *unreadable = QStringLiteral("its PNG data cannot be decoded: %1").arg(reader.errorString());
    return image;
}
