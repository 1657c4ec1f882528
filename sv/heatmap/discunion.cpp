#include "discunion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int blockSize = 8;
// How far the rasterised rim may lie from the true circle: inside by the flattening of
// its curves, outside by the antialiased pixels it touches.
constexpr double rimTolerance = 2.0;

class BlockGrid
{
public:
    explicit BlockGrid(const QSize &size)
        : m_columns((size.width() + blockSize - 1) / blockSize), m_rows((size.height() + blockSize - 1) / blockSize),
          m_covered(size_t(m_columns) * m_rows, false)
    {
    }

    // Marks the blocks lying wholly inside the circle, all four corners within its rim.
    void cover(const QPointF &c, double r)
    {
        const double inner = r - rimTolerance;
        if (inner <= 0.0)
            return;
        for (int row = firstRow(c.y() - inner); row <= lastRow(c.y() + inner); ++row) {
            const double top = row * blockSize, bottom = top + blockSize;
            const double half = std::min(halfWidth(inner, top - c.y()), halfWidth(inner, bottom - c.y()));
            if (half < 0.0)
                continue;
            const int first = std::max(0, int(std::ceil((c.x() - half) / blockSize)));
            const int last = std::min(m_columns - 1, int(std::floor((c.x() + half) / blockSize)) - 1);
            for (int column = first; column <= last; ++column)
                m_covered[index(row, column)] = true;
        }
    }

    // Whether every block the circle's rim may touch is covered by some circle whole.
    bool coversAllTouchedBy(const QPointF &c, double r) const
    {
        const double outer = r + rimTolerance;
        for (int row = firstRow(c.y() - outer); row <= lastRow(c.y() + outer); ++row) {
            const double top = row * blockSize, bottom = top + blockSize;
            const double dy = c.y() < top ? top - c.y() : (c.y() > bottom ? c.y() - bottom : 0.0);
            const double half = halfWidth(outer, dy);
            if (half < 0.0)
                continue;
            const int first = std::max(0, int(std::floor((c.x() - half) / blockSize)));
            const int last = std::min(m_columns - 1, int(std::floor((c.x() + half) / blockSize)));
            for (int column = first; column <= last; ++column) {
                if (!m_covered[index(row, column)])
                    return false;
            }
        }
        return true;
    }

    // The covered blocks as rectangles, runs along each row joined.
    QVector<QRect> coveredRuns() const
    {
        QVector<QRect> runs;
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns;) {
                if (!m_covered[index(row, column)]) {
                    ++column;
                    continue;
                }
                const int start = column;
                while (column < m_columns && m_covered[index(row, column)])
                    ++column;
                runs.append(QRect(start * blockSize, row * blockSize, (column - start) * blockSize, blockSize));
            }
        }
        return runs;
    }

private:
    static double halfWidth(double radius, double dy)
    {
        const double squared = radius * radius - dy * dy;
        return squared < 0.0 ? -1.0 : std::sqrt(squared);
    }
    int firstRow(double y) const { return std::max(0, int(std::floor(y / blockSize))); }
    int lastRow(double y) const { return std::min(m_rows - 1, int(std::floor(y / blockSize))); }
    size_t index(int row, int column) const { return size_t(row) * m_columns + column; }

    int m_columns;
    int m_rows;
    std::vector<bool> m_covered;
};

} // namespace

void clearDiscs(QImage &image, const QVector<QRectF> &discs)
{
    BlockGrid grid(image.size());
    for (const QRectF &disc : discs)
        grid.cover(disc.center(), disc.width() / 2.0);

    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // Each circle with the painter's default pen round its rim, as it always was.
    painter.setBrush(Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QRectF &disc : discs) {
        if (!grid.coversAllTouchedBy(disc.center(), disc.width() / 2.0))
            painter.drawEllipse(disc);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect &run : grid.coveredRuns())
        painter.fillRect(run, Qt::black);
}
