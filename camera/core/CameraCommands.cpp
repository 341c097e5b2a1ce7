/*
 * Turns the panel's shown capture settings into profile fields and into ZephDLL property calls.
 * Each Send function checks its list position first and sends nothing for a negative or
 * out-of-range entry. It returns what it sent, so the caller can log it. SendAllSettings chains
 * them for a capture and ignores the results.
 */
#include "camera/core/CameraCommands.h"

namespace lumivo::camera {

void StoreShownSettings(const TShownSettings& shown, config::TProfile& profile)
{
    // The one zoom position is written to all three zoom fields of the profile.
    profile.Zoom = shown.Zoom;
    profile.ZoomK200 = shown.Zoom;
    profile.ZoomK210 = shown.Zoom;
    // A negative position (no selection) leaves the profile's value untouched; for example, Flash
    // -1 keeps the stored flash.
    auto entry = [](int position, int& field) {
        if (position >= 0)
            field = position;
    };
    entry(shown.Flash, profile.Flash);
    entry(shown.CameraMode, profile.Exposure);
    entry(shown.Metering, profile.Mode);
    entry(shown.Resolution, profile.Resolution);
    entry(shown.Correction, profile.Correction);
    entry(shown.Sensitivity, profile.Sensitivity);
    entry(shown.WhiteBalance, profile.WB);
    // Focus is copied without the negative check that the list entries get.
    profile.Focus = shown.Focus;
    if (shown.Aperture >= 0)
        profile.ApertureSize = shown.Aperture;
    const int shutter = shown.Shutter;
    // The position indexes ShutterSpeeds, and the profile stores that table's Value, not the
    // position itself.
    if (shutter >= 0 && shutter < static_cast<int>(ShutterSpeeds.size()))
        profile.ShutterSpeed = ShutterSpeeds[static_cast<size_t>(shutter)].Value;
}

std::optional<int> SendResolution(TZephDLL& lib, const std::array<int, 5>& codes, int entry)
{
    if (entry < 0 || entry >= static_cast<int>(codes.size()))
        return std::nullopt;
    const int code = codes[static_cast<size_t>(entry)];
    lib.SetPropResolution(code);
    return code;
}

bool SendIsoSpeed(TZephDLL& lib, int entry)
{
    if (entry < 0)
        return false;
    lib.SetPropIsoSpeed(entry);
    return true;
}

std::optional<int> SendFlash(TZephDLL& lib, int entry)
{
    if (entry < 0)
        return std::nullopt;
    lib.SetPropFlash(entry);
    return lib.GetPropFlash();
}

std::optional<int> SendFocusMode(TZephDLL& lib, int entry)
{
    if (entry < 0)
        return std::nullopt;
    // Entry 1 first sends mode 3 (what entry 2, manual, sends), then its own mode 2 on the next
    // line.
    if (entry == 1)
        lib.SetPropFocusMode(3);
    lib.SetPropFocusMode(entry + 1);
    return entry + 1;
}

std::optional<int> SendExpoBias(TZephDLL& lib, int entry)
{
    if (entry < 0 || entry >= static_cast<int>(ExpoBiasValues.size()))
        return std::nullopt;
    const int value = ExpoBiasValues[static_cast<size_t>(entry)];
    lib.SetPropExpoBias(value);
    return value;
}

bool SendMetering(TZephDLL& lib, int entry, bool rewriteRecord)
{
    if (entry != 0 && entry != 1)
        return false;
    TExposureProp prop;
    lib.GetExposureProp(prop);
    // Without rewriteRecord, the record read back is written only when its mode differs from 2,
    // which saves a camera call.
    if (rewriteRecord || prop.Mode != 2) {
        prop.Mode = 2;
        lib.SetExposureProp(prop);
    }
    lib.SetPropMetering(entry == 0 ? 5 : 3);
    return true;
}

bool SendManualExposure(TZephDLL& lib, int aperture, int shutterPosition)
{
    if (aperture < 0 || shutterPosition < 0 || shutterPosition >= static_cast<int>(ShutterSpeeds.size()))
        return false;
    TExposureProp prop;
    prop.Mode = 1;
    prop.Aperture = aperture;
    // Scale 10 matches an aperture given as f-number x 10, for example 56 for f/5.6.
    prop.ApertureScale = 10;
    prop.ShutterTime = ShutterSpeeds[static_cast<size_t>(shutterPosition)].Value;
    prop.Extra = 0;
    lib.SetExposureProp(prop);
    return true;
}

std::optional<int> WhiteBalanceCode(int listKind, int entry)
{
    // Only list kinds 0 and 1 exist here; any other kind yields no code rather than a default
    // list.
    if (listKind != 0 && listKind != 1)
        return std::nullopt;
    const std::vector<WhiteBalanceEntry> list = WhiteBalanceList(listKind);
    if (entry < 0 || entry >= static_cast<int>(list.size()))
        return std::nullopt;
    return list[static_cast<size_t>(entry)].Code;
}

void SendAllSettings(TZephDLL& lib, const TShownSettings& shown, const std::array<int, 5>& codes, int wbListKind)
{
    SendResolution(lib, codes, shown.Resolution);
    SendIsoSpeed(lib, shown.Sensitivity);
    if (const auto code = WhiteBalanceCode(wbListKind, shown.WhiteBalance))
        lib.SetPropWhiteBalance(*code);
    // Flash goes straight to SetPropFlash rather than through SendFlash, so a capture makes no
    // GetPropFlash read-back call.
    if (shown.Flash >= 0)
        lib.SetPropFlash(shown.Flash);
    SendFocusMode(lib, shown.CameraMode);
    SendExpoBias(lib, shown.Correction);
    SendMetering(lib, shown.Metering, true);
}

} // namespace lumivo::camera
