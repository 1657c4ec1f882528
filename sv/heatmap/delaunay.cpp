#include "delaunay.h"

#include <QHash>

namespace {

double orientation(const QPointF &a, const QPointF &b, const QPointF &c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

} // namespace

Delaunay::Delaunay(const QVector<QPointF> &points, const QVector<QPointF> &superTriangle)
    : m_points(points), m_superBase(points.size())
{
    m_points += superTriangle;
    makeFace(m_superBase, m_superBase + 1, m_superBase + 2);
    for (int i = 0; i < m_superBase; ++i)
        insert(i);
}

QPointF Delaunay::vertex(int index) const
{
    return m_points.at(index);
}

int Delaunay::makeFace(int a, int b, int c)
{
    Face face;
    face.v = {{a, b, c}};
    face.circle = MeshGeometry::circumcircleOf(vertex(a), vertex(b), vertex(c));
    int index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
        m_faces[index] = face;
        m_mark[index] = 0;
    } else {
        index = int(m_faces.size());
        m_faces.push_back(face);
        m_mark.push_back(0);
    }
    return index;
}

int Delaunay::locate(const QPointF &p) const
{
    // Walk across the edge that has the point on its far side until none has; the
    // triangle reached holds the point and so has it inside its circumcircle.
    int current = m_last;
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
    struct Border
    {
        int a, b, outside;
    };
    QVector<Border> border;
    for (int index : m_cavity) {
        const Face &face = m_faces.at(index);
        for (int i = 0; i < 3; ++i) {
            const int n = face.neighbour[i];
            if (n >= 0 && m_mark.at(n) == m_stamp)
                continue;
            border.append({face.v[i], face.v[(i + 1) % 3], n});
        }
    }
    for (int index : m_cavity) {
        m_faces[index].alive = false;
        m_free.push_back(index);
    }

    QHash<int, int> byFirst;
    QHash<int, int> bySecond;
    QVector<int> made;
    made.reserve(border.size());
    for (const Border &edge : qAsConst(border)) {
        const int face = makeFace(edge.a, edge.b, point);
        made.append(face);
        byFirst.insert(edge.a, face);
        bySecond.insert(edge.b, face);
        m_faces[face].neighbour[0] = edge.outside;
        if (edge.outside >= 0) {
            Face &outside = m_faces[edge.outside];
            for (int i = 0; i < 3; ++i) {
                if (outside.v[i] == edge.b && outside.v[(i + 1) % 3] == edge.a)
                    outside.neighbour[i] = face;
            }
        }
    }
    for (int face : qAsConst(made)) {
        Face &f = m_faces[face];
        // (b, point) meets the new triangle that starts at b; (point, a) the one that ends at a.
        f.neighbour[1] = byFirst.value(f.v[1], -1);
        f.neighbour[2] = bySecond.value(f.v[0], -1);
    }
    m_last = made.isEmpty() ? m_last : made.last();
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
