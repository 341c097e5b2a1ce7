#include "platform/core/ProgramSettings.h"

#include "platform/core/AppFolder.h"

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
    return std::make_unique<QSettings>(ProgramSettingsFile(), QSettings::IniFormat);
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

void SetAutoSaveForRun(bool on)
{
    autoSaveForRun = on;
}

bool AutoSaveOn()
{
    return autoSaveForRun || ReadAutoSave();
}

} // namespace lumivo::platform
