#pragma once

#include <QString>
#include <optional>

namespace lumivo::camera {

// The objective each capture profile was stored with, kept in lumivo.ini by profile slot (group
// "ProfileObjectives", keys "0" to "3") rather than in the profile file, whose layout the set-up program shares.
// The name is kept as it is; an objective since removed reads back as a name the list no longer has, which the
// list turns into "Bez kalibrace".

// The objective stored with the profile of this slot; nothing when the profile was never stored with one (or the
// slot is not 0..3). Reading never throws.
std::optional<QString> ReadProfileObjective(int slot);
// False when the slot is not 0..3 or the file could not be written.
bool WriteProfileObjective(int slot, const QString& name);

} // namespace lumivo::camera
