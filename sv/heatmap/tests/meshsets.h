#pragma once

#include "document/element.h"

#include <QPointF>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <cstring>

// Fixed point sets for comparing meshes: smooth grades (a gentle hill and valley
// over the area) and noisy ones (every point graded at random), on points spread at
// random over a w x h area whose top-left corner is at the given offset; and a walk.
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

inline void addElement(QObject *parent, ElementList &elements, const QPointF &point, double quality)
{
    auto *element = new Element(parent);
    element->setIndex(elements.size() + 1);
    element->setLocation(Location(point, nullptr));
    element->setQuantity(Quantity(quality, Quantity::None));
    element->setQuality(quality);
    elements.append(element);
}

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
        addElement(parent, elements, QPointF(x, y) + offset, quality);
    }
    return elements;
}

// Spots in the order a survey walks them: a grid over the area, row by row, every
// other row backwards, each spot on a whole pixel; graded alike over each fifth of
// the walk (a wing at a time).
inline ElementList walk(QObject *parent, int count, double w = 3000, double h = 2000)
{
    ElementList elements;
    const int columns = qMax(2, int(std::ceil(std::sqrt(count * w / h))));
    const int rows = qMax(2, (count + columns - 1) / columns);
    const double grades[] = {0.9, 0.6, 1.0, 0.3, 0.75};
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = row % 2 ? columns - 1 - i % columns : i % columns;
        const QPointF spot(std::round(w * column / (columns - 1)), std::round(h * row / (rows - 1)));
        addElement(parent, elements, spot, grades[i * 5 / count]);
    }
    return elements;
}

// The set of the given name: "smooth", "noisy" or "walk" (which ignores seed and offset).
inline ElementList named(QObject *parent, const char *set, int count, uint64_t seed, double w = 3000,
                         double h = 2000, const QPointF &offset = QPointF())
{
    if (std::strcmp(set, "walk") == 0)
        return walk(parent, count, w, h);
    return make(parent, count, std::strcmp(set, "noisy") == 0, seed, w, h, offset);
}

} // namespace MeshSets
