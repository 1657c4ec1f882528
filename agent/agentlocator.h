#pragma once

#include <QString>

namespace svagent {

// The agent program for a launcher in `programFolder`, the first existing executable
// of: "agents/x86-win32/daskel" and "daskel" in that folder; in a build tree's
// "debug" or "release" folder "../../../daskel/src/win32/Debug/daskel",
// "../../../daskel/src/win32/Release/daskel" and "../../../daskel/daskel"; in a
// "bin-x86-win32" folder the same two and "../../daskel/daskel". Empty when none.
QString locateAgent(const QString &programFolder);

} // namespace svagent
