#include "platform/core/ProgramSettings.h"

#include "platform/core/AppFolder.h"
#include "platform/core/SettingsFile.h"

#include <QDir>
#include <QFileInfo>

namespace lumivo::platform {

namespace {
const QString kAutoSaveKey = QStringLiteral("Capture/AutoSave");
bool autoSaveForRun = false;
}

QString ProgramSettingsFile()
{
    return AppFile(QStringLiteral("lumivo.ini"));
}

std::unique_ptr<QSettings> OpenProgramSettings()
{
    const QString file = ProgramSettingsFile();
    // A pipe or a device in the file's place would hold the start or never end; QSettings would open it
    // blocking. The settings then work on a name below /dev/null, which can never exist: reads give the
    // defaults, writes fail, and the odd file is left as it is. A folder QSettings refuses by itself.
    if (IsUnusableSettingsFile(file) && !QFileInfo(file).isDir())
        return std::make_unique<QSettings>(QStringLiteral("/dev/null/lumivo.ini"), QSettings::IniFormat);
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

bool SyncProgramSettings(QSettings& settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool ReadAutoSave()
{
    const auto settings = OpenProgramSettings();
    return settings->value(kAutoSaveKey, false).toBool();
}

bool WriteAutoSave(bool on)
{
    const auto settings = OpenProgramSettings();
    settings->setValue(kAutoSaveKey, on);
    return SyncProgramSettings(*settings);
}

namespace {
QString DialogGroup(TFileDialogKind kind)
{
    return kind == TFileDialogKind::Open ? QStringLiteral("OpenDialog/") : QStringLiteral("SaveDialog/");
}
QString Clean(const QString& folder) { return folder.isEmpty() ? folder : QDir::cleanPath(folder); }
} // namespace

QString FileDialogFolder(TFileDialogKind kind, const QString& saveFolder)
{
    const auto settings = OpenProgramSettings();
    const QString group = DialogGroup(kind);
    const QString folder = settings->value(group + QStringLiteral("Folder")).toString();
    const QString under = settings->value(group + QStringLiteral("SaveFolder")).toString();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir() || under != Clean(saveFolder))
        return saveFolder;
    return folder;
}

bool RememberFileDialogFolder(TFileDialogKind kind, const QString& folder, const QString& saveFolder)
{
    const auto settings = OpenProgramSettings();
    const QString group = DialogGroup(kind);
    settings->setValue(group + QStringLiteral("Folder"), Clean(folder));
    settings->setValue(group + QStringLiteral("SaveFolder"), Clean(saveFolder));
    return SyncProgramSettings(*settings);
}

void RecordProgramPath(const QString& executable)
{
    const auto settings = OpenProgramSettings();
    if (settings->value(QStringLiteral("Program/Path")).toString() == executable)
        return;
    settings->setValue(QStringLiteral("Program/Path"), executable);
    SyncProgramSettings(*settings);
}

QString RecordedProgramPath()
{
    const auto settings = OpenProgramSettings();
    return settings->value(QStringLiteral("Program/Path")).toString();
}

void SetAutoSaveForRun(bool on)
{
    autoSaveForRun = on;
}

bool AutoSaveOn()
{
    return autoSaveForRun || ReadAutoSave();
}

} // namespace lumivo::platform
