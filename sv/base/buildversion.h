#pragma once

#include <QString>

// "<release>, <build time as yyyy.MM.dd.HH>", e.g. "1.2.0, 2010.12.16.05": the
// application version, the project file's build attribute and the installed
// version that the new-version check compares. Its form is binding.
QString buildVersionText();
QString copyrightLine();
// The maker's web address, as the system warnings name it.
QString productWebAddress();
