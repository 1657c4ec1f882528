/*
 * Finds the outlines of the areas at or above a level by plain pairwise search, trading speed for
 * directness. The constructor triangulates the points and derives from the triangles each node's
 * neighbours and a quad tree of edges. For each stop, setGradient floods regions over the
 * neighbours with grow, and buildOutline joins the crossings at a region's border into loops,
 * using the tree to reject segments that cut a mesh edge. The regions are kept for outlines and
 * paint. The nodes' visited flags are shared working state and must be clear when a level starts.
 */
#include "referencemesh.h"

#include "heatmap/meshgeometry.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

using namespace MeshGeometry;

namespace {

// The bounds join a 1 x 1 square at each end, so that a level or upright edge still has an area:
// (10, 5) to (40, 5) gives 31 x 1. With no height it would fail the overlap test in
// QuadSpace::intersects.
ReferenceMesh::Edge makeEdge(ReferenceMesh::Node *a, ReferenceMesh::Node *b)
{
    return {a, b, QLineF(a->point, b->point),
            QRectF(a->point, QSizeF(1, 1)).united(QRectF(b->point, QSizeF(1, 1)))};
}

// Only a real crossing counts. Lines that are equal, or that meet within epsilon of an end of
// either one, do not cross; mesh edges share their end nodes, and outline segments start and end
// on mesh edges, so such contacts are normal.
bool linesCross(const QLineF &l1, const QLineF &l2)
{
    if (l1 == l2)
        return false;
    QPointF at;
    if (l1.intersects(l2, &at) != QLineF::BoundedIntersection)
        return false;
    auto near = [&at](const QPointF &p) {
        return qAbs(at.x() - p.x()) < epsilon && qAbs(at.y() - p.y()) < epsilon;
    };
    return !(near(l1.p1()) || near(l1.p2()) || near(l2.p1()) || near(l2.p2()));
}

bool samePoint(const QPointF &a, const QPointF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y());
}

} // namespace

// A quad tree of edges: each edge is stored once, in the deepest cell that holds its bounds
// completely. Cells own their four children, and a cell at depth 0 has none.
class ReferenceMesh::QuadSpace
{
public:
    QuadSpace(const QRectF &rect, int depth) : m_rect(rect)
    {
        if (depth <= 0)
            return;
        const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
        m_children[0].reset(new QuadSpace(QRectF(x, y, w / 2, h / 2), depth - 1));
        m_children[1].reset(new QuadSpace(QRectF(x + w / 2, y, w - w / 2, h / 2), depth - 1));
        m_children[2].reset(new QuadSpace(QRectF(x, y + h / 2, w / 2, h - h / 2), depth - 1));
        m_children[3].reset(new QuadSpace(QRectF(x + w / 2, y + h / 2, w - w / 2, h - h / 2), depth - 1));
    }
    void insert(const Edge &edge)
    {
        if (m_children[0]) {
            for (auto &child : m_children) {
                if (child->m_rect.contains(edge.bounds)) {
                    child->insert(edge);
                    return;
                }
            }
        }
        // Reached by an edge that lies across the border between children, or in a cell without
        // children.
        m_edges.push_back(edge);
    }
    bool intersects(const Edge &edge) const
    {
        if (m_children[0]) {
            for (const auto &child : m_children) {
                const QRectF overlap = child->m_rect.intersected(edge.bounds);
                if (overlap.width() > 0 && overlap.height() > 0 && child->intersects(edge))
                    return true;
            }
        }
        // The cell's own edges have to be tested even after the children were searched, since the
        // ones lying across child borders are kept here.
        for (const Edge &own : m_edges) {
            if (linesCross(own.line, edge.line))
                return true;
        }
        return false;
    }

private:
    QRectF m_rect;
    std::unique_ptr<QuadSpace> m_children[4];
    std::vector<Edge> m_edges;
};

