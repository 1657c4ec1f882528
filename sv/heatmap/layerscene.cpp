/*
 * Fills a graphics scene with a layer's picture, survey path, cycle marks and element circles.
 * Each setImage() call discards the old items and builds new ones, while the two visibility flags
 * outlive them and are applied to the new path and marks. Points from the Result are shifted by
 * the layer's origin to fit the picture.
 */
#include "layerscene.h"

#include "layer.h"
#include "mapitems.h"

#include "document/area.h"
#include "document/cyclesearch.h"
#include "base/metricnames.h"
#include "document/result.h"

namespace {

// What the items keep per cycle beside the picture: a path leg, a cycle mark and an
// element circle with its place in the hit grid.
constexpr qint64 bytesPerCycle = sizeof(PathLeg) + sizeof(CycleMark) + sizeof(ElementsItem::Circle) + 16;

} // namespace

LayerScene::LayerScene(QObject *parent) : QGraphicsScene(parent)
{
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

void LayerScene::setImage(const QPixmap &picture, Layer *layer, Result *result)
{
    clear();
    // clear() has deleted the items, and the early return below may leave these unset, so the
    // visibility setters must find null.
    m_path = nullptr;
    m_cycleMarks = nullptr;
    m_elements = nullptr;
    addItem(new PrerenderItem(picture));
    // Depth is in bits: 1000 by 800 pixels at 32 bits make 3,200,000 bytes.
    m_footprint = qint64(picture.width()) * picture.height() * qMax(1, picture.depth()) / 8;
    if (!layer || !result)
        return;
    addPathAndCycles(layer, result);

    const Area *area = result->area();
    const double r = area ? area->radiusOfInfluence() * area->drawingScale() : 0.0;
    m_elements = new ElementsItem(layer, r, layer->origin(), QRectF(QPointF(0, 0), QSizeF(picture.size())));
    m_elements->setResult(result);
    // Queued: the removal rebuilds the layer tree, this scene and this item with it.
    connect(m_elements, &ElementsItem::removed, result, &Result::removeMeasurement, Qt::QueuedConnection);
    addItem(m_elements);
    // Reads m_cycleMarks, so it must follow addPathAndCycles().
    m_footprint += bytesPerCycle * qMax(qint64(layer->elements().size()), qint64(m_cycleMarks->marks().size()));
}

void LayerScene::addPathAndCycles(Layer *layer, Result *result)
{
    const QPointF origin = layer->origin();
    const MeasurementList used = result->clientMeasurements(layer->station(), MetricName::UsedBssid, QString());
    QVector<PathLeg> legs;
    QVector<CycleMark> marks;
    legs.reserve(result->locations().size());
    marks.reserve(result->locations().size());
    QString previousBssid;
    // Cycles count from 1 in the order of the locations.
    int cycle = 1;
    for (const Location *location : result->locations()) {
        const QPointF p = location->point() + origin;
        const Measurement *usedAt = findElementByCycle(used, cycle);
        const QString bssid = usedAt ? usedAt->usedBssid() : QString();
        const bool roaming = !bssid.isEmpty() && bssid != previousBssid;
        if (!marks.isEmpty())
            legs.append({QLineF(marks.last().at, p), roaming});
        marks.append({cycle, p});
        // A cycle without a BSSID keeps the last known one: A, none, A marks no roaming, while A,
        // none, B marks the leg into B.
        if (!bssid.isEmpty())
            previousBssid = bssid;
        ++cycle;
    }
    m_path = new PathItem(legs);
    m_path->setVisible(m_visiblePath);
    addItem(m_path);
    m_cycleMarks = new CycleMarksItem(marks);
    m_cycleMarks->setVisible(m_visibleCycle);
    addItem(m_cycleMarks);
}

void LayerScene::setVisibleCycle(bool visible)
{
    m_visibleCycle = visible;
    if (m_cycleMarks)
        m_cycleMarks->setVisible(visible);
}

void LayerScene::setVisiblePath(bool visible)
{
    m_visiblePath = visible;
    if (m_path)
        m_path->setVisible(visible);
}
