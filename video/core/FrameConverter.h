#pragma once

#include "video/core/VideoTypes.h"

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumivo::video {

// Whether this program can turn a pixel format into the 24-bit picture.
bool CanConvert(std::uint32_t fourcc);

// Turns one frame of a device format into the 24-bit picture (blue, green, red), once, straight from the
// device's buffer. Packed YUV (YUYV, UYVY, YVYU), planar YUV 4:2:0 (YU12, YV12), RGB and BGR in 24 and 32
// bits and grey are converted by our own code (ITU-R BT.601, limited range); MJPEG is decoded by
// libjpeg-turbo into the picture's own rows. The output picture is kept between frames.
class FrameConverter {
public:
    FrameConverter();
    ~FrameConverter();

    // Picks the source format. bytesPerLine 0 means packed rows.
    bool SetFormat(std::uint32_t fourcc, int width, int height, int bytesPerLine = 0);

    // Converts data (bytesUsed bytes). On failure the picture is left as it was and Error() says why.
    bool Convert(const std::uint8_t* data, std::size_t bytesUsed, QImage& picture);
    // The smallest number of bytes a frame of the current format needs (MJPEG: 2): Convert reads no further.
    std::size_t MinimumFrameBytes() const;
    QString Error() const { return m_error; }

private:
    struct TJpeg;
    std::uint32_t m_fourcc = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerLine = 0;
    QString m_error;
    std::unique_ptr<TJpeg> m_jpeg;
};

// Packed 4:2:2 YUV into 24-bit BGR on any buffer (rows of dst are dstPitch bytes apart). Each source row is
// read in whole pairs of pixels, (width + 1) / 2 * 4 bytes, which srcPitch must not be below. allowSimd
// false keeps to the plain code, which the vector code must agree with.
void ConvertPackedYuv(std::uint32_t fourcc, const std::uint8_t* src, int srcPitch, int width, int height,
                      std::uint8_t* dst, int dstPitch, bool allowSimd = true);

} // namespace lumivo::video
