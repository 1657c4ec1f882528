/*
 * Draws a layer's scene in four stacked items: picture at z -1000, path at 100, cycle marks at
 * 101, element circles at 1000, where they meet the pointer first. The constructors work out
 * bounds and lookup data once, and the paint methods of path, marks and elements then skip what
 * lies outside the exposed rectangle. Hover events pass through circleAt, which searches a grid of
 * cells, to setHovered, which repaints the centre dots and sets the tool tip. The context menu
 * uses the same search and ends in the removed signal, unless the result is running.
 */
#include "mapitems.h"

#include "layer.h"
#include "mapbounds.h"

#include "document/result.h"

#include <QAction>
#include <QBrush>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

constexpr double textMargin = 4.0;
constexpr double pointRadius = 2.0;

// The part of the item that needs drawing: the exposed rectangle when the view gives
// one, else all of it.
QRectF exposed(const QStyleOptionGraphicsItem *option, const QRectF &bounds)
{
    return option && !option->exposedRect.isEmpty() ? option->exposedRect : bounds;
}

// Cuts the line to the part inside the rectangle (Liang-Barsky); false when none is.
bool clipToRect(QLineF &line, const QRectF &rect)
{
    const double dx = line.dx(), dy = line.dy();
    // For side i, q / p is the place along the line, from 0 to 1, where it crosses that side; a
    // negative p means the line is coming in there, a positive one that it is going out. From
    // (-10, 5) to (30, 5) with a rectangle 0 to 20 wide and 0 to 10 high, enter is 10/40 = 0.25
    // and leave 30/40 = 0.75, which cuts the line to x = 0 to 20.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - rect.left(), rect.right() - line.x1(), line.y1() - rect.top(),
                         rect.bottom() - line.y1()};
    double enter = 0.0, leave = 1.0;
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: there is no crossing to divide for, and the line is either wholly
        // beyond the side or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    // A line wholly inside keeps its exact end points.
    if (enter > 0.0 || leave < 1.0)
        line = QLineF(line.pointAt(enter), line.pointAt(leave));
    return true;
}

} // namespace

PrerenderItem::PrerenderItem(const QPixmap &picture) : QGraphicsPixmapItem(picture)
{
    setPos(0, 0);
    setTransformationMode(Qt::SmoothTransformation);
    setZValue(-1000);
}

PathItem::PathItem(const QVector<PathLeg> &legs) : m_legs(legs)
{
    for (const PathLeg &leg : legs)
        m_bounds |= QRectF(leg.line.p1(), leg.line.p2()).normalized();
    // Room for the widest pen's round caps.
    m_bounds.adjust(-pen(true).widthF(), -pen(true).widthF(), pen(true).widthF(), pen(true).widthF());
    // Without this flag Qt hands paint the whole bounding rectangle as exposed, and no leg could
    // be skipped or cut.
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(100);
}

QPen PathItem::pen(bool roaming)
{
    QPen pen = roaming ? QPen(QColor(Qt::blue), 4) : QPen(QColor(100, 100, 100), 2);
    // Legs are drawn as separate lines, so round caps close the notch where two of them meet at an
    // angle. The margins in the constructor and in paint rely on the roaming pen being the wider
    // one.
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void PathItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // A leg is cut short well outside the exposed part, so the rasterizer walks only
    // what can show: thousands of legs across a wide drawing cost many times over
    // otherwise. The margin holds the widest pen's cap and the antialiased pixel
    // beyond it; inside, the pixels differ at most in the last bits of a rim. A pen
    // at most a pixel wide is drawn as a hairline, cheap but shaded from where the
    // line starts: such legs are drawn whole.
    const double pixel = 1.0 / std::sqrt(std::max(std::abs(painter->worldTransform().determinant()), 1e-12));
    const double margin = pen(true).widthF() + 2.0 * pixel;
    const QRectF shown = exposed(option, m_bounds);
    const QRectF reach = shown.adjusted(-margin, -margin, margin, margin);
    const bool cut[2] = {pen(false).widthF() > pixel, pen(true).widthF() > pixel};
    int drawnAs = -1;
    for (const PathLeg &leg : qAsConst(m_legs)) {
        QLineF line = leg.line;
        if (cut[leg.roaming] ? !clipToRect(line, reach) : !QRectF(line.p1(), line.p2()).normalized().intersects(reach))
            continue;
        // The pen changes only when the kind of leg does; -1 matches neither kind, so the first
        // leg drawn sets it.
        if (drawnAs != int(leg.roaming)) {
            painter->setPen(pen(leg.roaming));
            drawnAs = int(leg.roaming);
        }
        painter->drawLine(line);
    }
}

