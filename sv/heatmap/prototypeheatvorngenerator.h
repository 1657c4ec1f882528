#pragma once

#include "heatvorngenerator.h"
#include "legend.h"
#include "mesh.h"

#include <QGradientStops>
#include <QImage>
#include <QMetaType>
#include <QPointF>

// What a layer's heat map is painted from, taken from the layer and its assessment at
// one moment: it holds no pointer into them, so it can be painted on another thread
// while they change.
struct HeatMapSketch
{
    QImage drawing;
    double radius = 0.0; // of influence, in drawing pixels
    QVector<MeshPoint> points;
    Legend::Texts legend;
};

struct HeatMapPicture
{
    QImage image;
    QPointF origin; // where the drawing's (0, 0) lies in the image
};
Q_DECLARE_METATYPE(HeatMapPicture)

// The heat-map painter: the floor drawing with the layer's colour bands inside the
// circles of influence around the measured points, and a legend band below.
class PrototypeHeatVornGenerator : public HeatVornGenerator
{
public:
    void render(Layer *layer, Result *result, LayerScene *scene) override;
    QImage generateImage(Layer *layer, Result *result) override;

    static HeatMapSketch sketch(const Layer *layer, Result *result);
    // Touches nothing but the sketch: safe on any thread.
    static HeatMapPicture paint(const HeatMapSketch &sketch);

    // Where the drawing's (0, 0) lies in the last picture.
    QPointF origin() const { return m_origin; }
    void setOrigin(const QPointF &origin) { m_origin = origin; }

    // Nine stops at i/8 coloured from grade 0.05 to grade 0.95, alpha 0.65.
    static QGradientStops gradient();

private:
    QPointF m_origin;
};
