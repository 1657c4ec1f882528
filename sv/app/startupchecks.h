#pragma once

#include <QString>
#include <QStringList>

// What the minimum-system check needs to know of the computer.
struct SystemFacts
{
    bool versionKnown = false; // the Windows version query succeeded
    int majorVersion = 0;
    int minorVersion = 0;
    int servicePackMajor = 0;
    bool frameworkFolderFound = false; // <system root>/Microsoft.NET/Framework exists
    QStringList frameworkFolders; // its sub-folder names, e.g. "v3.5", "v2.0.50727"
};

// Windows XP SP3 or later: above 5, or 5 with a minor version above 1, or 5.1 with
// service pack 3 or later.
bool hasWindowsXpSp3(const SystemFacts &facts);
// The Windows folder, from the process environment's "NAME=value" entries: the value
// of the first entry whose name starts with "SystemRoot" (any letter case), up to a
// further "=" and trimmed; "C:/Windows" without such an entry.
QString systemRootFolder(const QStringList &environment);
// A framework folder "v<major>.<minor>[...]" of version 3.5 or later.
bool hasDotNet35(const SystemFacts &facts);

// The facts of this computer. Off Windows there is no Windows version and no .NET
// Framework to look for: the facts describe a system that qualifies.
SystemFacts platformSystemFacts();

// Posts a don't-show-again warning for each test the facts fail.
void checkMinimumSystem(const SystemFacts &facts);
// The same for this computer; each test is run at most once per process.
void checkMinimumSystem();
