#pragma once

#include <QString>
#include <QStringList>

namespace lumivo::platform {

// The folder that config.xml, config.ini, SetupWizard, the help, ZVTest.log and tmp.jpg live in:
// $LUMIVO_HOME when set, else the folder of the running executable. No trailing slash.
QString AppFolder();

// AppFolder() joined with a file name.
QString AppFile(const QString& name);

} // namespace lumivo::platform

namespace lumivo::platform {

// Starts the set-up program beside this one, detached, with the given arguments; the result is not awaited.
bool StartSetupWizard(const QStringList& arguments);

} // namespace lumivo::platform
