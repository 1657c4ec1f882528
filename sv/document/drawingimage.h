#pragma once

#include <QImage>
#include <QString>

class QImageReader;
class QIODevice;

// Reading and writing an area's drawing, with the limits that keep a file from
// taking more memory than a real drawing does.

// The most bytes a drawing may take once decoded: an A0 plan scanned at 300 dpi
// (139 million pixels) fits at 32 bits a pixel.
constexpr qint64 maxDrawingBytes = 600000000;

// The image, or a null image with `refusal` telling why when it would take more
// than maxDrawingBytes decoded (pixels times bytes a pixel, told by the header
// before any pixel is read) or when its PNG data is cut short.
QImage readLimitedImage(QImageReader &reader, QString *refusal);
// The same for a file; a path that exists but is no regular file (a FIFO, a
// device) is refused: reading it could block for ever. A file that cannot be
// read gives a null image, no refusal and the reader's error in readError.
QImage readImageFile(const QString &fileName, QString *refusal, QString *readError = nullptr);
// The drawing as the project file embeds it: PNG as hexadecimal digits.
QString pngHex(const QImage &image);
QImage imageFromPngHex(const QString &hex, QString *refusal);

// Why the PNG data from the device's position on is not whole (a chunk runs past
// the end, or the end chunk is missing), else an empty text, also for data that is
// no PNG at all. The device is back at its position after.
QString pngCutShort(QIODevice *device);