ReferenceMesh::ReferenceMesh(const ElementList &elements, double r)
{
    const double w = 2 * r, h = 2 * r;
    QVector<QPointF> taken;
    if (r > 0) {
        for (const Element *element : elements) {
            if (element->isMissing())
                continue;
            const QPointF p = element->location().point();
            // The first of equal points stays, and its quality is the one used.
            if (std::any_of(taken.cbegin(), taken.cend(), [&p](const QPointF &q) { return q == p; }))
                continue;
            taken.append(p);
            m_nodes.emplace_back(new Node(meshValue(element->quality()), p));
            m_bounds = m_bounds.united(QRectF(p.x() - w * 0.5, p.y() - h * 0.5, w, h));
        }
    }
    // Sorted by falling value, so the first unvisited node that setGradient meets is the highest
    // of its region. Equal values keep their input order.
    std::stable_sort(m_nodes.begin(), m_nodes.end(),
                     [](const std::unique_ptr<Node> &a, const std::unique_ptr<Node> &b) { return a->value > b->value; });
    // Without nodes m_quadSpace stays unset. Its reader, buildOutline, is called for a node only,
    // so it is not reached then.
    if (m_nodes.empty())
        return;
    m_pointSize = w;
    // Added after the sort, so these stay behind the measured nodes. The boundary flag makes grow
    // place a crossing by point size instead of interpolating towards the -1.
    for (const QPointF &p : boundaryPoints(m_bounds, w, h)) {
        m_nodes.emplace_back(new Node(-1.0, p));
        m_nodes.back()->boundary = true;
    }

    std::vector<Triangle> triangles;
    auto makeTriangle = [](Node *a, Node *b, Node *c) {
        const Circumcircle circle = circumcircleOf(a->point, b->point, c->point);
        return Triangle{{a, b, c}, circle.x, circle.y, circle.squaredRadius, circle.radius};
    };
    // The helper corners are kept apart from m_nodes, so they never seed a region, and triangles
    // that use them can be recognised by pointer later.
    for (const QPointF &p : superTriangle(m_bounds))
        m_superNodes.emplace_back(new Node(-1.0, p));
    triangles.push_back(makeTriangle(m_superNodes[0].get(), m_superNodes[1].get(), m_superNodes[2].get()));

    // Inserts one node at a time. Triangles whose circumcircle holds the node are removed, and the
    // rim of the hole they leave is joined to it. Removing two neighbouring triangles collects six
    // edges; the shared one appears twice and is dropped, and the other four each form a new
    // triangle with the node.
    for (const auto &node : m_nodes) {
        std::vector<Triangle> kept;
        std::vector<std::pair<Node *, Node *>> collected;
        for (const Triangle &t : triangles) {
            Circumcircle circle;
            circle.x = t.cx;
            circle.y = t.cy;
            circle.radius = t.r;
            if (inside(circle, node->point)) {
                collected.emplace_back(t.v[0], t.v[1]);
                collected.emplace_back(t.v[1], t.v[2]);
                collected.emplace_back(t.v[2], t.v[0]);
            } else {
                kept.push_back(t);
            }
        }
        for (size_t i = 0; i < collected.size(); ++i) {
            bool unique = true;
            for (size_t j = 0; j < collected.size() && unique; ++j) {
                if (i == j)
                    continue;
                const auto &e = collected[i];
                const auto &o = collected[j];
                // Compared in both directions, because neighbouring triangles can run their shared
                // edge opposite ways.
                unique = !((samePoint(e.first->point, o.first->point) && samePoint(e.second->point, o.second->point))
                           || (samePoint(e.first->point, o.second->point) && samePoint(e.second->point, o.first->point)));
            }
            if (unique)
                kept.push_back(makeTriangle(collected[i].first, collected[i].second, node.get()));
        }
        triangles.swap(kept);
    }

    auto isSuper = [this](const Node *n) {
        return n == m_superNodes[0].get() || n == m_superNodes[1].get() || n == m_superNodes[2].get();
    };
    m_quadSpace.reset(new QuadSpace(m_bounds, 3));
    for (const Triangle &t : triangles) {
        if (isSuper(t.v[0]) || isSuper(t.v[1]) || isSuper(t.v[2]))
            continue;
        m_edges.push_back(makeEdge(t.v[0], t.v[1]));
        m_edges.push_back(makeEdge(t.v[1], t.v[2]));
        m_edges.push_back(makeEdge(t.v[2], t.v[0]));
    }
    for (Edge &e : m_edges) {
        e.a->neighbours.clear();
        e.b->neighbours.clear();
    }
    // An edge between two triangles is in m_edges twice, once from each, so a neighbour is added
    // only if it is not listed yet.
    for (Edge &e : m_edges) {
        if (std::find(e.a->neighbours.begin(), e.a->neighbours.end(), e.b) == e.a->neighbours.end())
            e.a->neighbours.push_back(e.b);
        if (std::find(e.b->neighbours.begin(), e.b->neighbours.end(), e.a) == e.b->neighbours.end())
            e.b->neighbours.push_back(e.a);
        m_quadSpace->insert(e);
    }
}

// Defined here because deleting a QuadSpace needs its full definition, which only this file has.
ReferenceMesh::~ReferenceMesh() = default;

// Floods depth first through neighbours at or above the level. At level 0.5, a node of 0.8 takes
// in a neighbour of 0.6 and puts a crossing on the edge to one of 0.4. The lower node is not
// marked visited, so it can give a crossing for each member next to it. The recursion can go as
// deep as the region has nodes.
void ReferenceMesh::grow(Region &region, Node *node)
{
    node->visited = true;
    for (Node *m : node->neighbours) {
        if (m->visited)
            continue;
        if (m->value < region.level) {
            region.crossings.emplace_back(
                new Node(-1.0, m->boundary ? rimCrossing(node->point, m->point, m_pointSize)
                                           : interpolateCrossing(region.level, node->point, node->value, m->point,
                                                                 m->value)));
        } else {
            region.members.push_back(m);
            grow(region, m);
        }
    }
}

