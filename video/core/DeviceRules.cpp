/*
 * Holds the rules for choosing and describing video devices. It sorts drivers into analog
 * grabbers, cameras and others, finds a remembered device again, picks a default device, input and
 * camera mode, and words failure messages. The choosers work only on the lists they are given,
 * except for the ChooseCameraMode overload that reads modes and frame intervals from a VideoDevice
 * and passes them on. A grabber is preferred to a camera. For modes the order is smooth rate, then
 * area, then rate, then an uncompressed format.
 */
#include "video/core/DeviceRules.h"

#include "video/core/FrameConverter.h"

#include <linux/videodev2.h>

namespace lumivo::video {

TDeviceKind DeviceKindOfDriver(const QString& driver)
{
    // Driver names must match exactly; any other name is not a grabber.
    static const char* const kGrabbers[] = {"usbtv", "em28xx", "stk1160", "saa7134", "bttv", "cx23885"};
    for (const char* name : kGrabbers)
        if (driver == QLatin1String(name))
            return dkAnalogGrabber;
    if (driver == QLatin1String("uvcvideo"))
        return dkCamera;
    return dkOther;
}

QString DeviceKindName(TDeviceKind kind)
{
    switch (kind) {
    case dkAnalogGrabber: return QStringLiteral("grabber");
    case dkCamera: return QStringLiteral("camera");
    default: return QStringLiteral("other");
    }
}

int FindStoredDevice(const std::vector<TVideoDeviceInfo>& devices, const TStoredDevice& stored)
{
    // Without a stored card name nothing can be matched.
    if (stored.Card.isEmpty())
        return -1;
    // A record without a driver (written before drivers were kept) matches on card and bus alone.
    const bool anyDriver = stored.Driver.isEmpty();
    // Two passes: the first needs the bus to match as well, the second drops that need. So when
    // two identical cards are present, the one on the same bus wins, and a device on another bus
    // is still found.
    for (bool sameBus : {true, false})
        for (std::size_t i = 0; i < devices.size(); ++i)
            if ((anyDriver || devices[i].Driver == stored.Driver) && devices[i].Name == stored.Card &&
                (!sameBus || devices[i].BusInfo == stored.BusInfo))
                return int(i);
    return -1;
}

int ChooseDefaultDevice(const std::vector<TVideoDeviceInfo>& devices)
{
    // Any grabber beats any camera wherever it is listed. With neither present, a lone device is
    // still taken, and two or more give -1.
    for (TDeviceKind kind : {dkAnalogGrabber, dkCamera})
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (DeviceKindOfDriver(devices[i].Driver) == kind)
                return int(i);
    return devices.size() == 1 ? 0 : -1;
}

std::optional<int> ChooseInput(const std::vector<TVideoInput>& inputs, int current, const TInputChoice& chosen,
                               int wantedType)
{
    // A stored choice comes before the type rules: first the same index (with the same name when
    // one is stored), then the same name at another index.
    if (chosen.Index >= 0) {
        // A record without a name (written before names were kept) holds by index alone.
        for (const TVideoInput& input : inputs)
            if (input.Index == chosen.Index && (chosen.Name.isEmpty() || input.Name == chosen.Name))
                return input.Index;
        if (!chosen.Name.isEmpty())
            for (const TVideoInput& input : inputs)
                if (input.Name == chosen.Name)
                    return input.Index;
    }
    // With ptFailure as the wanted type, only a stored choice can pick an input.
    if (wantedType == ptFailure)
        return std::nullopt;
    const TVideoInput* currentInput = nullptr;
    const TVideoInput* firstWithSignal = nullptr;
    const TVideoInput* first = nullptr;
    // One pass notes the current input, the first input and the first one with signal, among
    // inputs of wantedType only.
    for (const TVideoInput& input : inputs) {
        if (input.PhysicalType != wantedType)
            continue;
        if (input.Index == current)
            currentInput = &input;
        if (!first)
            first = &input;
        if (!firstWithSignal && !input.NoSignal)
            firstWithSignal = &input;
    }
    // The order is: current with signal, any input with signal, current without signal, then the
    // first. For example, if current input 1 has no signal and input 2 has one, 2 is chosen.
    if (currentInput && !currentInput->NoSignal)
        return currentInput->Index;
    if (firstWithSignal)
        return firstWithSignal->Index;
    if (currentInput)
        return currentInput->Index;
    if (first)
        return first->Index;
    return std::nullopt;
}

std::optional<TCameraMode> ChooseCameraMode(const std::vector<TCameraMode>& offered)
{
    // 64-bit, so width times height cannot overflow.
    auto area = [](const TCameraMode& m) { return std::int64_t(m.Mode.Width) * m.Mode.Height; };
    auto compressed = [](const TCameraMode& m) {
        return m.Mode.Fourcc == V4L2_PIX_FMT_MJPEG || m.Mode.Fourcc == V4L2_PIX_FMT_JPEG;
    };
    // True when a is the better choice than b.
    auto better = [&](const TCameraMode& a, const TCameraMode& b) {
        // A rate at or above SmoothFrameRate beats any slower rate, whatever the size.
        const bool smoothA = a.Rate() >= SmoothFrameRate, smoothB = b.Rate() >= SmoothFrameRate;
        if (smoothA != smoothB)
            return smoothA;
        // Below the smooth rate, the faster mode wins before area is looked at.
        if (!smoothA && a.Rate() != b.Rate())
            return a.Rate() > b.Rate();
        if (area(a) != area(b))
            return area(a) > area(b);
        // Among smooth modes of equal area, the higher rate wins.
        if (a.Rate() != b.Rate())
            return a.Rate() > b.Rate();
        // When both are compressed or both are not, this gives false, so the mode found earlier is
        // kept.
        return !compressed(a) && compressed(b);
    };
    std::optional<TCameraMode> best;
    for (TCameraMode mode : offered) {
        // Formats that cannot be converted and sizes of zero or less are never chosen.
        if (!CanConvert(mode.Mode.Fourcc) || mode.Mode.Width <= 0 || mode.Mode.Height <= 0)
            continue;
        // An invalid interval becomes 0/0, the same as a mode offered with no intervals.
        if (mode.Numerator <= 0 || mode.Denominator <= 0)
            mode.Numerator = mode.Denominator = 0;
        // Only a strictly better mode replaces the current best, so among equals the first one
        // offered stays.
        if (!best || better(mode, *best))
            best = mode;
    }
    return best;
}

std::optional<TCameraMode> ChooseCameraMode(VideoDevice& device)
{
    std::vector<TCameraMode> offered;
    for (const TVideoMode& mode : device.Modes()) {
        const std::vector<std::pair<int, int>> intervals = device.FrameIntervals(mode);
        // A mode with no listed intervals is still offered, with a rate of 0/0.
        if (intervals.empty())
            offered.push_back({mode, 0, 0});
        for (const auto& [numerator, denominator] : intervals)
            offered.push_back({mode, numerator, denominator});
    }
    return ChooseCameraMode(offered);
}

QString VideoFailureText(TVideoFailure kind, const QString& deviceName)
{
    switch (kind) {
    case vfNone:
        return QString();
    case vfBusy:
        return QStringLiteral("Zařízení „%1“ používá jiný program. Ukončete ho a zvolte „Obnovit“.").arg(deviceName);
    case vfUnconvertible:
        return QStringLiteral("Zařízení „%1“ dodává obraz ve formátu, který program neumí zobrazit. "
                              "Zvolte jiný formát v dialogu „Video Capture Pin“.")
            .arg(deviceName);
    case vfShortFrames:
        return QStringLiteral("Zařízení „%1“ dodává neúplné snímky. Zkontrolujte normu PAL/NTSC.").arg(deviceName);
    case vfLost:
        return QStringLiteral("Zařízení „%1“ bylo odpojeno. Připojte ho znovu a zvolte „Obnovit“.").arg(deviceName);
    case vfOther:
        break;
    }
    // vfOther, and any value outside the enum, falls through to the general text.
    return QStringLiteral("Zařízení „%1“ nedává obraz. Zkontrolujte připojení a zvolte „Obnovit“.").arg(deviceName);
}

// Once any frame has been delivered, short frames no longer count as this failure.
bool EveryFrameShort(const VideoDevice& device)
{
    // A few frames, so that one damaged frame at the start is not taken for a wrong standard.
    return device.IsStreaming() && device.FramesDelivered() == 0 && device.FramesShort() >= 3;
}

} // namespace lumivo::video
