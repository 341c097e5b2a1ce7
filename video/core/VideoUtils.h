#pragma once

#include "video/core/VideoCapture.h"

#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace lumivo::video {

// Device families by a fragment of the device name, searched in this order; every other device is family 0.
// These are the names config.xml has always recorded; which kind a device is, is its driver's to say
// (DeviceKindOfDriver).
struct TDevice {
    int Family;
    const char* Name;
};
extern const std::array<TDevice, 5> Devices;

// TV standards by the original capture interface's standard bits; names padded to 8 characters.
struct TTVFormat {
    int Value;
    const char* Name;
};
extern const std::array<TTVFormat, 20> TVFormats;

// Colour spaces of the capture format, by index.
struct TColorSpace {
    int Bits;
    std::uint32_t FourCC; // 0 = keep the current compression
    const char* Name;
};
extern const std::array<TColorSpace, 11> ColorSpaces;

constexpr int csRGB24 = 1;
constexpr int RecommendedWidth = 352;
constexpr int RecommendedHeight = 288;
constexpr int RecommendedStandard = 0x10; // PAL-B
constexpr int UnreadableStandard = 32;    // what GetTVStandard gives when it cannot read one (PAL-D)

// Picture-control properties, numbered as the original interface numbers them.
enum TProcAmpProperty : int { paBrightness = 0, paContrast = 1, paHue = 2, paSaturation = 3 };
// The V4L2 control of a property (hue and saturation swap places between the two numberings).
std::uint32_t ProcAmpControlId(int property);

// TV standard bits: the program's values <-> V4L2's (a different layout; two coincide by accident).
std::uint64_t StandardToV4l2(int value);  // 0 for a value without a V4L2 twin
// One program value for a V4L2 mask that may be a group: the value whose bit lastSet names when the mask
// holds it, else the first table row whose bit the mask touches, else UnreadableStandard.
int StandardFromV4l2(std::uint64_t mask, std::uint64_t lastSet = 0);
// Every program value a V4L2 mask offers, as bits.
int StandardMaskFromV4l2(std::uint64_t mask);

// The physical type of an input from its name (S-Video before composite: "S-Video" contains "video");
// a tuner input by its type.
int PhysicalTypeOfInput(const QString& name, bool isTuner);

int GetDeviceFamily(const QString& name);
// The set-up of a device met for the first time: a camera (by its driver) gets ChooseCameraMode's mode;
// other devices the recommended size, PAL-B and a composite input.
bool ApplyDeviceDefaults(TVideoCapture& capture);
std::optional<TCaptureFormat> GetCaptureFormat(TVideoCapture& capture);
bool SetCaptureFormat(TVideoCapture& capture, int colorSpace, int width, int height, bool restartPreview);
// Routes to an input of the type by ChooseInput's rule (nothing chosen): an input of the type that already
// shows a picture stays. False for ptFailure, a type the device lacks, or a refusal.
bool RouteVideoInput(TVideoCapture& capture, int physicalType);
// The current input's type; ptFailure when it cannot be read.
int GetVideoInputType(TVideoCapture& capture);
bool SetTVStandard(TVideoCapture& capture, int value);
int GetTVStandard(TVideoCapture& capture);
QList<QPair<QString, int>> GetTVStandardList(TVideoCapture& capture);

// The family-2 grabber's page buttons ("PAL", "NTSC", "Composite Video", "S-Video"), on a V4L2 device:
// the PAL and NTSC standard groups and the inputs of the two types. False when the device lacks them.
bool IsPageButtonChecked(TVideoCapture& capture, const QString& caption);
bool ClickPageButton(TVideoCapture& capture, const QString& caption);

// Picture controls. A slider shows the largest value at the top: position p stands for max + min - p.
struct TProcAmpSlider {
    enum TState { psUnchanged, psDisabled, psSet };
    TState State = psUnchanged; // unchanged: the device has no picture controls
    int Minimum = 0;
    int Maximum = 0;
    int PageSize = 1;
    int TickFrequency = 1;
    int Position = 0;
};
bool OffersProcAmp(TVideoCapture& capture);
TProcAmpSlider ProcAmpSliderSetup(TVideoCapture& capture, int property, bool useDefault);
bool SetProcAmp(TVideoCapture& capture, int property, int value);

} // namespace lumivo::video
