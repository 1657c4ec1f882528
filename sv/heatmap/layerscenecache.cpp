/*
 * Limits how many painted scenes stay in memory by releasing those shown longest ago. Both show()
 * calls get the scene first and then pass the layer to keepNewest(), which moves it to the end of
 * the list and trims from the front. The layers own the scenes; the cache holds only guarded
 * pointers to the layers.
 */
#include "layerscenecache.h"

#include "layer.h"
#include "layerscene.h"
#include "prototypeheatvorngenerator.h"

LayerSceneCache::LayerSceneCache(qint64 budget) : m_budget(budget) {}

LayerSceneCache::~LayerSceneCache()
{
    clear();
}

LayerScene *LayerSceneCache::show(Layer *layer)
{
    LayerScene *scene = layer->paintedScene();
    if (!scene)
        scene = layer->scene();
    keepNewest(layer);
    return scene;
}

LayerScene *LayerSceneCache::show(Layer *layer, const HeatMapPicture &picture)
{
    LayerScene *scene = layer->sceneFrom(picture);
    keepNewest(layer);
    return scene;
}

void LayerSceneCache::keepNewest(Layer *layer)
{
    dropDeleted();
    // Removing it first keeps a layer in the list once, so bytes() does not count its scene twice.
    m_layers.removeAll(layer);
    m_layers.append(layer);
    // The newest always stays, whatever it holds.
    qint64 total = bytes();
    while (m_layers.size() > 1 && total > m_budget) {
        Layer *oldest = m_layers.takeFirst();
        // The footprint must be read before the release, after which there is no painted scene to
        // ask.
        if (LayerScene *dropped = oldest->paintedScene())
            total -= dropped->footprint();
        oldest->releaseScene();
    }
}

void LayerSceneCache::clear()
{
    for (const QPointer<Layer> &layer : qAsConst(m_layers)) {
        if (layer)
            layer->releaseScene();
    }
    m_layers.clear();
}

QList<Layer *> LayerSceneCache::layers() const
{
    QList<Layer *> out;
    for (const QPointer<Layer> &layer : m_layers) {
        if (layer)
            out.append(layer);
    }
    return out;
}

qint64 LayerSceneCache::bytes() const
{
    qint64 total = 0;
    for (Layer *layer : layers()) {
        if (const LayerScene *scene = layer->paintedScene())
            total += scene->footprint();
    }
    return total;
}

void LayerSceneCache::dropDeleted()
{
    m_layers.removeAll(QPointer<Layer>());
}
