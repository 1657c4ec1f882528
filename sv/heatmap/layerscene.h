#pragma once

#include <QGraphicsScene>
#include <QPixmap>

class CycleMarksItem;
class ElementsItem;
class Layer;
class PathItem;
class Result;

// What a map layer shows: its heat-map picture at the bottom, the survey path with
// the roaming legs marked, the cycle numbers and points, and the element circles that
// show their texts and offer to remove their cycles. Rebuilt on every paint.
// Unindexed: it holds four items, whatever the number of cycles.
class LayerScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit LayerScene(QObject *parent = nullptr);

    // Replaces the whole content.
    void setImage(const QPixmap &picture, Layer *layer, Result *result);

    // About how much memory the content holds: its picture and its items.
    qint64 footprint() const { return m_footprint; }

    bool visibleCycle() const { return m_visibleCycle; }
    bool visiblePath() const { return m_visiblePath; }

    PathItem *pathItem() const { return m_path; }
    CycleMarksItem *cycleMarksItem() const { return m_cycleMarks; }
    ElementsItem *elementsItem() const { return m_elements; }

public slots:
    void setVisibleCycle(bool visible);
    void setVisiblePath(bool visible);

private:
    void addPathAndCycles(Layer *layer, Result *result);

    PathItem *m_path = nullptr;
    CycleMarksItem *m_cycleMarks = nullptr;
    ElementsItem *m_elements = nullptr;
    bool m_visibleCycle = true;
    bool m_visiblePath = true;
    qint64 m_footprint = 0;
};
