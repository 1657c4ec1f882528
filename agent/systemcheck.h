#pragma once

#include <QStringList>

namespace svagent {

// What the minimum-system check needs to know of the computer.
struct SystemFacts
{
    int majorVersion = 0;
    int minorVersion = 0;
    int servicePackMajor = 0;
    bool frameworkFolderFound = false; // <system folder>/Microsoft.NET/Framework exists
    QStringList frameworkFolders;      // its sub-folder names, e.g. "v3.5", "v2.0.50727"
};

// The messages of the tests the facts fail: Windows XP SP3 or later (above 5, 5.2 and
// up, or 5.1 with service pack 3), and a .NET Framework folder of version 3.5 or later.
QStringList minimumSystemMessages(const SystemFacts &facts);

// The facts of this computer. Off Windows there is neither a Windows version nor a
// .NET Framework to look for: the facts describe a system that qualifies.
SystemFacts platformSystemFacts();

// Shows a message box for each failed test; the tests run once per process. The
// check only informs.
void checkSystem();

} // namespace svagent
