#pragma once

#include <QString>

// The name under which reports, heat-map layer titles and the export show a metric:
// the table's entry, or the metric name itself when it has none.
QString metricDisplayName(const QString &metricName);
