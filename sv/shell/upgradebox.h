#pragma once

#include <QString>

// Shows the description of a newer release (rich text) in a modal box.
void showUpgradeDescription(const QString &description);
