#include "mapitems.h"

#include "document/element.h"
#include "document/result.h"

#include <QAction>
#include <QBrush>
#include <QFont>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPen>

namespace {

constexpr double textMargin = 4.0;

} // namespace

PrerenderItem::PrerenderItem(const QPixmap &picture) : QGraphicsPixmapItem(picture)
{
    setPos(0, 0);
    setTransformationMode(Qt::SmoothTransformation);
    setZValue(-1000);
}

PathLineItem::PathLineItem(const QPointF &from, const QPointF &to, bool roaming) : QGraphicsLineItem(QLineF(from, to))
{
    QPen pen = roaming ? QPen(QColor(Qt::blue), 4) : QPen(QColor(100, 100, 100), 2);
    pen.setCapStyle(Qt::RoundCap);
    setPen(pen);
    setZValue(100);
}

CycleNumberItem::CycleNumberItem(int cycle, const QPointF &at) : QGraphicsSimpleTextItem(QString::number(cycle))
{
    setFont(QFont(QStringLiteral("arial"), 16));
    setBrush(QColor(Qt::darkBlue));
    setPos(at);
    setZValue(101);
}

QRectF CycleNumberItem::boundingRect() const
{
    return QGraphicsSimpleTextItem::boundingRect().translated(textMargin, textMargin);
}

QPainterPath CycleNumberItem::shape() const
{
    return QGraphicsSimpleTextItem::shape().translated(textMargin, textMargin);
}

void CycleNumberItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->translate(textMargin, textMargin);
    QGraphicsSimpleTextItem::paint(painter, option, widget);
}

CyclePointItem::CyclePointItem(const QPointF &at) : QGraphicsEllipseItem(at.x() - 2.0, at.y() - 2.0, 4.0, 4.0)
{
    setPen(QPen(Qt::black));
    setBrush(QBrush(Qt::black));
    setZValue(101);
}

ElementItem::ElementItem(const Element *element, double r, const QPointF &origin)
    : m_cycle(element->index()), m_hoverDot(nullptr)
{
    const QPointF c = element->location().point() + origin;
    if (element->isMissing()) {
        setRect(c.x() - 0.1 * r, c.y() - 0.1 * r, 0.2 * r, 0.2 * r);
        setBrush(QBrush(Qt::gray));
        setPen(Qt::NoPen);
    } else {
        setRect(c.x() - r, c.y() - r, 2.0 * r, 2.0 * r);
        setPen(QPen(Qt::transparent));
        setBrush(Qt::NoBrush);
    }
    setAcceptHoverEvents(true);
    setToolTip(element->text().trimmed());
    // Worse elements lie above better ones; a grade out of all measure still stacks.
    setZValue(1000.0 - qBound(-1e6, element->quality(), 1e6));

    m_hoverDot = new QGraphicsEllipseItem(c.x() - 0.1 * r, c.y() - 0.1 * r, 0.2 * r, 0.2 * r, this);
    m_hoverDot->setPen(QPen(Qt::black));
    m_hoverDot->setBrush(Qt::NoBrush);
    m_hoverDot->setZValue(101);
    m_hoverDot->hide();
}

void ElementItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    const bool invisiblePen = pen().style() == Qt::NoPen || pen().color().alpha() == 0;
    if (invisiblePen && brush().style() == Qt::NoBrush)
        return;
    QGraphicsEllipseItem::paint(painter, option, widget);
}

bool ElementItem::canRemove() const
{
    return !m_result || !m_result->isRunning();
}

void ElementItem::remove()
{
    if (canRemove())
        emit removed(m_cycle);
}

void ElementItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *action = menu->addAction(QStringLiteral("Remove"));
    action->setParent(this);
    action->setEnabled(canRemove());
    connect(action, &QAction::triggered, this, &ElementItem::remove);
    menu->popup(event->screenPos());
}

void ElementItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    m_hoverDot->show();
    QGraphicsEllipseItem::hoverEnterEvent(event);
}

void ElementItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    m_hoverDot->hide();
    QGraphicsEllipseItem::hoverLeaveEvent(event);
}

void ElementItem::setResult(Result *result)
{
    m_result = result;
}
