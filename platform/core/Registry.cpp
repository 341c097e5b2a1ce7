/*
 * Reads and writes single name=value entries in an INI-style file under the user's config folder,
 * one [group] per section. Both directions go through ReadLines, which tells a missing file (no
 * lines) from an unreadable one (nullopt). A write edits the line list in memory and replaces the
 * file atomically. A read scans the lines and returns the first match. RegisterSupportedCameras
 * stores the camera list this way.
 */
#include "platform/core/Registry.h"

#include "platform/core/Error.h"
#include "platform/core/FileWriter.h"
#include "platform/core/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

namespace lumivo::platform {

const char* const kSupportedCameras =
    "K-110,K-120,K-125,K-130,K-140/K-141,K-150,K-160,K-170,K-130,K-185/K-180,K-190Z,K-200Z,K-210Z";

QString RegistryFile()
{
    // An empty XDG_CONFIG_HOME counts as unset and falls back to ~/.config.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Altavia/Zeph.ini");
}

namespace {

// The file's lines; nothing when it is missing, and std::nullopt when it is there but cannot be read (a pipe,
// a device, a broken link, too large), which is then never written over.
std::optional<QStringList> ReadLines()
{
    try {
        const std::optional<QByteArray> data = ReadSettingsFile(RegistryFile());
        if (!data)
            return QStringList();
        // CRLF becomes LF before splitting; a file ending in a newline leaves one empty last
        // element.
        return QString::fromUtf8(*data).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The '[' must be the first character, while trailing blanks after ']' are allowed.
bool IsGroupLine(const QString& line) { return line.startsWith(QLatin1Char('[')) && line.trimmed().endsWith(QLatin1Char(']')); }

} // namespace

bool WriteRegistryString(const QString& group, const QString& name, const QString& value)
{
    const std::optional<QStringList> read = ReadLines();
    // An unreadable file gives false and is left untouched rather than replaced by a file holding
    // only this entry.
    if (!read)
        return false;
    QStringList lines = *read;
    // Trailing empty lines are dropped, and the join below adds back exactly one final newline, so
    // repeated writes do not pile up blank lines.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    const QString entry = name + QLatin1Char('=') + value;
    int groupAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == header) {
            groupAt = i;
            break;
        }
    }
    if (groupAt < 0) {
        lines << header << entry;
    } else {
        int end = groupAt + 1;
        bool replaced = false;
        // Every line in the group with this name is rewritten. A new name goes at the group's end,
        // before the next header: writing A,y,2 into "[A] x=1 [B]" gives "[A] x=1 y=2 [B]".
        for (; end < lines.size() && !IsGroupLine(lines[end]); ++end) {
            if (lines[end].section(QLatin1Char('='), 0, 0).trimmed() == name) {
                lines[end] = entry;
                replaced = true;
            }
        }
        if (!replaced)
            lines.insert(end, entry);
    }
    if (!QDir().mkpath(QFileInfo(RegistryFile()).path()))
        return false;
    try {
        WriteFileAtomically(RegistryFile(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const EFileWriteError&) {
        return false;
    }
    return true;
}

QString ReadRegistryString(const QString& group, const QString& name, const QString& defaultValue)
{
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    // An unreadable file reads as empty, so the default comes back.
    for (const QString& line : ReadLines().value_or(QStringList())) {
        if (IsGroupLine(line))
            inGroup = line.trimmed() == header;
        else if (inGroup && line.section(QLatin1Char('='), 0, 0).trimmed() == name)
            return line.section(QLatin1Char('='), 1);
    }
    return defaultValue;
}

void RegisterSupportedCameras()
{
    // The result is ignored, so a failed write does not stop a start.
    WriteRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S"), QString::fromLatin1(kSupportedCameras));
}

} // namespace lumivo::platform
