#pragma once

#include <QList>
#include <QPointer>

class Layer;
class LayerScene;
struct HeatMapPicture;

// The painted scenes a viewer keeps: the one on show and, within a byte budget, the
// ones shown just before it, so that going back to a layer costs nothing. Older
// scenes are released, so memory stays bounded whatever the user looks at; a layer
// that is deleted takes its scene along.
class LayerSceneCache
{
public:
    static constexpr qint64 defaultBudget = 96 * 1024 * 1024;

    explicit LayerSceneCache(qint64 budget = defaultBudget);
    ~LayerSceneCache();
    LayerSceneCache(const LayerSceneCache &) = delete;
    LayerSceneCache &operator=(const LayerSceneCache &) = delete;

    // The layer's painted scene, painted now when it has none; it becomes the newest.
    LayerScene *show(Layer *layer);
    // The layer's scene filled with a picture painted elsewhere; it becomes the newest.
    LayerScene *show(Layer *layer, const HeatMapPicture &picture);
    // Releases every scene kept.
    void clear();

    // The layers whose scenes are kept, oldest first.
    QList<Layer *> layers() const;
    // What the kept scenes hold together.
    qint64 bytes() const;

private:
    // Makes the layer's scene the newest and releases the oldest beyond the budget.
    void keepNewest(Layer *layer);
    void dropDeleted();

    qint64 m_budget;
    QList<QPointer<Layer>> m_layers;
};
