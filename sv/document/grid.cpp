/*
 * Paints squared paper into the image once, on construction, with the major lines over the minor
 * ones.
 */
#include "grid.h"

#include <QPainter>

// The step must be at least 1, or the loops do not end.
static void drawLines(QPainter &painter, int width, int height, int step)
{
    for (int y = 0; y <= height; y += step)
        painter.drawLine(0, y, width, y);
    for (int x = 0; x <= width; x += step)
        painter.drawLine(x, 0, x, height);
}

Grid::Grid(int width, int height, int majorStep, int minorStep)
    : QImage(width, height, QImage::Format_RGB32)
{
    QPainter painter(this);
    painter.fillRect(0, 0, width, height, Qt::white);
    painter.setPen(QPen(Qt::lightGray, 1));
    drawLines(painter, width, height, minorStep);
    const QPen border(Qt::gray, 2);
    painter.setPen(border);
    drawLines(painter, width, height, majorStep);
    painter.setBrush(Qt::NoBrush);
    // At a width of 100 the sides run at x = 1 and 99, which keeps the 2-pixel pen inside.
    painter.drawRect(QRect(QPoint(1, 1), QPoint(width - 2, height - 2)));
}
