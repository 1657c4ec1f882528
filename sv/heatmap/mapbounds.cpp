/*
 * Works out the region of the plane a heat map may show and cuts the radius of influence down to
 * what that region can use.
 */
#include "mapbounds.h"

#include <algorithm>
#include <cmath>

namespace MapBounds {

QRectF limit(const QSizeF &drawing)
{
    const double dx = drawing.width() / 2.0;
    const double dy = drawing.height() / 2.0;
    // A drawing of 100 by 80 gives -50 to 150 across and -40 to 120 down.
    return QRectF(QPointF(0, 0), drawing).adjusted(-dx, -dy, dx, dy);
}

double radius(double radius, const QRectF &limit, const QVector<QPointF> &centres)
{
    double left = limit.left(), right = limit.right(), top = limit.top(), bottom = limit.bottom();
    for (const QPointF &centre : centres) {
        left = std::min(left, centre.x());
        right = std::max(right, centre.x());
        top = std::min(top, centre.y());
        bottom = std::max(bottom, centre.y());
    }
    return std::min(radius, std::hypot(right - left, bottom - top));
}

} // namespace MapBounds
