#pragma once

class MetricConfig;
class Quantity;

// The grade of a value against its SLA: Quantity::quality, except that an SLA whose
// target equals its minimum grades a value that reaches it as 1 and any other as 0,
// where the ramp would give no number at all.
double slaGrade(const Quantity &quantity, const MetricConfig &config);
