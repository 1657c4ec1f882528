#include "delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The distance along a Hilbert curve over a 65536 x 65536 grid.
uint64_t hilbertIndex(uint32_t x, uint32_t y)
{
    constexpr uint32_t side = 1u << 16;
    uint64_t d = 0;
    for (uint32_t s = side / 2; s > 0; s /= 2) {
        const uint32_t rx = (x & s) ? 1 : 0;
        const uint32_t ry = (y & s) ? 1 : 0;
        d += uint64_t(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = side - 1 - x;
                y = side - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

// The points' order along a Hilbert curve over their bounds. A walk's order, point
// after point along a line, makes long thin triangles whose cavities reach across the
// mesh; along the curve every insertion's walk and cavity stay small.
std::vector<int> insertionOrder(const QVector<QPointF> &points, const QRectF &bounds)
{
    const double w = bounds.width() > 0 ? bounds.width() : 1.0;
    const double h = bounds.height() > 0 ? bounds.height() : 1.0;
    auto grid = [](double t) { return uint32_t(qBound(0.0, t * 65535.0, 65535.0)); };
    std::vector<std::pair<uint64_t, int>> keys;
    keys.reserve(size_t(points.size()));
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points.at(i);
        keys.emplace_back(hilbertIndex(grid((p.x() - bounds.left()) / w), grid((p.y() - bounds.top()) / h)), i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<int> order;
    order.reserve(keys.size());
    for (const auto &key : keys)
        order.push_back(key.second);
    return order;
}

double orientation(const QPointF &a, const QPointF &b, const QPointF &c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

} // namespace

Delaunay::Delaunay(const QVector<QPointF> &points, const QVector<QPointF> &superTriangle)
    : m_points(points), m_superBase(points.size())
{
    if (!points.isEmpty()) {
        double left = points.first().x(), right = left, top = points.first().y(), bottom = top;
        for (const QPointF &p : points) {
            left = qMin(left, p.x());
            right = qMax(right, p.x());
            top = qMin(top, p.y());
            bottom = qMax(bottom, p.y());
        }
        m_gridRect = QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    m_gridSide = qBound(1, int(std::sqrt(double(m_superBase)) / 2), 512);
    m_grid.assign(size_t(m_gridSide) * size_t(m_gridSide), -1);
    m_points += superTriangle;
    m_faceOfVertex.assign(size_t(m_points.size()), -1);
    // A triangulation of n points has under 2n + 1 triangles, and an insertion frees
    // its cavity before it makes its new ones.
    m_faces.reserve(2 * size_t(m_points.size()) + 8);
    m_mark.reserve(m_faces.capacity());
    makeFace(m_superBase, m_superBase + 1, m_superBase + 2);
    for (int i : insertionOrder(points, m_gridRect))
        insert(i);
}

int Delaunay::cellOf(const QPointF &p) const
{
    const double w = m_gridRect.width() > 0 ? m_gridRect.width() : 1.0;
    const double h = m_gridRect.height() > 0 ? m_gridRect.height() : 1.0;
    const int x = qBound(0, int((p.x() - m_gridRect.left()) / w * m_gridSide), m_gridSide - 1);
    const int y = qBound(0, int((p.y() - m_gridRect.top()) / h * m_gridSide), m_gridSide - 1);
    return y * m_gridSide + x;
}

int Delaunay::makeFace(int a, int b, int c)
{
    Face face;
    face.v = {{a, b, c}};
    face.circle = MeshGeometry::circumcircleOf(vertex(a), vertex(b), vertex(c));
    int index;
    auto own = [this, a, b, c](int face) {
        m_faceOfVertex[size_t(a)] = m_faceOfVertex[size_t(b)] = m_faceOfVertex[size_t(c)] = face;
    };
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
        m_faces[index] = face;
        m_mark[index] = 0;
        own(index);
    } else {
        index = int(m_faces.size());
        m_faces.push_back(face);
        m_mark.push_back(0);
        own(index);
    }
    return index;
}

int Delaunay::startFace(const QPointF &p) const
{
    const int cell = cellOf(p);
    const int cx = cell % m_gridSide, cy = cell / m_gridSide;
    for (int ring = 0; ring <= 2; ++ring) {
        for (int y = cy - ring; y <= cy + ring; ++y) {
            for (int x = cx - ring; x <= cx + ring; ++x) {
                if (x < 0 || y < 0 || x >= m_gridSide || y >= m_gridSide)
                    continue;
                if (qMax(qAbs(x - cx), qAbs(y - cy)) != ring)
                    continue;
                const int vertex = m_grid[size_t(y * m_gridSide + x)];
                if (vertex >= 0 && m_faceOfVertex[size_t(vertex)] >= 0)
                    return m_faceOfVertex[size_t(vertex)];
            }
        }
    }
    return m_last;
}

int Delaunay::locate(const QPointF &p) const
{
    // Walk across the edge that has the point on its far side until none has; the
    // triangle reached holds the point and so has it inside its circumcircle.
    int current = startFace(p);
    if (current < 0 || current >= int(m_faces.size()) || !m_faces.at(current).alive)
        current = -1;
    for (int steps = 0; current >= 0 && steps < int(m_faces.size()) + 3; ++steps) {
        const Face &face = m_faces.at(current);
        const double turn = orientation(vertex(face.v[0]), vertex(face.v[1]), vertex(face.v[2]));
        int next = -1;
        for (int i = 0; i < 3 && next < 0; ++i) {
            const double side = orientation(vertex(face.v[i]), vertex(face.v[(i + 1) % 3]), p);
            if ((turn > 0 && side < 0) || (turn < 0 && side > 0))
                next = face.neighbour[i];
        }
        if (next < 0) {
            if (MeshGeometry::inside(face.circle, p))
                return current;
            break;
        }
        current = next;
    }
    // Rounding can end a walk beside the cavity: look at every triangle then.
    for (int i = 0; i < int(m_faces.size()); ++i) {
        if (m_faces.at(i).alive && MeshGeometry::inside(m_faces.at(i).circle, p))
            return i;
    }
    return -1;
}

void Delaunay::insert(int point)
{
    const QPointF p = vertex(point);
    const int seed = locate(p);
    if (seed < 0)
        return;

    ++m_stamp;
    m_cavity.clear();
    m_cavity.push_back(seed);
    m_mark[seed] = m_stamp;
    for (size_t i = 0; i < m_cavity.size(); ++i) {
        const Face &face = m_faces.at(m_cavity.at(i));
        for (int n : face.neighbour) {
            if (n < 0 || m_mark.at(n) == m_stamp || m_mark.at(n) == -m_stamp)
                continue;
            if (MeshGeometry::inside(m_faces.at(n).circle, p)) {
                m_mark[n] = m_stamp;
                m_cavity.push_back(n);
            } else {
                m_mark[n] = -m_stamp;
            }
        }
    }

    // The cavity's border edges in the direction their triangles hold them, each with
    // the triangle outside it.
    m_border.clear();
    for (int index : m_cavity) {
        const Face &face = m_faces.at(index);
        for (int i = 0; i < 3; ++i) {
            const int n = face.neighbour[i];
            if (n >= 0 && m_mark.at(n) == m_stamp)
                continue;
            m_border.push_back({face.v[i], face.v[(i + 1) % 3], n});
        }
    }
    for (int index : m_cavity) {
        m_faces[index].alive = false;
        m_free.push_back(index);
    }

    m_made.clear();
    for (const Border &edge : m_border) {
        const int face = makeFace(edge.a, edge.b, point);
        m_made.push_back(face);
        m_faces[face].neighbour[0] = edge.outside;
        if (edge.outside >= 0) {
            Face &outside = m_faces[edge.outside];
            for (int i = 0; i < 3; ++i) {
                if (outside.v[i] == edge.b && outside.v[(i + 1) % 3] == edge.a)
                    outside.neighbour[i] = face;
            }
        }
    }
    // The border is one loop, a few edges long: each vertex starts one new triangle
    // and ends one.
    for (int face : m_made) {
        Face &f = m_faces[face];
        for (int other : m_made) {
            // (b, point) meets the new triangle that starts at b; (point, a) the one that ends at a.
            if (m_faces[other].v[0] == f.v[1])
                f.neighbour[1] = other;
            if (m_faces[other].v[1] == f.v[0])
                f.neighbour[2] = other;
        }
    }
    if (!m_made.empty()) {
        m_last = m_made.back();
        if (point < m_superBase)
            m_grid[size_t(cellOf(p))] = point;
    }
}

QVector<Delaunay::Triangle> Delaunay::triangles() const
{
    QVector<Triangle> kept;
    for (const Face &face : m_faces) {
        if (!face.alive)
            continue;
        if (face.v[0] >= m_superBase || face.v[1] >= m_superBase || face.v[2] >= m_superBase)
            continue;
        kept.append(face.v);
    }
    return kept;
}
