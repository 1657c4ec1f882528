#pragma once

#include "document/element.h"
#include "document/measurement.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>

struct HeatMapPicture;
struct HeatMapSketch;
class LayerScene;
class PrototypeHeatVornGenerator;
class Result;
class Layer;

using LayerList = QList<Layer *>;

// One node of the map-layer tree of an assessment: a group that combines, cycle by
// cycle, the elements of the layers it aggregates; a metric layer with one element per
// cycle from one client's measurements of one metric; or a grouping layer whose
// measurements are chosen by their tags. It owns its painter and its scene.
class Layer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(Aggregate aggregate READ aggregate WRITE setAggregate)
    Q_PROPERTY(QString metric READ metric WRITE setMetric)
    Q_PROPERTY(QString station READ station WRITE setStation)
    Q_PROPERTY(QString accessPoint READ accessPoint WRITE setAccessPoint)
    Q_PROPERTY(QString usedBssid READ usedBssid WRITE setUsedBssid)
    Q_PROPERTY(bool isClientLayer READ isClientLayer WRITE setIsClientLayer)
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(QString legendMetric READ legendMetric WRITE setLegendMetric)
    Q_PROPERTY(bool hasLegendMetric READ hasLegendMetric)
    Q_PROPERTY(LayerList layers READ layers)
    Q_PROPERTY(ElementList elements READ elements)
    Q_PROPERTY(QImage image READ image)

public:
    enum Aggregate { None = 0, Minimum = 1, Maximum = 2, Video = 3, Rssi = 4, ECCC = 5 };
    Q_ENUM(Aggregate)

    explicit Layer(QObject *parent = nullptr);
    ~Layer() override;

    static Layer *createGroup(const QString &name, Aggregate aggregate);
    static Layer *createMetric(const QString &name, const QString &metric, const QString &station,
                               const QString &accessPoint, bool isClientLayer);
    static Layer *createGrouping(const QString &name, const QString &metric,
                                 const Measurement::Tags &grouping);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    Aggregate aggregate() const { return m_aggregate; }
    void setAggregate(Aggregate aggregate) { m_aggregate = aggregate; }
    bool isAggregate() const { return m_aggregate != None; }
    QString metric() const { return m_metric; }
    void setMetric(const QString &metric) { m_metric = metric; }
    QString station() const { return m_station; }
    void setStation(const QString &station) { m_station = station; }
    QString accessPoint() const { return m_accessPoint; }
    void setAccessPoint(const QString &bssid) { m_accessPoint = bssid; }
    QString usedBssid() const { return m_usedBssid; }
    void setUsedBssid(const QString &bssid) { m_usedBssid = bssid; }
    bool isClientLayer() const { return m_isClientLayer; }
    void setIsClientLayer(bool isClientLayer) { m_isClientLayer = isClientLayer; }
    Measurement::Tags grouping() const { return m_grouping; }
    void setGrouping(const Measurement::Tags &grouping) { m_grouping = grouping; }
    // Its elements do not count.
    bool isEmpty() const { return m_layers.isEmpty(); }
    // The legend's metric when one was set, else the layer's metric.
    QString legendMetric() const { return m_legendMetric.isEmpty() ? m_metric : m_legendMetric; }
    void setLegendMetric(const QString &metric) { m_legendMetric = metric; }
    bool hasLegendMetric() const { return !legendMetric().isEmpty(); }

    LayerList layers() const { return m_layers; }
    LayerList aggregatedLayers() const { return m_aggregated; }
    ElementList elements() const { return m_elements; }
    // The assessment of the last generation; null once it is destroyed.
    Result *result() const;

    // Paints the layer into its scene when its assessment still exists; renders on
    // every call.
    LayerScene *scene();
    // The scene as last painted, or null when it was never painted or was released.
    LayerScene *paintedScene() const { return m_scenePainted ? m_scene.get() : nullptr; }
    // Frees the scene with its items and picture; the next scene() paints it anew.
    void releaseScene();
    // The painted heat map; null once the assessment is gone.
    QImage image() const;
    // Paints the layer into a scene of the caller's (as scene() does into its own) and
    // returns the heat map it painted; null, and the scene untouched, once the
    // assessment is gone. A report's maps are painted this way, one scene at a time.
    QImage paint(LayerScene *scene);
    // Where the drawing's (0, 0) lies in the painted picture.
    QPointF origin() const;
    // What its heat map is painted from now, for painting on another thread; empty
    // once the assessment is gone.
    HeatMapSketch sketch() const;
    // Fills its scene with a picture painted from its sketch, and the marks and
    // circles of its elements, as scene() would.
    LayerScene *sceneFrom(const HeatMapPicture &picture);

public slots:
    void clearLayers();
    void addLayer(Layer *layer);
    void aggregateOver(Layer *layer);
    void clear();
    void clearAll();
    void generate(Result *result);
    void generateAll(Result *result);

private:
    // Element grading (layergrading.cpp).
    ElementList computeMetricElements(Result *result);
    ElementList computeRssiElements(Result *result);
    ElementList computeMinimumElements(Result *result);
    ElementList computeMaximumElements(Result *result);
    ElementList computeVideoElements(Result *result);
    ElementList computeClientCountElements(Result *result);
    ElementList copyElements(const ElementList &source, Result *result);
    // The start of a metric layer's text: its name, with the client in front unless
    // the name already names it.
    QString subject() const;

    QString m_name = QStringLiteral("empty");
    Aggregate m_aggregate = None;
    QString m_metric;
    QString m_legendMetric;
    QString m_station;
    QString m_accessPoint;
    QString m_usedBssid;
    Measurement::Tags m_grouping;
    bool m_isClientLayer = false;
    LayerList m_layers;
    LayerList m_aggregated;
    ElementList m_elements;
    std::unique_ptr<PrototypeHeatVornGenerator> m_painter;
    QPointer<Result> m_result;
    // Made on first use: a layer nobody looks at holds no scene.
    std::unique_ptr<LayerScene> m_scene;
    bool m_scenePainted = false;
};

// The enumerator name of an aggregate, for trace lines.
QString aggregateName(Layer::Aggregate aggregate);
