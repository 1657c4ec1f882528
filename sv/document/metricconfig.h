#pragma once

#include "config.h"

#include <QList>
#include <QObject>

class MetricConfig;

// A marker level of a metric's grading settings; always a child of its MetricConfig.
class MetricLevel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MetricConfig *metricConfig READ metricConfig)

public:
    explicit MetricLevel(MetricConfig *parent);
    MetricConfig *metricConfig() const;
};

using MetricLevelList = QList<MetricLevel *>;

// The grading settings of one metric. A value v grades as
// (v - minimum) / (target - minimum), mirrored when lower is better; so a
// lower-is-better SLA keeps its worst acceptable value in target and its goal in
// minimum. Also passed around by value.
class MetricConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Config *config READ config)
    Q_PROPERTY(MetricLevelList levels READ levels)

public:
    explicit MetricConfig(QObject *parent = nullptr);
    MetricConfig(double target, double minimum, bool lowerIsBetter, QObject *parent = nullptr);
    // The copy takes the other's settings and joins the other's parent; levels stay.
    MetricConfig(const MetricConfig &other);
    MetricConfig &operator=(const MetricConfig &other);

    double target() const { return m_target; }
    double minimum() const { return m_minimum; }
    bool lowerIsBetter() const { return m_lowerIsBetter; }

    Config *config() const;
    MetricLevelList levels() const;

signals:
    void levelAdded(MetricLevel *level);
    void levelsChanged();

public slots:
    MetricLevel *createLevel();
    void removeLevel(MetricLevel *level);

private:
    int m_levelCounter = 1;
    double m_target = 100.0;
    double m_minimum = 0.0;
    bool m_lowerIsBetter = false;
};

Q_DECLARE_METATYPE(MetricLevelList)
