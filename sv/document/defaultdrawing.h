#pragma once

#include <QImage>

class Defaults;

// The drawing of an area without one of its own. The model root hands over its
// Defaults when it has made them; until then a Defaults of this library's own
// stands in, so that areas can be made without a model root.
void setDrawingDefaults(Defaults *defaults);

// An independent copy of the default grid.
QImage defaultDrawing();
