#pragma once

#include "video/core/VideoTypes.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace lumivo::video {

// One video source the device list can show: a V4L2 device (real or the virtual grabber) or another kind
// of source, such as a camera's own live view over USB. A source that is not a TV device overrides only
// what it has (Info, Open, Close, Modes, Format, the streaming pair); the rest answers "not available".
// Every operation reports failure through its result and leaves the reason in LastError(); none throws.
// All calls come from the UI thread.
class VideoDevice {
public:
    virtual ~VideoDevice() = default;

    virtual TVideoDeviceInfo Info() const = 0;

    virtual bool Open() = 0;
    virtual void Close() = 0; // stops streaming first
    virtual bool IsOpen() const = 0;

    // Formats. Changing one stops streaming and frees the buffers first, then restarts what was running.
    virtual std::vector<TVideoMode> Modes() = 0;
    virtual std::optional<TCaptureFormat> Format() = 0;
    // Asks for the format; the device may give another (read Format() back). Fails when refused outright.
    virtual bool SetFormat(std::uint32_t fourcc, int width, int height);
    // Frame rates offered for a mode, as (numerator, denominator) seconds per frame.
    virtual std::vector<std::pair<int, int>> FrameIntervals(const TVideoMode& mode);
    virtual bool SetFrameInterval(int numerator, int denominator);

    // Inputs.
    virtual std::vector<TVideoInput> Inputs();
    virtual int CurrentInput(); // -1 when it cannot be read
    virtual bool SetInput(int index);

    // TV standards, as V4L2 standard bits.
    virtual std::uint64_t SupportedStandards(); // of the current input; 0 = none
    virtual std::optional<std::uint64_t> Standard();
    virtual bool SetStandard(std::uint64_t v4l2Standard);
    // The standard this program last put on the device (0 when none), so a group read back can be resolved.
    virtual std::uint64_t LastSetStandard() const { return 0; }

    // Picture controls, by V4L2 control id.
    virtual std::vector<TVideoControl> Controls();
    virtual std::optional<TVideoControl> QueryControl(std::uint32_t id);
    virtual std::optional<int> Control(std::uint32_t id);
    virtual bool SetControl(std::uint32_t id, int value);

    // Tuner (only when the device has one).
    virtual std::optional<TTuner> Tuner();
    virtual std::optional<std::uint32_t> Frequency();
    virtual bool SetFrequency(std::uint32_t frequency);

    // Streaming: frames go to sink on the UI thread until StopStreaming or loss of the device.
    virtual bool StartStreaming(TFrameSink sink) = 0;
    virtual void StopStreaming() = 0;
    virtual bool IsStreaming() const = 0;

    // Frames delivered and frames the device skipped (sequence gaps, error-flagged buffers) since streaming began.
    virtual std::uint64_t FramesDelivered() const { return 0; }
    virtual std::uint64_t FramesDropped() const { return 0; }

    // Whether an open device is still there (asks the driver; a device found gone is closed). A closed device
    // and a source that cannot tell answer true.
    virtual bool CheckPresent() { return true; }

    // Frames dropped because they held fewer bytes than a whole picture, since streaming began.
    virtual std::uint64_t FramesShort() const { return 0; }

    QString LastError() const { return m_lastError; }
    // The kind of the last failure (vfNone before any).
    TVideoFailure LastFailure() const { return m_lastFailure; }

protected:
    bool Fail(const QString& message, TVideoFailure kind = vfOther);
    QString m_lastError;
    TVideoFailure m_lastFailure = vfNone;
};

using TVideoDevicePtr = std::shared_ptr<VideoDevice>;

} // namespace lumivo::video
