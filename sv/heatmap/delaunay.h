#pragma once

#include "meshgeometry.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <array>
#include <vector>

// Bowyer-Watson insertion with triangle neighbours: each point finds its first
// conflicting triangle by walking towards it from a triangle made nearby, and its
// cavity by spreading from there across neighbours, so an insertion costs what its
// cavity and its walk cost instead of a pass over every triangle.
class Delaunay
{
public:
    using Triangle = std::array<int, 3>;

    // Points are inserted inside the given starting triangle, in an order of its own.
    Delaunay(const QVector<QPointF> &points, const QVector<QPointF> &superTriangle);

    // The triangles that share no vertex with the starting triangle, as indices into
    // the points, each in the vertex order it was made with.
    QVector<Triangle> triangles() const;

private:
    struct Face
    {
        Triangle v;
        // neighbour[i] lies across the edge v[i] -> v[i + 1]; -1 for none.
        std::array<int, 3> neighbour{{-1, -1, -1}};
        MeshGeometry::Circumcircle circle;
        bool alive = true;
    };

    void insert(int point);
    int locate(const QPointF &p) const;
    int makeFace(int a, int b, int c);
    const QPointF &vertex(int index) const { return m_points[index]; }
    int cellOf(const QPointF &p) const;
    int startFace(const QPointF &p) const;

    QVector<QPointF> m_points;
    int m_superBase;
    std::vector<Face> m_faces;
    std::vector<int> m_free;
    int m_last = 0;
    // A coarse grid over the points remembering the last point inserted in each cell,
    // and for every point a live triangle it belongs to: walks start beside the
    // nearest point already in, so a far jump costs no long walk.
    QRectF m_gridRect;
    int m_gridSide = 1;
    std::vector<int> m_grid;
    std::vector<int> m_faceOfVertex;
    // Scratch of one insertion.
    struct Border
    {
        int a, b, outside;
    };
    std::vector<int> m_cavity;
    std::vector<Border> m_border;
    std::vector<int> m_made;
    std::vector<int> m_mark;
    int m_stamp = 0;
};
