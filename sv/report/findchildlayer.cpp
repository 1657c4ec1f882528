/*
 * Searches a layer's direct children by part of their name; a null parent finds nothing, so
 * lookups can be chained.
 */
#include "findchildlayer.h"

#include "heatmap/layer.h"

Layer *findChildLayer(Layer *parent, const QString &text)
{
    if (!parent)
        return nullptr;
    for (Layer *child : parent->layers()) {
        if (child && child->name().contains(text))
            return child;
    }
    return nullptr;
}
