#pragma once

#include "heatvorngenerator.h"

#include <QGradientStops>
#include <QPointF>

// The heat-map painter: the floor drawing with the layer's colour bands inside the
// circles of influence around the measured points, and a legend band below.
class PrototypeHeatVornGenerator : public HeatVornGenerator
{
public:
    void render(Layer *layer, Result *result, LayerScene *scene) override;
    QImage generateImage(Layer *layer, Result *result) override;

    // Where the drawing's (0, 0) lies in the last picture.
    QPointF origin() const { return m_origin; }

    // Nine stops at i/8 coloured from grade 0.05 to grade 0.95, alpha 0.65.
    static QGradientStops gradient();

private:
    QPointF m_origin;
};
