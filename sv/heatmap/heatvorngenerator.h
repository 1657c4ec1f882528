#pragma once

#include <QImage>

class Layer;
class LayerScene;
class Result;

// Paints a map layer of an assessment: as a picture, or into the layer's scene.
class HeatVornGenerator
{
public:
    virtual ~HeatVornGenerator() = default;
    virtual void render(Layer *layer, Result *result, LayerScene *scene) = 0;
    virtual QImage generateImage(Layer *layer, Result *result) = 0;
};
