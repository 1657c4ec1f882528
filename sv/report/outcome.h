#pragma once

#include <QString>

class MetricConfig;
class Quantity;

// The grade of one measured quantity against its SLA: 0 without a value, else
// (value - minimum) / (target - minimum), mirrored when lower is better.
double qualityOf(const Quantity &quantity, const MetricConfig &config);

// "Failed" below 0, "Marginal" from 0 up to 1, "Passed" from 1 (and for no number).
QString outcomeWord(double quality);