CycleMarksItem::CycleMarksItem(const QVector<CycleMark> &marks) : m_marks(marks), m_metrics(font())
{
    for (const CycleMark &mark : marks) {
        const QRectF point(mark.at.x() - pointRadius, mark.at.y() - pointRadius, 2 * pointRadius, 2 * pointRadius);
        // The second rectangle runs from the point's top-left corner to the number's left edge and
        // bottom: for a mark at y = 100 it ends at 98 + 4 + height + 2, the same as 104 + height.
        // Heights are thus complete here, and just the widths are left to measure.
        m_bounds |= point | QRectF(point.topLeft(), QSizeF(textMargin + pointRadius, textMargin + m_metrics.height() + pointRadius));
    }
    // Measuring thousands of numbers costs more than the rest of the scene: only those
    // that may reach furthest right are, from the rightmost mark on.
    QVector<const CycleMark *> rightmostFirst;
    rightmostFirst.reserve(marks.size());
    int mostDigits = 1;
    for (const CycleMark &mark : qAsConst(m_marks)) {
        rightmostFirst.append(&mark);
        mostDigits = std::max(mostDigits, QString::number(mark.cycle).size());
    }
    std::sort(rightmostFirst.begin(), rightmostFirst.end(),
              [](const CycleMark *a, const CycleMark *b) { return a->at.x() > b->at.x(); });
    double widestDigit = 0.0;
    for (QChar digit : QStringLiteral("-0123456789"))
        widestDigit = std::max(widestDigit, m_metrics.horizontalAdvance(digit));
    // The minus sign counts as a digit, as it does in mostDigits. Three characters at 12 units
    // each give 48 with the spare one.
    const double widest = (mostDigits + 1) * widestDigit; // beyond any number's width
    for (const CycleMark *mark : qAsConst(rightmostFirst)) {
        // Marks come from right to left, so once one cannot pass the right edge, no later one can.
        // With the edge at 536, a mark at 480 reaches 480 + 4 + 48 = 532 at most and ends the
        // search.
        if (mark->at.x() + textMargin + widest <= m_bounds.right())
            break;
        m_bounds |= numberRect(*mark);
    }
    // The point's outline is one unit wide and so reaches half a unit beyond its radius.
    m_bounds.adjust(-1, -1, 1, 1);
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(101);
}

QFont CycleMarksItem::font()
{
    // The constructor measures with this font and paint draws with it; were they to differ,
    // numbers could leave the bounding rectangle.
    return QFont(QStringLiteral("arial"), 16);
}

QRectF CycleMarksItem::numberRect(const CycleMark &mark) const
{
    const QPointF corner = mark.at + QPointF(textMargin, textMargin);
    return QRectF(corner, QSizeF(m_metrics.horizontalAdvance(QString::number(mark.cycle)), m_metrics.height()));
}

void CycleMarksItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF shown = exposed(option, m_bounds);
    // The widest number bounds every number's box.
    const double reach = m_metrics.horizontalAdvance(QString::number(m_marks.isEmpty() ? 0 : m_marks.last().cycle))
                         + textMargin + pointRadius + 1;
    const double height = m_metrics.height() + textMargin + pointRadius + 1;
    painter->setFont(font());
    for (const CycleMark &mark : qAsConst(m_marks)) {
        if (!QRectF(mark.at.x() - pointRadius - 1, mark.at.y() - pointRadius - 1, reach + pointRadius + 1, height + pointRadius + 1)
                 .intersects(shown))
            continue;
        painter->setPen(QColor(Qt::darkBlue));
        // drawText wants the baseline, so the ascent is added to the top of numberRect.
        painter->drawText(mark.at + QPointF(textMargin, textMargin + m_metrics.ascent()), QString::number(mark.cycle));
        painter->setPen(QPen(Qt::black));
        painter->setBrush(Qt::black);
        painter->drawEllipse(mark.at, pointRadius, pointRadius);
    }
}

ElementsItem::ElementsItem(Layer *layer, double r, const QPointF &origin, const QRectF &shown)
    : m_layer(layer)
{
    const ElementList elements = layer->elements();
    QVector<QPointF> centres;
    centres.reserve(elements.size());
    for (const Element *element : elements)
        centres.append(element->point() + origin);
    m_r = MapBounds::radius(r, shown, centres);
    // No circle's radius is larger than a cell, which circleAt relies on; the minimum of 1 keeps
    // cellOf from dividing by zero.
    m_cellSize = std::max(m_r, 1.0);
    m_circles.reserve(elements.size());
    for (int i = 0; i < elements.size(); ++i) {
        const Element *element = elements.at(i);
        const bool missing = element->isMissing();
        // A lower grade gets a higher z: 0.2 gives 999.8 and lies above 0.9 at 999.1. The bounds
        // keep z finite for an infinite grade.
        const Circle circle{centres.at(i), missing ? 0.1 * m_r : m_r, element->index(), i, missing,
                            1000.0 - qBound(-1e6, element->quality(), 1e6)};
        const QRectF rect(circle.centre.x() - circle.radius, circle.centre.y() - circle.radius, 2 * circle.radius,
                          2 * circle.radius);
        // A grey dot is drawn where it lies; a circle only catches the pointer.
        m_bounds |= missing ? rect : rect & shown;
        const QPoint cell = cellOf(circle.centre);
        // The size before the append is the index the circle is about to get, so the cell must be
        // filled first.
        m_cells[cellKey(cell.x(), cell.y())].append(m_circles.size());
        m_circles.append(circle);
    }
    m_bounds.adjust(-1, -1, 1, 1);
    setAcceptHoverEvents(true);
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(1000);
}

