#pragma once

#include <QString>

// SLA values are kept as entered; where a number is needed, a text that is not
// one counts as 0.

// A decimal number; "inf" and "nan" count as 0 too.
double slaNumber(const QString &text);
// A whole decimal number that fits 32 bits ("6.5" counts as 0).
int slaInteger(const QString &text);
