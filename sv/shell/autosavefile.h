#pragma once

#include <QString>

// The autosave copy of the open project, "autosave.svProject". It holds the
// project's secrets, so it lives in the user's own folder "Autosave" of mode 0700
// under the data folder, never in a shared temporary folder. Creates the folder
// (and tightens its mode) when needed. Valid once the model root has set up the
// data folder.
QString autosaveFilePath();