quint64 ElementsItem::cellKey(int column, int row)
{
    // The row goes through quint32 first: a negative one would otherwise extend its sign over the
    // column's half of the key.
    return (quint64(quint32(column)) << 32) | quint32(row);
}

QPoint ElementsItem::cellOf(const QPointF &point) const
{
    // Rounds down, not towards zero: with cells of 10, x = -5 belongs to cell -1, whereas a plain
    // cast would put it in cell 0 together with x = 5.
    return QPoint(int(std::floor(point.x() / m_cellSize)), int(std::floor(point.y() / m_cellSize)));
}

const ElementsItem::Circle *ElementsItem::circleAt(const QPointF &point) const
{
    // A circle holding the point has its centre within r, so in this cell or a neighbour.
    const QPoint cell = cellOf(point);
    const Circle *top = nullptr;
    // Cells are not visited in the order of the circles, so the index of the best one so far is
    // kept to settle equal z.
    int topIndex = -1;
    for (int row = cell.y() - 1; row <= cell.y() + 1; ++row) {
        for (int column = cell.x() - 1; column <= cell.x() + 1; ++column) {
            const auto found = m_cells.constFind(cellKey(column, row));
            if (found == m_cells.constEnd())
                continue;
            for (int index : found.value()) {
                const Circle &circle = m_circles.at(index);
                if (QLineF(circle.centre, point).length() > circle.radius)
                    continue;
                // Later circles of the same stacking lie above earlier ones.
                if (!top || circle.z > top->z || (circle.z == top->z && index > topIndex)) {
                    top = &circle;
                    topIndex = index;
                }
            }
        }
    }
    return top;
}

QString ElementsItem::textOf(const Circle &circle) const
{
    if (!m_layer || circle.element >= m_layer->elements().size())
        return QString();
    const Element *element = m_layer->elements().at(circle.element);
    // The circle remembers a place in the list as it was at construction. If the elements have
    // shifted since, another cycle stands there, and an empty text is better than a wrong one.
    return element->index() == circle.cycle ? element->text().trimmed() : QString();
}

QRectF ElementsItem::dotRect(const Circle &circle) const
{
    // For a missing element this equals the circle's own radius, so the hover ring runs along the
    // rim of its grey dot.
    const double r = 0.1 * m_r;
    return QRectF(circle.centre.x() - r, circle.centre.y() - r, 2 * r, 2 * r);
}

void ElementsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF shown = exposed(option, m_bounds);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::gray));
    for (const Circle &circle : qAsConst(m_circles)) {
        if (circle.missing && dotRect(circle).intersects(shown))
            painter->drawEllipse(dotRect(circle));
    }
    if (m_hovered) {
        painter->setPen(QPen(Qt::black));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(dotRect(*m_hovered));
    }
}

void ElementsItem::setHovered(const Circle *circle)
{
    // Moves within one circle end here, without a repaint or a new look at the element's text.
    if (circle == m_hovered)
        return;
    // Both the dot left behind and the new one are repainted, with a unit of room for the outline.
    // The pointers stay valid because m_circles is filled in the constructor and not changed
    // afterwards.
    for (const Circle *changed : {m_hovered, circle}) {
        if (changed)
            update(dotRect(*changed).adjusted(-1, -1, 1, 1));
    }
    m_hovered = circle;
    setToolTip(circle ? textOf(*circle) : QString());
}

void ElementsItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    setHovered(circleAt(event->pos()));
    QGraphicsObject::hoverEnterEvent(event);
}

void ElementsItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setHovered(circleAt(event->pos()));
    QGraphicsObject::hoverMoveEvent(event);
}

void ElementsItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setHovered(nullptr);
    QGraphicsObject::hoverLeaveEvent(event);
}

void ElementsItem::setResult(Result *result)
{
    m_result = result;
}

bool ElementsItem::canRemove() const
{
    // Without a result, or once it has been destroyed and the QPointer is null, removal is
    // allowed.
    return !m_result || !m_result->isRunning();
}

void ElementsItem::remove(int cycle)
{
    // Asked again although the menu asked before: popup returns at once, so measuring may start
    // while the menu is open.
    if (canRemove())
        emit removed(cycle);
}

void ElementsItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    const Circle *circle = circleAt(event->pos());
    if (!circle) {
        // Lets the items below receive the event.
        event->ignore();
        return;
    }
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *action = menu->addAction(QStringLiteral("Remove"));
    // The menu deletes itself on closing and would take its action along; owned by this item, the
    // action lasts until the menu is gone, or goes with the item if that is destroyed first.
    action->setParent(this);
    action->setEnabled(canRemove());
    connect(menu, &QObject::destroyed, action, &QObject::deleteLater);
    // The number is copied, so the slot does not depend on the circle still being there.
    const int cycle = circle->cycle;
    connect(action, &QAction::triggered, this, [this, cycle] { remove(cycle); });
    menu->popup(event->screenPos());
}
