#pragma once

#include <QLocale>
#include <QString>

// A double as the project file stores it: the shortest text that reads back as the
// same number, so a value survives any number of saves unchanged.
inline QString xmlNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
