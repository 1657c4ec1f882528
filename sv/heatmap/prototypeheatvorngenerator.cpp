/*
 * Turns a layer and its result into the finished heat-map picture. sketch gathers drawing, radius,
 * points and legend texts, and paint works from that alone. The picture is built in a fixed order:
 * colour bands, removal of what lies outside the circles, legend, and last the drawing underneath.
 * Coordinates stay those of the drawing, moved by a shift that is also returned as the picture's
 * origin.
 */
#include "prototypeheatvorngenerator.h"

#include "discunion.h"

#include "layer.h"
#include "layerscene.h"
#include "legend.h"
#include "mapbounds.h"
#include "mesh.h"

#include "document/area.h"
#include "document/qualitycolor.h"
#include "document/result.h"

#include "base/trace.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>

#include <future>

static int traceLevel = 1;

namespace {

constexpr double bandAlpha = 0.65;

// Black over the whole picture outside the circles of influence around the measured
// points: what is cleared from the picture. Whole pixels, also where the frame ends
// within one: a partly black edge row would leave part of the colour there, a thin
// line along the edge.
QImage maskOutsidePoints(const QSize &size, const QPointF &shift, const QVector<QRectF> &pointRects)
{
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::black);
    QVector<QRectF> discs;
    discs.reserve(pointRects.size());
    for (const QRectF &rect : pointRects)
        discs.append(rect.translated(shift));
    clearDiscs(mask, discs);
    return mask;
}

} // namespace

QGradientStops PrototypeHeatVornGenerator::gradient()
{
    QGradientStops stops;
    // Nine stops whose colours are taken from 0.05 to 0.95: stop 4, at 0.5, takes the colour for
    // 0.5, and stop 8, at 1, the one for 0.95.
    for (int i = 0; i <= 8; ++i)
        stops.append({i / 8.0, qualityColor(i / 8.0 * 0.9 + 0.05, bandAlpha)});
    return stops;
}

void PrototypeHeatVornGenerator::render(Layer *layer, Result *result, LayerScene *scene)
{
    const QImage picture = generateImage(layer, result);
    scene->setImage(QPixmap::fromImage(picture), layer, result);
}

QImage PrototypeHeatVornGenerator::generateImage(Layer *layer, Result *result)
{
    const HeatMapPicture picture = paint(sketch(layer, result));
    m_origin = picture.origin;
    return picture.image;
}

HeatMapSketch PrototypeHeatVornGenerator::sketch(const Layer *layer, Result *result)
{
    HeatMapSketch sketch;
    if (const Area *area = result ? result->area() : nullptr) {
        sketch.drawing = area->drawing();
        // Scaled to pixels of the drawing, the unit the mesh works in.
        sketch.radius = area->radiusOfInfluence() * area->drawingScale();
    }
    if (layer)
        sketch.points = Mesh::pointsOf(layer->elements());
    sketch.legend = Legend::textsOf(layer, result);
    return sketch;
}

HeatMapPicture PrototypeHeatVornGenerator::paint(const HeatMapSketch &sketch)
{
    QElapsedTimer timer;
    timer.start();
    const QImage &drawing = sketch.drawing;
    const QRectF limit = MapBounds::limit(drawing.size());
    QVector<QPointF> centres;
    centres.reserve(sketch.points.size());
    for (const MeshPoint &point : sketch.points)
        centres.append(point.point);
    Mesh mesh(sketch.points, MapBounds::radius(sketch.radius, limit, centres));
    // With a drawing of 900 by 600 and circles reaching 100 beyond its left side, this is 1000 by
    // 600 from x = -100; the band adds 40 below, and the shift is (100, 0).
    const QRectF united = QRectF(0, 0, drawing.width(), drawing.height()).united(mesh.bounds()).intersected(limit);
    const double band = united.height() / 15.0;
    const QRectF frame(united.x(), united.y(), united.width(), united.height() + band);
    // A picture of no pixels cannot be painted on: it keeps at least one.
    QSize size = frame.toAlignedRect().size().expandedTo(QSize(1, 1));

    const QPointF shift(-frame.x(), -frame.y());
    // The mask is made beside the colour bands: neither needs the other.
    std::future<QImage> mask =
        std::async(std::launch::async, maskOutsidePoints, size, shift, mesh.pointRects());
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(shift);
        const QGradientStops stops = gradient();
        mesh.setGradient(stops);

        // Bands replace what is below them: blended, two layers of 0.65 would add up to an opacity
        // of 0.8775.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(frame, qualityColor(0.0, bandAlpha));
        mesh.paint(&painter);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // Drawn at the image's whole-pixel size, not the frame's, so the mask is not scaled and
        // its pixels match the picture's.
        painter.drawImage(QRectF(frame.topLeft(), QSizeF(size)), mask.get());

        const QRectF legendBand(united.x(), united.y() + united.height(), united.width(), band);
        Legend::paint(&painter, legendBand, stops, sketch.legend);

        // The drawing goes in last and beneath, so the mask cannot erase it and it shows through
        // the translucent bands.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.drawImage(QPointF(0, 0), drawing);
    }
    SV_TRACE_DEBUG.noquote() << QStringLiteral("Elapsed: %1ms").arg(timer.elapsed());
    return {picture, shift};
}
