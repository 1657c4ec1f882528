#include "layerscene.h"

#include "layer.h"
#include "mapitems.h"

#include "document/area.h"
#include "document/result.h"

namespace {

// What one item costs beside the picture, measured on scenes of 10,000 cycles: the
// item with its private part, and for an element its object, tool tip and hover dot.
constexpr qint64 bytesPerItem = 400;

} // namespace

LayerScene::LayerScene(QObject *parent) : QGraphicsScene(parent)
{
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

void LayerScene::setImage(const QPixmap &picture, Layer *layer, Result *result)
{
    clear();
    addItem(new PrerenderItem(picture));
    m_cycleItems.clear();
    m_pathItems.clear();
    m_footprint = qint64(picture.width()) * picture.height() * qMax(1, picture.depth()) / 8;
    if (!layer || !result)
        return;
    addPathAndCycles(layer, result);

    const Area *area = result->area();
    const double r = area ? area->radiusOfInfluence() * area->drawingScale() : 0.0;
    const QPointF origin = layer->origin();
    for (const Element *element : layer->elements()) {
        auto *item = new ElementItem(element, r, origin);
        item->setResult(result);
        // Queued: the removal rebuilds the layer tree, this scene and this item with it.
        connect(item, &ElementItem::removed, result, &Result::removeMeasurement, Qt::QueuedConnection);
        addItem(item);
    }
    // Each element item has its hover dot.
    const qint64 itemCount = m_cycleItems.size() + m_pathItems.size() + 2 * qint64(layer->elements().size());
    m_footprint += itemCount * bytesPerItem;
}

void LayerScene::addPathAndCycles(Layer *layer, Result *result)
{
    const QPointF origin = layer->origin();
    QString previousBssid;
    bool hasPrevious = false;
    QPointF previous;
    int cycle = 1;
    for (const Location *location : result->locations()) {
        const QPointF p = location->point() + origin;
        const Measurement *usedAt = result->usedBssidAt(layer->station(), cycle);
        const QString bssid = usedAt ? usedAt->usedBssid() : QString();
        const bool roaming = !bssid.isEmpty() && bssid != previousBssid;
        if (hasPrevious) {
            auto *line = new PathLineItem(previous, p, roaming);
            line->setVisible(m_visiblePath);
            addItem(line);
            m_pathItems.append(line);
        }
        auto *number = new CycleNumberItem(cycle, p);
        auto *point = new CyclePointItem(p);
        for (QGraphicsItem *item : {static_cast<QGraphicsItem *>(number), static_cast<QGraphicsItem *>(point)}) {
            item->setVisible(m_visibleCycle);
            addItem(item);
            m_cycleItems.append(item);
        }
        if (!bssid.isEmpty())
            previousBssid = bssid;
        previous = p;
        hasPrevious = true;
        ++cycle;
    }
}

void LayerScene::setVisibleCycle(bool visible)
{
    m_visibleCycle = visible;
    for (QGraphicsItem *item : qAsConst(m_cycleItems))
        item->setVisible(visible);
}

void LayerScene::setVisiblePath(bool visible)
{
    m_visiblePath = visible;
    for (QGraphicsItem *item : qAsConst(m_pathItems))
        item->setVisible(visible);
}
