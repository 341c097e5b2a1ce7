#pragma once

#include <QString>
#include <QStringList>

namespace lumivo::platform {

// The folder that config.xml, config.ini, lumivo.ini, ZVTest.log and tmp.jpg live in, decided on every call:
//  1. $LUMIVO_HOME when set;
//  2. for an installed program (see IsInstalledProgramFolder) $XDG_CONFIG_HOME/lumivo, or ~/.config/lumivo when
//     XDG_CONFIG_HOME is unset or not an absolute path; the folder is made (owner only) when missing;
//  3. else the folder of the running executable, as for a run from the build folder.
// No trailing slash.
QString AppFolder();

// AppFolder() joined with a file name.
QString AppFile(const QString& name);

// The folder of the running executable.
QString ProgramFolder();

// True when the executable's folder is laid out as installed: a folder named "bin" with "../share/lumivo" beside
// it, as `cmake --install` and the package put it. A build folder has no share/lumivo; an installed program's
// folder (/usr/bin) is not the user's to write.
bool IsInstalledProgramFolder(const QString& programFolder);

// The environment the decision reads.
struct TFolderEnvironment {
    QString LumivoHome;
    QString XdgConfigHome;
    QString Home;
    static TFolderEnvironment Current();
};

// The settings folder for an executable in programFolder under the given environment; makes nothing.
QString SettingsFolderFor(const QString& programFolder, const TFolderEnvironment& environment);

// Where new pictures go when the configuration names no folder: the user's pictures folder ($XDG_PICTURES_DIR,
// else ~/Pictures) with "Lumivo" appended, for an installed program, a run from the build folder and with
// LUMIVO_HOME alike.
QString DefaultPicturesFolder();

} // namespace lumivo::platform

namespace lumivo::platform {

// The set-up program: $LUMIVO_HOME/SetupWizard when LUMIVO_HOME is set and holds one, else the executable
// SetupWizard beside this program.
QString SetupWizardPath();

// Starts the set-up program, detached, in AppFolder() with the given arguments, after "--lang xx" when the
// language was given on the command line; the result is not awaited.
bool StartSetupWizard(const QStringList& arguments);

} // namespace lumivo::platform
