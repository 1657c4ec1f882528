#pragma once

#include <QColor>

// The one colour ramp of grades: red below 0.6, through orange and yellow, to green
// at the target. Each channel is truncated to a whole number; a NaN grade gives
// red 0 and green 0.
int qualityRed(qreal quality);
int qualityGreen(qreal quality);
// Alpha between 0 and 1.
QColor qualityColor(qreal quality, qreal alpha);
