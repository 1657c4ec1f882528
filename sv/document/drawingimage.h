#pragma once

#include "base/xmlstream.h"

#include <QImage>
#include <QString>

class QImageReader;
class QIODevice;

// Reading and writing an area's drawing, with the limits that keep a file from
// taking more memory than a real drawing does.

// The most bytes a drawing may take once decoded: an A0 plan scanned at 300 dpi
// (139 million pixels) fits at 32 bits a pixel.
constexpr qint64 maxDrawingBytes = 600000000;

// The most bytes of PNG a drawing may take: the project file embeds it as
// hexadecimal digits in one attribute, which must fit the reader's longest token.
constexpr qint64 maxDrawingPngBytes = (maxXmlTokenBytes - 64) / 2;

// The image, or a null image with `refusal` telling why when it would take more
// than maxDrawingBytes decoded (pixels times bytes a pixel, told by the header
// before any pixel is read).
QImage readLimitedImage(QImageReader &reader, QString *refusal);
// The same for a file, also refused when its PNG, BMP or GIF data is cut short; a
// path that exists but is no regular file (a FIFO, a device) is refused: reading it
// could block for ever. A file that cannot be read gives a null image, no refusal
// and the reader's error in readError.
QImage readImageFile(const QString &fileName, QString *refusal, QString *readError = nullptr);

// The drawing as the project file embeds it: PNG, refused (empty, with `refusal`)
// when larger than maxDrawingPngBytes.
QByteArray drawingPng(const QImage &image, QString *refusal);
// The image of embedded PNG data (hexadecimal digits), with the PNG bytes in `png`.
// Data that is not hexadecimal digits, not PNG (no other format is decoded) or PNG the
// decoder cannot read gives a null image with the cause in `unreadable`; empty data gives
// a null image and neither text.
QImage imageFromPngHex(const QString &hex, QString *refusal, QByteArray *png, QString *unreadable);

// Why the PNG, BMP or GIF data from the device's position on is not whole (it
// ends before the pixels its header announces), else an empty text, also for
// data of other formats. The device is back at its position after.
QString imageCutShort(QIODevice *device);
