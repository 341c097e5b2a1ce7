#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumivo::video {

// Physical input types, numbered as the original capture interface numbers its connectors. An input whose
// name tells no type (HDMI, "Camera 1") is ptUnknown; ptFailure is what a reading that failed gives, and is
// never routed to.
enum TPhysicalType : int {
    ptFailure = -1,
    ptUnknown = 0,
    ptTuner = 1,
    ptComposite = 2,
    ptSVideo = 3,
    ptVideoDecoder = 12,
};

// Why a device gives no picture, so that the live area can say so in one sentence.
enum TVideoFailure : int {
    vfNone,
    vfBusy,          // another program holds the device
    vfUnconvertible, // the device delivers a format this program cannot show
    vfShortFrames,   // every frame arrives short (an analog grabber on the wrong TV standard)
    vfLost,          // the device disappeared
    vfOther,
};

// A device as the device list shows it.
struct TVideoDeviceInfo {
    QString Name;    // the card name shown to the user (not unique: two identical grabbers share it)
    QString BusInfo; // tells two identical devices apart; kept in the stored configuration
    QString Path;    // device node, or "virtual:PROFILE", or a source key of a non-V4L2 source
    QString Driver;
};

// One capture mode: pixel format (V4L2 fourcc), size and bits per pixel as the mode tables count them.
struct TVideoMode {
    std::uint32_t Fourcc = 0;
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    bool operator==(const TVideoMode&) const = default;
};

// The device's current format.
struct TCaptureFormat {
    std::uint32_t Fourcc = 0;
    int Width = 0;
    int Height = 0;
    int BytesPerLine = 0;
    int SizeImage = 0;
    int BitCount = 0;
    std::int64_t TimePerFrame = 0; // in 100 ns units; 0 when the device does not say
    bool operator==(const TCaptureFormat&) const = default;
};

struct TVideoInput {
    int Index = 0;
    QString Name;
    int PhysicalType = ptUnknown; // from the name; the tuner from the input's type
    std::uint64_t Standards = 0;  // V4L2 standard bits the input accepts; 0 = no TV standards
    bool NoSignal = false;        // the input reports no signal (some drivers only tell for the current input)
};

// A picture control (brightness, a check box, a menu ...).
struct TVideoControl {
    enum TKind { ckInteger, ckBoolean, ckMenu, ckButton, ckOther };
    std::uint32_t Id = 0;
    QString Name;
    TKind Kind = ckInteger;
    int Minimum = 0;
    int Maximum = 0;
    int Step = 1;
    int Default = 0;
    bool ReadOnly = false;
    std::vector<std::pair<int, QString>> MenuItems; // (index, text) of a menu; menus may have holes
};

struct TTuner {
    QString Name;
    std::uint32_t RangeLow = 0;  // in units of 62.5 kHz (or 62.5 Hz with LowUnits)
    std::uint32_t RangeHigh = 0;
    bool LowUnits = false;
};

// One delivered picture: 24 bits, blue-green-red (the program's picture format). The picture is the
// device's buffer for the next frame too: copy it (QImage copies on write) to keep it past the callback.
struct TVideoFrame {
    QImage Picture;                  // what the live picture shows (deinterlaced when the capture says so)
    std::uint32_t Sequence = 0;      // the device's frame number; gaps are frames the device dropped
    std::int64_t DequeuedNs = 0;     // steady clock when the buffer was taken from the device
    std::int64_t ConvertedNs = 0;    // steady clock when the picture was ready
    std::uint32_t Field = 0;         // V4L2_FIELD_* of the buffer: how the picture's two fields were taken
    QImage Delivered{};              // the frame as the device delivered it, for a still (null: Picture)
};

// Where a streaming device delivers. Frame runs on the UI thread for every good frame; Lost runs once
// when the device disappears or fails for good, from the event loop after the call that found it returned
// (streaming has already stopped then), so it may close or delete the device.
struct TFrameSink {
    std::function<void(const TVideoFrame&)> Frame;
    std::function<void(const QString& message)> Lost;
};

// A picture for the virtual grabber's video input: the camera's analog output at the given size, 24-bit
// BGR. Returns a null image when there is no signal.
using TPictureSource = std::function<QImage(int width, int height)>;

// Fourcc helpers.
constexpr std::uint32_t Fourcc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
           (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}
QString FourccText(std::uint32_t fourcc); // "YUYV"
// Bits per pixel as the mode tables count them (MJPEG counts as 24); 0 for an unknown format.
int FourccBitCount(std::uint32_t fourcc);

} // namespace lumivo::video
