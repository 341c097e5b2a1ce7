/*
 * Helpers that speak the program's own terms to the current device of a TVideoCapture. They
 * translate integer standard values, physical input types, colour space indices and picture
 * property numbers into V4L2 standards, inputs, formats and control ids. Most helpers reach the
 * device through OpenDevice, which opens it on demand, so they work whether or not a preview runs.
 * Helpers that change the device call NotifyDeviceChanged so listeners re-read size, input or
 * standard. ApplyDeviceDefaults chains these helpers into one recommended setup, chosen by driver
 * kind and device family.
 */
#include "video/core/VideoUtils.h"

#include "video/core/DeviceRules.h"

#include <linux/videodev2.h>

namespace lumivo::video {

// GetDeviceFamily matches these names as substrings of the upper-cased device name, and the first
// match wins. Order therefore matters when a name contains two entries. Family 2 takes its own
// path in ApplyDeviceDefaults.
const std::array<TDevice, 5> Devices{{
    {1, "GRAND"},
    {1, "LIVE! PRO VIDEO"},
    {2, "USB 2.0"},
    {3, "WINFAST"},
    {4, "ATI"},
}};

// Names are padded to eight characters. The values are the program's standard bits, the same as
// kStandards' Value column. GetTVStandardList keeps an entry only when its bit is in the device's
// mask, so the 0 entry is never listed.
const std::array<TTVFormat, 20> TVFormats{{
    {0, "None    "},     {0x1, "NTSC-M  "},    {0x2, "NTSC-M-J"},    {0x4, "NTSC-433"},
    {0x10, "PAL-B   "},  {0x20, "PAL-D   "},   {0x40, "PAL-G   "},   {0x80, "PAL-H   "},
    {0x100, "PAL-I   "}, {0x200, "PAL-M   "},  {0x400, "PAL-N   "},  {0x800, "PAL-60  "},
    {0x1000, "SECAM-B "}, {0x2000, "SECAM-D "}, {0x4000, "SECAM-G "}, {0x8000, "SECAM-H "},
    {0x10000, "SECAM-K "}, {0x20000, "SECAM-K1"}, {0x40000, "SECAM-L "}, {0x80000, "SECAM-L1"},
}};

// SetCaptureFormat indexes this table by colorSpace. A FourCC of 0, as in the RGB rows and the
// empty last row, keeps the device's current pixel format.
const std::array<TColorSpace, 11> ColorSpaces{{
    {32, 0, "RGB32 (Non-Planar)"},
    {24, 0, "RGB24 (Non-Planar)"},
    {16, 0, "RGB16 (555;Non-Planar)"},
    {12, V4L2_PIX_FMT_YVU420, "YV12  (Planar; MPEG1/2/4"},
    {12, V4L2_PIX_FMT_YUV420, "I420  (Planar; MPEG1/2/4"},
    {9, V4L2_PIX_FMT_YVU410, "YVU9  (Planar)"},
    {12, V4L2_PIX_FMT_Y41P, "Y41P  (Planar;'BtYUV')"},
    {16, V4L2_PIX_FMT_YUYV, "YUY2  (Non-Planar)"},
    {16, V4L2_PIX_FMT_UYVY, "UYVY  (Non-Planar)"},
    {16, V4L2_PIX_FMT_YVYU, "YVYU  (Non-Planar)"},
    {0, 0, ""},
}};

namespace {

// The program's standard bits and the V4L2 bits that stand for each. The first V4L2 bit is the one set;
// the others are V4L2 variants without a twin of their own, folded onto the nearest program value.
struct TStandardPair {
    int Value;
    std::uint64_t Set;
    std::uint64_t Also;
};
// Order matters on reading: StandardFromV4l2 returns the first pair whose bits meet a mask. A mask
// spanning all of PAL therefore reads as 0x10 (PAL-B) unless the last set standard decides.
constexpr std::array<TStandardPair, 19> kStandards{{
    {0x1, V4L2_STD_NTSC_M, V4L2_STD_NTSC_M_KR},
    {0x2, V4L2_STD_NTSC_M_JP, 0},
    {0x4, V4L2_STD_NTSC_443, 0},
    {0x10, V4L2_STD_PAL_B, V4L2_STD_PAL_B1},
    {0x20, V4L2_STD_PAL_D, V4L2_STD_PAL_D1 | V4L2_STD_PAL_K},
    {0x40, V4L2_STD_PAL_G, 0},
    {0x80, V4L2_STD_PAL_H, 0},
    {0x100, V4L2_STD_PAL_I, 0},
    {0x200, V4L2_STD_PAL_M, 0},
    {0x400, V4L2_STD_PAL_N, 0},
    {0x800, V4L2_STD_PAL_60, 0},
    {0x1000, V4L2_STD_SECAM_B, 0},
    {0x2000, V4L2_STD_SECAM_D, 0},
    {0x4000, V4L2_STD_SECAM_G, 0},
    {0x8000, V4L2_STD_SECAM_H, 0},
    {0x10000, V4L2_STD_SECAM_K, 0},
    {0x20000, V4L2_STD_SECAM_K1, 0},
    {0x40000, V4L2_STD_SECAM_L, 0},
    {0x80000, V4L2_STD_SECAM_LC, 0},
}};

// Returns the current device, opening it when needed. Returns null when there is no current device
// or Open fails, and the reason then stays in the device's LastError. Nothing here closes the
// device again, so a helper leaves it open.
VideoDevice* OpenDevice(TVideoCapture& capture)
{
    VideoDevice* device = capture.Device();
    if (!device || (!device->IsOpen() && !device->Open()))
        return nullptr;
    return device;
}

} // namespace

// An unknown property gives 0, which callers treat as "no control".
std::uint32_t ProcAmpControlId(int property)
{
    switch (property) {
    case paBrightness: return V4L2_CID_BRIGHTNESS;
    case paContrast: return V4L2_CID_CONTRAST;
    case paHue: return V4L2_CID_HUE;
    case paSaturation: return V4L2_CID_SATURATION;
    default: return 0;
    }
}

// Only single values from kStandards map. A combination such as 0x30, or 0 (None), gives 0, and
// SetTVStandard rejects that.
std::uint64_t StandardToV4l2(int value)
{
    for (const TStandardPair& pair : kStandards)
        if (pair.Value == value)
            return pair.Set;
    return 0;
}

// A driver may report a group of standards. When the standard this program last set lies wholly
// inside the mask, that one wins. For example, after PAL-I was set, a mask holding all of PAL
// reads as 0x100; without a last set standard it reads as 0x10. Otherwise the first pair whose Set
// or Also bits meet the mask decides.
int StandardFromV4l2(std::uint64_t mask, std::uint64_t lastSet)
{
    if (lastSet != 0 && (mask & lastSet) == lastSet)
        for (const TStandardPair& pair : kStandards)
            if (pair.Set == lastSet)
                return pair.Value;
    for (const TStandardPair& pair : kStandards)
        if (mask & (pair.Set | pair.Also))
            return pair.Value;
    return UnreadableStandard;
}

// ORs together every program bit whose V4L2 bits meet the mask. For example, a mask holding only
// PAL_K gives 0x20 through the Also column. V4L2 bits that no pair covers are dropped.
int StandardMaskFromV4l2(std::uint64_t mask)
{
    int values = 0;
    for (const TStandardPair& pair : kStandards)
        if (mask & (pair.Set | pair.Also))
            values |= pair.Value;
    return values;
}

// Matching is a case-insensitive substring test, and S-Video names are checked first, so
// "Composite/S-Video" gives ptSVideo. isTuner counts only when the name matches neither group.
int PhysicalTypeOfInput(const QString& name, bool isTuner)
{
    const QString n = name.toLower();
    for (const char* svideo : {"s-video", "svideo", "s video", "y/c", "s-vhs"})
        if (n.contains(QLatin1String(svideo)))
            return ptSVideo;
    for (const char* composite : {"composite", "cvbs"})
        if (n.contains(QLatin1String(composite)))
            return ptComposite;
    return isTuner ? ptTuner : ptUnknown;
}

// Upper-cases only the ASCII letters, leaving every other character as it is. Returns the family
// of the first table name the result contains, or 0 for none; for example, "USB 2.0 Grabber" gives
// 2.
int GetDeviceFamily(const QString& name)
{
    QString upper = name;
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    for (const TDevice& device : Devices)
        if (upper.contains(QLatin1String(device.Name)))
            return device.Family;
    return 0;
}

// Gives nullopt when there is no device, when opening fails or when the device reports no format.
std::optional<TCaptureFormat> GetCaptureFormat(TVideoCapture& capture)
{
    VideoDevice* device = OpenDevice(capture);
    return device ? device->Format() : std::nullopt;
}

// An invalid colorSpace index returns false before the preview is touched. Success means the
// device took exactly the requested width and height. A pixel format the device substituted still
// counts as success, because only the size is compared.
bool SetCaptureFormat(TVideoCapture& capture, int colorSpace, int width, int height, bool restartPreview)
{
    VideoDevice* device = OpenDevice(capture);
    if (!device || colorSpace < 0 || colorSpace >= int(ColorSpaces.size()))
        return false;
    const bool wasPreviewing = capture.IsPreviewing();
    if (restartPreview)
        capture.StopPreview();
    bool ok = false;
    if (const std::optional<TCaptureFormat> current = device->Format()) {
        // Zero arguments keep the current value; so does the compression 0 of the RGB rows, the picture
        // being turned into 24-bit RGB by this program whatever the device delivers.
        const std::uint32_t fourcc = ColorSpaces[colorSpace].FourCC ? ColorSpaces[colorSpace].FourCC : current->Fourcc;
        // Zero keeps the current value: width 0 and height 288 on a 720x576 format asks for
        // 720x288.
        const int w = width ? width : current->Width;
        const int h = height ? height : current->Height;
        if (device->SetFormat(fourcc, w, h)) {
            const std::optional<TCaptureFormat> now = device->Format();
            ok = now && now->Width == w && now->Height == h;
        }
    }
    // The preview restarts even when the format step failed, if it was running before or is
    // wanted.
    if (restartPreview && (wasPreviewing || capture.WantPreview()))
        capture.StartPreview();
    // Emitted whether or not ok is true, because a request the device altered may still have
    // changed the format.
    capture.NotifyDeviceChanged();
    return ok;
}

// Takes one of three paths. A camera driver gets its chosen mode and frame interval. Family 2 gets
// the PAL group, the composite input and the recommended RGB24 format. Every other device gets the
// format, the recommended standard and the composite input.
bool ApplyDeviceDefaults(TVideoCapture& capture)
{
    if (!capture.Device())
        return false;
    if (DeviceKindOfDriver(capture.Device()->Info().Driver) == dkCamera) {
        // A camera has neither TV standards nor jacks, and its small sizes waste its sensor: its largest
        // smooth mode instead of the analog grabbers' size.
        VideoDevice* device = OpenDevice(capture);
        const std::optional<TCameraMode> mode = device ? ChooseCameraMode(*device) : std::nullopt;
        if (!mode)
            return false;
        bool ok = device->SetFormat(mode->Mode.Fourcc, mode->Mode.Width, mode->Mode.Height);
        // With Numerator 0 the interval step is skipped, and the format result alone decides.
        if (ok && mode->Numerator > 0)
            ok = device->SetFrameInterval(mode->Numerator, mode->Denominator);
        capture.NotifyDeviceChanged();
        return ok;
    }
    if (GetDeviceFamily(capture.VideoCaptureDeviceName()) == 2) {
        // The chain stops at the first failing step, so a refused PAL leaves the input and the
        // format untouched.
        return ClickPageButton(capture, QStringLiteral("PAL")) &&
               ClickPageButton(capture, QStringLiteral("Composite Video")) &&
               SetCaptureFormat(capture, csRGB24, RecommendedWidth, RecommendedHeight, true);
    }
    // Grabbers with a fixed picture size (most analog ones) cannot give 352 x 288; the format step then
    // counts as failed, but the standard and input are still put on the device: they matter more.
    const bool format = SetCaptureFormat(capture, csRGB24, RecommendedWidth, RecommendedHeight, true);
    // A failed format step is tolerated only while the format can still be read; otherwise the
    // whole setup fails.
    if (!format && !GetCaptureFormat(capture))
        return false;
    const std::optional<TCaptureFormat> before = GetCaptureFormat(capture);
    const bool standard = SetTVStandard(capture, RecommendedStandard);
    // A device without TV standards (SupportedStandards 0) passes this step. A device that has
    // standards but refuses the recommended one fails the setup.
    if (!standard && capture.Device()->SupportedStandards() != 0)
        return false;
    // Analog drivers reset the size when the standard changes: the recommended size goes on again.
    bool sized = format;
    const std::optional<TCaptureFormat> after = GetCaptureFormat(capture);
    // The format is set again only when the first format step succeeded and the size changed
    // across the standard change. For example, 352x288 reset to 720x576 is set back to 352x288.
    if (format && before && after && (after->Width != before->Width || after->Height != before->Height))
        sized = SetCaptureFormat(capture, csRGB24, RecommendedWidth, RecommendedHeight, true);
    // Routing is the leftmost operand, so it always runs. A failed resize or standard only makes
    // the result false.
    return RouteVideoInput(capture, ptComposite) && sized && standard;
}

// ptFailure is rejected at once. When ChooseInput picks the input already selected, nothing is
// written and no change is announced.
bool RouteVideoInput(TVideoCapture& capture, int physicalType)
{
    VideoDevice* device = OpenDevice(capture);
    if (!device || physicalType == ptFailure)
        return false;
    const int current = device->CurrentInput();
    const std::optional<int> input = ChooseInput(device->Inputs(), current, {}, physicalType);
    if (!input)
        return false;
    if (*input == current)
        return true;
    if (!device->SetInput(*input))
        return false;
    capture.NotifyDeviceChanged();
    return true;
}

// Gives ptFailure when the device cannot be opened, when the current input cannot be read (-1) or
// when that index is missing from Inputs().
int GetVideoInputType(TVideoCapture& capture)
{
    VideoDevice* device = OpenDevice(capture);
    if (!device)
        return ptFailure;
    const int current = device->CurrentInput();
    if (current < 0)
        return ptFailure;
    for (const TVideoInput& input : device->Inputs())
        if (input.Index == current)
            return input.PhysicalType;
    return ptFailure;
}

// The device is opened first, but a value that does not map returns false without any SetStandard
// call.
bool SetTVStandard(TVideoCapture& capture, int value)
{
    VideoDevice* device = OpenDevice(capture);
    const std::uint64_t v4l2 = StandardToV4l2(value);
    if (!device || v4l2 == 0)
        return false;
    const bool ok = device->SetStandard(v4l2);
    if (ok)
        capture.NotifyDeviceChanged();
    return ok;
}

// A missing or zero standard reads as UnreadableStandard. Otherwise LastSetStandard lets a
// reported group resolve to the value this program set.
int GetTVStandard(TVideoCapture& capture)
{
    VideoDevice* device = OpenDevice(capture);
    if (!device)
        return UnreadableStandard;
    const std::optional<std::uint64_t> standard = device->Standard();
    if (!standard || *standard == 0)
        return UnreadableStandard;
    return StandardFromV4l2(*standard, device->LastSetStandard());
}

// Keeps TVFormats' table order, not the device's order. For example, a device supporting only
// PAL_B and PAL_G lists "PAL-B" and "PAL-G". The list is empty when there is no device.
QList<QPair<QString, int>> GetTVStandardList(TVideoCapture& capture)
{
    QList<QPair<QString, int>> list;
    VideoDevice* device = OpenDevice(capture);
    if (!device)
        return list;
    const int mask = StandardMaskFromV4l2(device->SupportedStandards());
    for (const TTVFormat& format : TVFormats)
        if (format.Value & mask)
            list.append({QString::fromLatin1(format.Name), format.Value});
    return list;
}

// PAL and NTSC are tested against the 625-line/50 Hz and 525-line/60 Hz groups rather than a
// single standard. Input captions compare the current input's physical type. Any other caption is
// never checked.
bool IsPageButtonChecked(TVideoCapture& capture, const QString& caption)
{
    VideoDevice* device = OpenDevice(capture);
    if (!device)
        return false;
    if (caption == QLatin1String("PAL") || caption == QLatin1String("NTSC")) {
        const std::optional<std::uint64_t> standard = device->Standard();
        if (!standard)
            return false;
        return (*standard & (caption == QLatin1String("PAL") ? V4L2_STD_625_50 : V4L2_STD_525_60)) != 0;
    }
    if (caption == QLatin1String("Composite Video"))
        return GetVideoInputType(capture) == ptComposite;
    if (caption == QLatin1String("S-Video"))
        return GetVideoInputType(capture) == ptSVideo;
    return false;
}

// PAL or NTSC sets every standard of that group the device supports at once, leaving the driver to
// choose within it. For example, a device offering PAL_B, PAL_G and PAL_I gets all three in one
// call.
bool ClickPageButton(TVideoCapture& capture, const QString& caption)
{
    VideoDevice* device = OpenDevice(capture);
    if (!device)
        return false;
    if (caption == QLatin1String("PAL") || caption == QLatin1String("NTSC")) {
        const std::uint64_t group = caption == QLatin1String("PAL") ? V4L2_STD_PAL : V4L2_STD_NTSC;
        const std::uint64_t offered = device->SupportedStandards() & group;
        if (offered == 0 || !device->SetStandard(offered))
            return false;
        capture.NotifyDeviceChanged();
        return true;
    }
    if (caption == QLatin1String("Composite Video"))
        return RouteVideoInput(capture, ptComposite);
    if (caption == QLatin1String("S-Video"))
        return RouteVideoInput(capture, ptSVideo);
    return false;
}

// True as soon as one of the four picture controls can be queried.
bool OffersProcAmp(TVideoCapture& capture)
{
    VideoDevice* device = OpenDevice(capture);
    if (!device)
        return false;
    for (int property : {paBrightness, paContrast, paHue, paSaturation})
        if (device->QueryControl(ProcAmpControlId(property)))
            return true;
    return false;
}

// Returns a default slider when the device offers none of the four controls. Returns psDisabled
// when this property has no readable value or its range is reversed. Position is mirrored as
// minimum + maximum - value: a range of 0..255 with value 200 gives 55. TickFrequency is a
// twentieth of the span, so it is 0 for spans under 20.
TProcAmpSlider ProcAmpSliderSetup(TVideoCapture& capture, int property, bool useDefault)
{
    TProcAmpSlider slider;
    if (!OffersProcAmp(capture))
        return slider;
    // OffersProcAmp has just returned true, so the current device exists and is open.
    VideoDevice* device = capture.Device();
    const std::uint32_t id = ProcAmpControlId(property);
    slider.State = TProcAmpSlider::psDisabled;
    const std::optional<int> value = id ? device->Control(id) : std::nullopt;
    if (!value)
        return slider;
    const std::optional<TVideoControl> range = device->QueryControl(id);
    if (!range || range->Maximum < range->Minimum)
        return slider;
    slider.State = TProcAmpSlider::psSet;
    slider.Minimum = range->Minimum;
    slider.Maximum = range->Maximum;
    slider.PageSize = range->Step;
    slider.TickFrequency = (range->Maximum - range->Minimum) / 20;
    slider.Position = range->Maximum + range->Minimum - (useDefault ? range->Default : *value);
    return slider;
}

// Writes value as given, without the mirroring that ProcAmpSliderSetup applies to Position. An
// unknown property (id 0) or no device gives false.
bool SetProcAmp(TVideoCapture& capture, int property, int value)
{
    VideoDevice* device = OpenDevice(capture);
    const std::uint32_t id = ProcAmpControlId(property);
    return device && id && device->SetControl(id, value);
}

} // namespace lumivo::video