// Tries a segment between each two crossings, so 6 crossings make 15 pairs, and keeps those that
// cut no mesh edge. The survivors are thinned out and then chained into loops.
void ReferenceMesh::buildOutline(Region &region)
{
    std::vector<Edge> candidates;
    for (size_t i = 0; i < region.crossings.size(); ++i) {
        for (size_t j = i + 1; j < region.crossings.size(); ++j) {
            const Edge e = makeEdge(region.crossings[i].get(), region.crossings[j].get());
            if (!m_quadSpace->intersects(e))
                candidates.push_back(e);
        }
    }
    for (const Edge &c : candidates) {
        bool drop = false;
        // Compared with all candidates, including those already dropped, so of two segments that
        // cross each other both go.
        for (const Edge &o : candidates) {
            if (&o != &c && linesCross(c.line, o.line)) {
                drop = true;
                break;
            }
        }
        for (const Node *member : region.members) {
            if (drop)
                break;
            if (samePoint(c.a->point, member->point) || samePoint(c.b->point, member->point)) {
                drop = true;
                break;
            }
            const QLineF toMember(c.a->point, member->point);
            const double angle = c.line.angleTo(toMember);
            // An angle of 0 to a member no farther away than the segment is long means that the
            // segment runs through that member, and a border must not do that.
            if (c.line.length() >= toMember.length() && (angle == 0.0 || angle == 180.0))
                drop = true;
        }
        if (!drop)
            region.outline.push_back(c);
    }

    // Chaining uses up its list, so it works on a copy and leaves region.outline whole.
    std::vector<Edge> remaining = region.outline;
    std::vector<Node *> chain;
    auto store = [&](const std::vector<Node *> &loop) {
        QPolygonF polygon;
        for (const Node *n : loop)
            polygon.append(n->point);
        // The seed lies inside the region, so a loop around it is taken as an outer border and any
        // other loop as a hole.
        if (polygon.containsPoint(region.seed->point, Qt::OddEvenFill))
            region.outer.append(polygon);
        else
            region.holes.append(polygon);
    };
    while (!remaining.empty()) {
        if (chain.empty()) {
            chain = {remaining.front().a, remaining.front().b};
            remaining.erase(remaining.begin());
        }
        bool matched = false;
        bool closed = false;
        // Ends are matched by pointer, which works because all segments share the region's
        // crossing nodes. A segment passed over early may fit once the chain has grown, so the
        // list is gone through again as long as a pass adds something.
        for (auto it = remaining.begin(); it != remaining.end();) {
            bool hit = true;
            if (chain.back() == it->a)
                chain.push_back(it->b);
            else if (chain.back() == it->b)
                chain.push_back(it->a);
            else if (chain.front() == it->a)
                chain.insert(chain.begin(), it->b);
            else if (chain.front() == it->b)
                chain.insert(chain.begin(), it->a);
            else
                hit = false;
            if (hit) {
                it = remaining.erase(it);
                matched = true;
            } else {
                ++it;
            }
            if (chain.front() == chain.back()) {
                store(chain);
                chain.clear();
                closed = true;
                break;
            }
        }
        // A full pass without a match means that no segment continues the chain, so it is closed
        // from its end back to its start.
        if (!closed && !matched && !chain.empty()) {
            chain.push_back(chain.front());
            store(chain);
            chain.clear();
        }
    }
}

// The outer loops are united before any hole is cut; in the other order a later outer loop could
// fill a hole again.
QPolygonF ReferenceMesh::Region::polygon() const
{
    QPolygonF result;
    for (const QPolygonF &loop : outer)
        result = result.united(loop);
    for (const QPolygonF &hole : holes)
        result = result.subtracted(hole);
    return result;
}

void ReferenceMesh::setGradient(const QGradientStops &stops)
{
    for (const QGradientStop &stop : stops) {
        for (const auto &node : m_nodes) {
            if (node->value < stop.first || node->visited)
                continue;
            std::unique_ptr<Region> region(new Region);
            region->colour = stop.second;
            region->level = stop.first;
            region->levelIndex = m_levelCount;
            region->seed = node.get();
            // The seed is entered here because grow only adds the neighbours it reaches.
            region->members.push_back(node.get());
            grow(*region, node.get());
            buildOutline(*region);
            m_regions.push_back(std::move(region));
        }
        // Cleared after each level, since a node above a high level is above the lower ones too
        // and must be found again for each.
        for (const auto &node : m_nodes)
            node->visited = false;
        // Counts up even when no node reaches the level, so that the index keeps matching the
        // stop's position: if stop 1 has no region, outlines(1) is empty and stop 2 is still at 2.
        ++m_levelCount;
    }
}

// The level is the position of the stop, counted from 0 over all calls of setGradient, and not its
// value.
QVector<QPolygonF> ReferenceMesh::outlines(int level) const
{
    QVector<QPolygonF> loops;
    for (const auto &region : m_regions) {
        if (region->levelIndex == level)
            loops << region->outer << region->holes;
    }
    return loops;
}

void ReferenceMesh::paint(QPainter *painter) const
{
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->setPen(Qt::NoPen);
    // Regions lie in the order of the stops, and Source mode replaces pixels, so with rising stops
    // a higher level's colour takes the place of the lower one beneath it.
    for (const auto &region : m_regions) {
        painter->setBrush(region->colour);
        painter->drawPolygon(region->polygon(), Qt::OddEvenFill);
    }
    painter->restore();
}
