#pragma once

#include <QString>

// Tells the engineer, under the editor's don't-show-again id, that a typed value was
// refused and the cell went back to its previous value.
void warnInvalidSlaValue(const QString &noticeId);

// An SLA number as the record keeps it: whole numbers in decimal, real numbers with
// at most 6 significant digits in the shorter notation.
QString slaText(int value);
QString slaText(double value);
