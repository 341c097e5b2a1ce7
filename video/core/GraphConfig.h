#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace lumivo::video {

// The capture component's configuration record: which device, which mode, what to do with it. It travels
// as name=value lines (stored as the attributes of CaptureDevice/Config in config.xml) in a fixed order;
// flags appear only when false ("WantPreview=0"), and a missing name gives its default.
struct TGraphConfig {
    bool WantBitmaps = true;
    bool WantCapture = true;
    bool WantPreview = true;
    bool WantDVAudio = true;
    bool WantAudio = true;
    bool WantAudioPreview = true;
    bool DoPreallocFile = true;
    bool UseTempFile = true;
    std::int64_t PreallocFileSize = 0;
    QString TempCaptureFileName = QStringLiteral("captemp.avi");
    QString CaptureFileName = QStringLiteral("capture.avi");
    int DVResolution = 1; // 0..4
    int PixelFormat = 6;  // 0..8
    QString VCapSource;   // video device name as the device list shows it
    QString ACapSource;
    QString VComp;
    QString AComp;
    QString ACapModeMediaSubType = QString(32, QLatin1Char('0'));
    std::int64_t ACapModeSampleRate = 0;
    std::int64_t ACapModeAvgSampleRate = 0;
    std::int64_t ACapModeSampleSize = 0;
    std::int64_t ACapModeChannels = 0;
    QString VCapModeMediaSubType = QString(32, QLatin1Char('0')); // 32 hex digits of the subtype's bytes
    int VCapModeWidth = 0;
    int VCapModeHeight = 0;
    int VCapModeBits = 0;
    QString VCompState;
    // Linux additions, after the names above: where the device sits (two identical grabbers share a name),
    // its input and TV standard (the original capture interface's standard bit, 0 = none recorded).
    QString VCapBusInfo;
    int VCapInput = -1;
    int VCapStandard = 0;
    // The device's driver (with the bus and the name it finds the device again after replugging), the
    // chosen input's name (an index alone may name another jack on another device), the frame interval in
    // 100 ns units (0 = the device's own) and how the live picture deinterlaces analog frames.
    QString VCapDriver;
    QString VCapInputName;
    std::int64_t VCapTimePerFrame = 0;
    int VCapDeinterlace = 2; // TDeinterlace: 0 off, 1 line doubling, 2 blend

    // Back to the defaults above.
    void Clear();
    QStringList ToStrings() const;
    static TGraphConfig FromStrings(const QStringList& lines);

    // The video mode as a V4L2 fourcc (0 when the subtype is not one this program knows).
    std::uint32_t VideoFourcc() const;
    void SetVideoMode(std::uint32_t fourcc, int width, int height, int bits);

    bool operator==(const TGraphConfig&) const = default;
};

// The media subtype of a pixel format as 32 upper-case hex digits of its 16 bytes in memory order
// (the formats named by a four-character code carry it in their first four bytes); all zeros when unknown.
QString SubtypeHex(std::uint32_t fourcc);
std::uint32_t FourccFromSubtypeHex(const QString& hex);

} // namespace lumivo::video
