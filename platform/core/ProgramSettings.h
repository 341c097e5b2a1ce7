#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace lumivo::platform {

// The program's own settings that config.xml does not hold (window geometry, the auto-save option):
// an INI file "lumivo.ini" in AppFolder(), beside config.xml.
QString ProgramSettingsFile();

// The settings file opened in INI format. Never null; an unreadable or missing file reads as empty.
std::unique_ptr<QSettings> OpenProgramSettings();

// Writes pending changes to disk. False when the file cannot be written; the program goes on with the values in
// memory, nothing throws.
bool SyncProgramSettings(QSettings& settings);

// "Capture/AutoSave": every downloaded picture is written into the save folder as it arrives. Off by default.
bool ReadAutoSave();
// False when the setting could not be stored.
bool WriteAutoSave(bool on);

// `--auto-save` switches the option on for one run without storing it.
void SetAutoSaveForRun(bool on);
// What a capture follows: on when switched on for the run, else the stored option.
bool AutoSaveOn();

} // namespace lumivo::platform
