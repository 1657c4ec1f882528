/*
 * Holds one node of the map tree: its children, the elements computed for it and the scene it is
 * shown in. The create functions decide what kind of layer it is, and generate() picks the
 * computation from that: an aggregate first, otherwise the metric. Pictures need the assessment
 * that generate() stores, so until then image() is null and scene() is not painted. Being a child
 * and being an input to the grade are kept in two separate lists.
 */
#include "layer.h"

#include "layerscene.h"
#include "prototypeheatvorngenerator.h"
#include "document/result.h"

#include "base/namecounter.h"
#include "base/trace.h"

#include <QMetaEnum>
#include <QPixmap>

static int traceLevel = 1;

static NameCounter layerNames(QStringLiteral("layer"));

namespace {

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QString aggregateName(Layer::Aggregate aggregate)
{
    return QString::fromLatin1(QMetaEnum::fromType<Layer::Aggregate>().valueToKey(aggregate));
}

Layer::Layer(QObject *parent)
    : QObject(parent), m_painter(new PrototypeHeatVornGenerator)
{
    setObjectName(layerNames.take());
}

Layer::~Layer() = default;

Layer *Layer::createGroup(const QString &name, Aggregate aggregate)
{
    auto *layer = new Layer;
    layer->m_name = name;
    // A group has no metric, so with None generate() would find nothing to compute.
    layer->m_aggregate = aggregate == None ? Minimum : aggregate;
    return layer;
}

Layer *Layer::createMetric(const QString &name, const QString &metric, const QString &station,
                           const QString &accessPoint, bool isClientLayer)
{
    auto *layer = new Layer;
    layer->m_name = name;
    layer->m_metric = metric;
    layer->m_station = station;
    layer->m_accessPoint = accessPoint;
    layer->m_isClientLayer = isClientLayer;
    return layer;
}

Layer *Layer::createGrouping(const QString &name, const QString &metric, const Measurement::Tags &grouping)
{
    auto *layer = new Layer;
    layer->m_name = name;
    layer->m_metric = metric;
    layer->m_grouping = grouping;
    return layer;
}

// Paints again on every call once there is an assessment. The scene stays the layer's own, and the
// pointer is good until releaseScene().
LayerScene *Layer::scene()
{
    if (!m_scene)
        m_scene.reset(new LayerScene);
    if (m_result) {
        m_painter->render(this, m_result, m_scene.get());
        m_scenePainted = true;
    }
    return m_scene.get();
}

void Layer::releaseScene()
{
    m_scene.reset();
    m_scenePainted = false;
}

QImage Layer::image() const
{
    if (!m_result)
        return QImage();
    // The painter takes a non-const layer, hence the cast.
    return m_painter->generateImage(const_cast<Layer *>(this), m_result);
}

QImage Layer::paint(LayerScene *scene)
{
    if (!m_result)
        return QImage();
    const QImage picture = m_painter->generateImage(this, m_result);
    scene->setImage(QPixmap::fromImage(picture), this, m_result);
    return picture;
}

HeatMapSketch Layer::sketch() const
{
    return m_result ? PrototypeHeatVornGenerator::sketch(this, m_result) : HeatMapSketch();
}

LayerScene *Layer::sceneFrom(const HeatMapPicture &picture)
{
    if (!m_scene)
        m_scene.reset(new LayerScene);
    // Set before the scene receives the layer, so origin() already matches the new picture.
    // Nothing is generated here; the picture comes ready-made.
    m_painter->setOrigin(picture.origin);
    m_scene->setImage(QPixmap::fromImage(picture.image), this, m_result);
    m_scenePainted = true;
    return m_scene.get();
}

QPointF Layer::origin() const
{
    return m_painter ? m_painter->origin() : QPointF();
}

void Layer::clearLayers()
{
    // Both lists hold plain pointers to the deleted children, so they have to be emptied together.
    qDeleteAll(m_layers);
    m_layers.clear();
    m_aggregated.clear();
}

void Layer::addLayer(Layer *layer)
{
    if (!layer)
        return;
    // Hands ownership to this layer.
    layer->setParent(this);
    m_layers.append(layer);
}

void Layer::aggregateOver(Layer *layer)
{
    // Records an input without taking ownership; the layer also has to be added with addLayer().
    if (layer)
        m_aggregated.append(layer);
}

void Layer::clear()
{
    qDeleteAll(m_elements);
    m_elements.clear();
}

void Layer::clearAll()
{
    for (Layer *layer : qAsConst(m_layers))
        layer->clearAll();
    clear();
}

void Layer::generate(Result *result)
{
    if (!result)
        return;
    // Tested before the check for inputs, since such a layer may have none registered: HeatVorn
    // adds its children for information only.
    if (m_aggregate == Rssi) {
        SV_TRACE_DEBUG.noquote() << "Generating RSSI aggregate layer" << quoted(m_name);
        m_elements = computeRssiElements(result);
    } else if (m_aggregate != None) {
        const QString kind = aggregateName(m_aggregate);
        if (m_aggregated.isEmpty()) {
            SV_TRACE_DEBUG.noquote() << "Nothing to aggregate for" << kind << "aggregate layer" << quoted(m_name);
        } else {
            SV_TRACE_DEBUG.noquote() << "Generating" << kind << "aggregate layer" << quoted(m_name);
            switch (m_aggregate) {
            case Minimum:
                m_elements = computeMinimumElements(result);
                break;
            case Maximum:
                m_elements = computeMaximumElements(result);
                break;
            case Video:
                m_elements = computeVideoElements(result);
                break;
            // None and Rssi are dealt with above; ECCC ends up here.
            default:
                m_elements = computeClientCountElements(result);
                break;
            }
        }
    } else if (!m_metric.isEmpty()) {
        SV_TRACE_DEBUG.noquote() << "Generating" << m_metric << "metric layer" << quoted(m_name);
        m_elements = computeMetricElements(result);
    }
    // Stored even when nothing was computed, so an empty layer can be painted too.
    m_result = result;
}

void Layer::generateAll(Result *result)
{
    // Children first, so that a parent finds its inputs already computed.
    for (Layer *layer : qAsConst(m_layers))
        layer->generateAll(result);
    generate(result);
}

Result *Layer::result() const
{
    return m_result;
}
