#pragma once

#include <QString>

class Layer;

// The first child of the parent whose name contains the text (case-sensitive), or null.
Layer *findChildLayer(Layer *parent, const QString &text);
