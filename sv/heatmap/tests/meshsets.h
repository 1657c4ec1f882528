#pragma once

#include "document/element.h"

#include <QPointF>
#include <QVector>

#include <cmath>
#include <cstdint>

// Fixed point sets for comparing meshes: smooth grades (a gentle hill and valley
// over the area) and noisy ones (every point graded at random), on points spread at
// random over a w x h area whose top-left corner is at the given offset.
namespace MeshSets {

class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    double next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(m_state >> 11) / double(1ULL << 53);
    }

private:
    uint64_t m_state;
};

inline ElementList make(QObject *parent, int count, bool noisy, uint64_t seed, double w = 3000, double h = 2000,
                        const QPointF &offset = QPointF())
{
    Random random(seed);
    ElementList elements;
    for (int i = 0; i < count; ++i) {
        const double x = random.next() * w;
        const double y = random.next() * h;
        double quality;
        if (noisy)
            quality = random.next() * 1.4 - 0.2;
        else
            quality = 0.5 + 0.6 * std::sin(x / w * 9.4) * std::cos(y / h * 6.3) + 0.1 * (x / w);
        auto *element = new Element(parent);
        element->setIndex(i + 1);
        element->setLocation(Location(QPointF(x, y) + offset, nullptr));
        element->setQuantity(Quantity(quality, Quantity::None));
        element->setQuality(quality);
        elements.append(element);
    }
    return elements;
}

} // namespace MeshSets
