#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lumivo::platform {

// Settings files larger than this are refused instead of read: a real one is a few kilobytes.
inline constexpr qint64 kMaxSettingsFileSize = 16 * 1024 * 1024;
// The refusal's text, naming the file and its size.
QString SettingsFileTooLarge(const QString& fileName, qint64 size);

// Whether a settings file of that name is there at all: a link that leads nowhere or in a circle counts, since
// it stands for a file the user has, not for a first run.
bool SettingsFileExists(const QString& fileName);

// Reads a settings file whole. Only a regular file is read (a link is followed to one): a pipe, a device, a
// folder, or a link that leads nowhere or in a circle raise lumivo::Error, so that a start never waits on a pipe
// nor reads /dev/zero without end. The size limit counts the bytes actually read, not the size the file
// reports. Nothing there at all gives std::nullopt. Each failure names the file in Czech.
std::optional<QByteArray> ReadSettingsFile(const QString& fileName, qint64 maxBytes = kMaxSettingsFileSize);

// True when the name is there but is not a regular file (nor a link to one); such a file is neither read nor
// written over by the program's settings.
bool IsUnusableSettingsFile(const QString& fileName);

} // namespace lumivo::platform
