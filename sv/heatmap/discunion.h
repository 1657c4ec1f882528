#pragma once

#include <QImage>
#include <QRectF>
#include <QVector>

// Clears the union of equal circles (in the image's pixels) from an image, antialiased
// at the rim, exactly as clearing every circle would. Thousands of overlapping circles
// are cheap: the image is split into small blocks, a block lying wholly inside one
// circle is cleared as a rectangle, and a circle is drawn only if it touches a block
// that no single circle covers, so only the circles near the union's rim are drawn.
void clearDiscs(QImage &image, const QVector<QRectF> &discs);
