#pragma once

#include <QString>

class Config;

// The network profiles the dialogs edit are those of the current project's first
// configuration (PageModel::config()).
namespace NetworkProfiles {

// The fixed entries of the profile choosers.
QString noneEntry();    // "<None>"
QString newEntry();     // "<New...>"
QString manageEntry();  // "<Manage...>"

// "New Network %1" with the next number of a counter that lives as long as the
// program, skipping numbers whose name the configuration already has.
QString generatedName(Config *config);
// Ecosystem rows that name the profile `from` name `to` from now on.
void renameReferences(Config *config, const QString &from, const QString &to);

} // namespace NetworkProfiles
