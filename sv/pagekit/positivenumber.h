#pragma once

#include <QString>

#include <optional>

// The number typed into a length, scale or radius field: none unless the text is a
// finite number above 0, so nothing downstream divides by 0 or stores an infinity.
std::optional<qreal> positiveNumber(const QString &text);
