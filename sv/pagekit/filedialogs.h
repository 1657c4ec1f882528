#pragma once

#include <QString>

class QWidget;

// The program's file dialogs. Each kind of file starts in the folder last used for
// it, kept in the settings, else in the user's documents folder; a name typed for
// saving takes the chosen filter's extension when it has none of the filter's.

// The user's documents folder, or the home folder when there is none.
QString documentsFolder();

// The folder kept in the settings under `key` while it still exists, else `fallback`.
QString rememberedFolder(const QString &key, const QString &fallback);
// Keeps the folder of `chosenFile` in the settings under `key`.
void rememberFolder(const QString &key, const QString &chosenFile);

// `path` unchanged when its file name matches one of the patterns of `filter`
// ("Sitrova Projects (*.svProject)"), else with the first pattern's extension added.
// A filter of all files ("*") adds nothing.
QString withFilterExtension(const QString &path, const QString &filter);

// A filter of the image formats the program reads, then one of all files.
QString imageFilters();

// Asks for a file to write, starting at `start` (a folder, or a file to suggest).
// The answer carries the filter's extension (a file it would replace is confirmed
// first); empty when cancelled.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &start, const QString &filter);
// Asks for an existing file; empty when cancelled.
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &start, const QString &filters);
