#pragma once

#include <QString>

// The folder of development script extensions for a program in `programFolder`:
// "../../test" beside a "debug" or "release" program folder, "../test" beside a
// "bin-x86-win32" or "bin-x86-linux" one or beside `buildProgramFolder` (the program
// folder of the build tree this program was built in). Empty for any other folder,
// and when that test folder does not exist.
QString developmentExtensionFolder(const QString &programFolder, const QString &buildProgramFolder);

// Adds the development folder of the running program to the application's library
// paths when there is one.
void addDevelopmentExtensionFolder();
