#pragma once

#include "element.h"
#include "measurement.h"

#include <QList>

inline int cycleIndexOf(const Element *element)
{
    return element->index();
}

inline int cycleIndexOf(const Measurement *measurement)
{
    return measurement->cycle();
}

// The item of one cycle in a list ordered by ascending cycle: the item at the
// position of the cycle number when it fits, else a search by halving; null when
// the list has no item of that cycle.
template <typename T>
T *findElementByCycle(const QList<T *> &list, int cycle)
{
    const int count = list.size();
    if (count == 0)
        return nullptr;
    int probe = count / 2;
    if (cycle >= 0 && cycle < count && list.at(cycle)) {
        if (cycleIndexOf(list.at(cycle)) == cycle)
            return list.at(cycle);
        probe = cycle;
    }
    int low = 0;
    int high = count - 1;
    // Stops once the range is empty, also when it closes below its start.
    while (low < high) {
        if (cycle < cycleIndexOf(list.at(probe)))
            high = probe - 1;
        else
            low = probe;
        probe = (low + high + 1) / 2;
    }
    if (probe < 0 || probe >= count)
        return nullptr;
    T *item = list.at(probe);
    return item && cycleIndexOf(item) == cycle ? item : nullptr;
}
