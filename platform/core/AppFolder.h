#pragma once

#include <QString>

namespace lumivo::platform {

// The folder that config.xml, config.ini, SetupWizard, the help, ZVTest.log and tmp.jpg live in:
// $LUMIVO_HOME when set, else the folder of the running executable. No trailing slash.
QString AppFolder();

// AppFolder() joined with a file name.
QString AppFile(const QString& name);

} // namespace lumivo::platform
