/*
 * Keeps one objective name per profile slot in the program settings under
 * "ProfileObjectives/<slot>", trimming it on both write and read. Slots are checked before the
 * settings are opened.
 */
#include "camera/core/ProfileObjective.h"

#include "config/core/uProfile.h"
#include "platform/core/ProgramSettings.h"

namespace lumivo::camera {
namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < config::kProfileCount; }

QString Key(int slot) { return QStringLiteral("ProfileObjectives/%1").arg(slot); }

} // namespace

std::optional<QString> ReadProfileObjective(int slot)
{
    if (!ValidSlot(slot))
        return std::nullopt;
    // An invalid QVariant means the key was never stored, which is kept apart from a stored empty
    // name.
    const QVariant stored = platform::OpenProgramSettings()->value(Key(slot));
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString().trimmed();
}

bool WriteProfileObjective(int slot, const QString& name)
{
    if (!ValidSlot(slot))
        return false;
    const auto settings = platform::OpenProgramSettings();
    settings->setValue(Key(slot), name.trimmed());
    return platform::SyncProgramSettings(*settings);
}

} // namespace lumivo::camera
