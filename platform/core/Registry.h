#pragma once

#include <QString>

namespace lumivo::platform {

// The user's registry stand-in: $XDG_CONFIG_HOME/Altavia/Zeph.ini (else ~/.config/...), one [group] per key.
QString RegistryFile();

// Writes name=value into the group, keeping every other line of the file. False when it cannot be written.
bool WriteRegistryString(const QString& group, const QString& name, const QString& value);
// The value, or the default when the file, group or name is missing.
QString ReadRegistryString(const QString& group, const QString& name, const QString& defaultValue = QString());

// The list of camera models the camera library may drive, written on every start.
extern const char* const kSupportedCameras;
// Writes Type_S under SupportedCamera; a file that cannot be written is skipped silently.
void RegisterSupportedCameras();

} // namespace lumivo::platform
