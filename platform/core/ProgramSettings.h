#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace lumivo::platform {

// The program's own settings that config.xml does not hold (window geometry, the auto-save option):
// an INI file "lumivo.ini" in AppFolder(), beside config.xml.
QString ProgramSettingsFile();

// The settings file opened in INI format. Never null; an unreadable or missing file reads as empty, and a file that
// is not a regular one (a pipe, a device) is neither read nor written.
std::unique_ptr<QSettings> OpenProgramSettings();

// Writes pending changes to disk. False when the file cannot be written; the program goes on with the values in
// memory, nothing throws.
bool SyncProgramSettings(QSettings& settings);

// "Capture/AutoSave": every downloaded picture is written into the save folder as it arrives. Off by default.
bool ReadAutoSave();
// False when the setting could not be stored.
bool WriteAutoSave(bool on);

// The program's two file dialogs, each with the folder last used in it: group "OpenDialog" or "SaveDialog",
// key "Folder", with "SaveFolder" the save folder of the configuration it was used under.
enum class TFileDialogKind { Open, Save };

// Where a file dialog starts: the folder a file was last chosen in with it, in this run or an earlier one, while
// that folder exists and the configured save folder is still the one it was chosen under (a save folder changed
// in the settings is where the user wants to be next); else the save folder.
QString FileDialogFolder(TFileDialogKind kind, const QString& saveFolder);
// Records the folder a file was chosen in. False when the setting could not be stored.
bool RememberFileDialogFolder(TFileDialogKind kind, const QString& folder, const QString& saveFolder);

// "Program/Path": the executable of the program as it last started the set-up program, so a set-up program kept
// elsewhere (a copy in LUMIVO_HOME) can start it again. Recording it fails silently.
void RecordProgramPath(const QString& executable);
QString RecordedProgramPath();

// `--auto-save` switches the option on for one run without storing it.
void SetAutoSaveForRun(bool on);
// What a capture follows: on when switched on for the run, else the stored option.
bool AutoSaveOn();

} // namespace lumivo::platform
