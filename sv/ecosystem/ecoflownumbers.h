#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

// How the machines reach the program's flow-number allocator: `owner` is the
// allocator (the releases are connected to it, so none reaches a deleted one),
// `allocate` marks n consecutive numbers in use and returns the first (0 when no
// run is free), `release` frees the runs of a hash from first number to length.
struct EcoFlowNumbers
{
    QPointer<QObject> owner;
    std::function<int(int)> allocate;
    std::function<void(const QVariant &)> release;
};
