#pragma once

#include "camera/core/CameraSettings.h"
#include "camera/core/ZephDLL.h"
#include "config/core/uProfile.h"

#include <array>
#include <optional>

namespace lumivo::camera {

// What the panel's capture settings show: list entry positions (-1 when a list has no selection),
// slider positions, and the aperture value (f-number x 10) attached to the selected aperture entry
// (-1 when none is selected).
struct TShownSettings {
    int Resolution = qSHQ;
    int Sensitivity = 0;
    int WhiteBalance = 0;  // entry of the model's white-balance list
    int Flash = 0;
    int CameraMode = 1;    // 0 Makro, 1 Auto, 2 Manuální
    int Correction = 6;    // 6 is no correction
    int Metering = 0;      // 0 digital ESP, 1 spot
    int Zoom = 71;
    int Focus = 121;
    int Aperture = -1;
    int Shutter = 0;       // position in ShutterSpeeds
};

// What a profile button stores: the shown settings written into the profile. A list without a selection has
// nothing to give, so the profile keeps what it held there.
void StoreShownSettings(const TShownSettings& shown, config::TProfile& profile);

// The camera commands behind each setting. A list entry outside its list sends nothing; the result
// says what was sent, for the panel's log.

// SetPropResolution with the model's quality code of the entry; the code sent.
std::optional<int> SendResolution(TZephDLL& lib, const std::array<int, 5>& codes, int entry);
// SetPropIsoSpeed(entry); false when nothing was sent.
bool SendIsoSpeed(TZephDLL& lib, int entry);
// SetPropFlash(entry) and the mode the camera reports back.
std::optional<int> SendFlash(TZephDLL& lib, int entry);
// SetPropFocusMode(entry + 1); "Auto" goes through manual first, the only way the camera leaves its
// automatic focus reliably. The mode sent last.
std::optional<int> SendFocusMode(TZephDLL& lib, int entry);
// SetPropExpoBias with the tenths of a stop of the entry; the value sent.
std::optional<int> SendExpoBias(TZephDLL& lib, int entry);
// Programmed exposure with the metering of the entry (5 digital ESP, 3 spot). The exposure record is
// written back when its mode was not already 2, or always with rewriteRecord. False for no entry.
bool SendMetering(TZephDLL& lib, int entry, bool rewriteRecord);
// Manual exposure record: Mode 1, the aperture value, scale 10, the time of the shutter position.
// False (nothing sent) without an aperture or with a position outside the table.
bool SendManualExposure(TZephDLL& lib, int aperture, int shutterPosition);
// The white-balance code of an entry in a list kind (0 short, 1 long); none outside the list.
std::optional<int> WhiteBalanceCode(int listKind, int entry);

// Puts every shown setting on the camera before a picture is taken, in the camera's order:
// quality, sensitivity, white balance, flash, focus mode, correction, metering. Nothing is logged.
void SendAllSettings(TZephDLL& lib, const TShownSettings& shown, const std::array<int, 5>& codes, int wbListKind);

} // namespace lumivo::camera
