/*
 * Keeps a metric's marker levels as direct QObject children of its settings. The child list is
 * their only record, and parent() leads back from a level to its settings and from there to the
 * Config.
 */
#include "metricconfig.h"

MetricLevel::MetricLevel(MetricConfig *parent) : QObject(parent) {}

MetricConfig *MetricLevel::metricConfig() const
{
    return qobject_cast<MetricConfig *>(parent());
}

MetricConfig::MetricConfig(QObject *parent) : QObject(parent) {}

MetricConfig::MetricConfig(double target, double minimum, bool lowerIsBetter, QObject *parent)
    : QObject(parent), m_target(target), m_minimum(minimum), m_lowerIsBetter(lowerIsBetter)
{
}

MetricConfig::MetricConfig(const MetricConfig &other)
    : QObject(other.parent()), m_levelCounter(other.m_levelCounter), m_target(other.m_target),
      m_minimum(other.m_minimum), m_lowerIsBetter(other.m_lowerIsBetter)
{
}

MetricConfig &MetricConfig::operator=(const MetricConfig &other)
{
    m_levelCounter = other.m_levelCounter;
    m_target = other.m_target;
    m_minimum = other.m_minimum;
    m_lowerIsBetter = other.m_lowerIsBetter;
    return *this;
}

Config *MetricConfig::config() const
{
    return qobject_cast<Config *>(parent());
}

MetricLevelList MetricConfig::levels() const
{
    return findChildren<MetricLevel *>(QString(), Qt::FindDirectChildrenOnly);
}

MetricLevel *MetricConfig::createLevel()
{
    auto *level = new MetricLevel(this);
    // Removing a level does not lower the counter: after level1 and level2, removing level1 still
    // makes the next one level3, not a second level2.
    level->setObjectName(QStringLiteral("level%1").arg(m_levelCounter++));
    emit levelAdded(level);
    emit levelsChanged();
    return level;
}

void MetricConfig::removeLevel(MetricLevel *level)
{
    if (!level || level->parent() != this)
        return;
    // Deleting detaches the level from its parent, so listeners that call levels() on the signal
    // no longer find it.
    delete level;
    emit levelsChanged();
}
