#pragma once

#include "video/core/VideoDevice.h"

#include <QString>
#include <optional>
#include <vector>

namespace lumivo::video {

// What a device is, by the driver that runs it: analog grabbers (composite and S-Video jacks, TV standards,
// a picture size fixed by the standard) and cameras (a sensor of their own with sizes and frame rates).
enum TDeviceKind : int { dkOther = 0, dkAnalogGrabber = 1, dkCamera = 2 };
TDeviceKind DeviceKindOfDriver(const QString& driver);
QString DeviceKindName(TDeviceKind kind); // "grabber", "camera", "other"

// A device as the configuration remembers it. Node numbers and ports change when a device is plugged in
// elsewhere; the driver and card stay.
struct TStoredDevice {
    QString Driver;
    QString BusInfo;
    QString Card;
};

// The index of the stored device in the list: the same driver, bus and card; else the same driver and card
// on another bus (plugged into another port). A record without a driver matches any driver. -1 when none
// matches.
int FindStoredDevice(const std::vector<TVideoDeviceInfo>& devices, const TStoredDevice& stored);

// The device to use when none is stored: the first analog grabber, else the first camera, else the only
// device. -1 for an empty list or several devices of unknown kind.
int ChooseDefaultDevice(const std::vector<TVideoDeviceInfo>& devices);

// The input the user chose in the input chooser, by its index and its name (the name tells a different
// device or driver apart that numbers its inputs alike).
struct TInputChoice {
    int Index = -1; // -1: nothing chosen yet
    QString Name;
};

// The input to route to, or nothing to do (keep the current one). A choice the user made wins while that
// input is still there (by index and name, else by name). Otherwise the wanted physical type decides: the
// current input when it is of that type and has a signal; else the first of that type with a signal; else
// the current one if it is of that type; else the first of that type. A failed type reading (ptFailure)
// and a type no input has give nothing.
std::optional<int> ChooseInput(const std::vector<TVideoInput>& inputs, int current, const TInputChoice& chosen,
                               int wantedType);

// A camera mode with its frame interval (numerator / denominator seconds per frame).
struct TCameraMode {
    TVideoMode Mode;
    int Numerator = 0;
    int Denominator = 0;
    double Rate() const { return Numerator > 0 && Denominator > 0 ? double(Denominator) / Numerator : 0.0; }
    bool operator==(const TCameraMode&) const = default;
};

// The frame rate a camera should reach for a smooth live picture.
constexpr double SmoothFrameRate = 25.0;

// A camera's first mode: the largest picture that reaches SmoothFrameRate, at its fastest interval; of
// two formats equally fast at that size the uncompressed one (no compression blur), so compressed MJPEG wins
// only where it is faster. When no mode is that fast, the fastest mode, the largest of those. Modes whose
// format this program cannot show are left out, and so are intervals with a zero part (the rate is then
// unknown, below every known one). Nothing for no usable mode.
std::optional<TCameraMode> ChooseCameraMode(const std::vector<TCameraMode>& offered);
// The same over a device's modes and the intervals it lists for each (a mode without any has an unknown
// rate and is taken only when no mode has a known one).
std::optional<TCameraMode> ChooseCameraMode(VideoDevice& device);

// The one sentence the live area shows for a failure of the named device (none for vfNone).
QString VideoFailureText(TVideoFailure kind, const QString& deviceName);

// Whether a streaming device is failing the way a wrong TV standard makes an analog grabber fail: frames
// arrive, but every one of them is short.
bool EveryFrameShort(const VideoDevice& device);

} // namespace lumivo::video
