#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QPixmap>

class Layer;
class Result;

// What a map layer shows: its heat-map picture at the bottom, the survey path with
// the roaming segments marked, the cycle numbers and points, and one circle per
// element that shows its text and offers to remove its cycle. Rebuilt on every paint.
// Unindexed: its items are placed once per paint and a spatial index of tens of
// thousands of them costs more to build than it saves.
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

public slots:
    void setVisibleCycle(bool visible);
    void setVisiblePath(bool visible);

private:
    void addPathAndCycles(Layer *layer, Result *result);

    QList<QGraphicsItem *> m_cycleItems;
    bool m_visibleCycle = true;
    QList<QGraphicsItem *> m_pathItems;
    bool m_visiblePath = true;
    qint64 m_footprint = 0;
};
