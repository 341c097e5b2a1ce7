#include "video/core/Deinterlace.h"

#include <cstring>
#include <linux/videodev2.h>

namespace lumivo::video {

bool IsInterlacedField(std::uint32_t field)
{
    return field == V4L2_FIELD_INTERLACED || field == V4L2_FIELD_INTERLACED_TB || field == V4L2_FIELD_INTERLACED_BT;
}

QImage Deinterlace(const QImage& frame, TDeinterlace mode)
{
    if (mode == diOff || frame.format() != QImage::Format_BGR888 || frame.height() < 2)
        return frame;
    const int width = frame.width(), height = frame.height();
    const std::size_t rowBytes = std::size_t(width) * 3;
    QImage out(width, height, QImage::Format_BGR888);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* d = out.scanLine(row);
        if (mode == diLineDouble) {
            // Every odd line repeats the even line above it: the top field alone.
            std::memcpy(d, frame.constScanLine(row & ~1), rowBytes);
            continue;
        }
        // Each line with the one below it (the last with the one above): both fields in every line.
        const std::uint8_t* a = frame.constScanLine(row);
        const std::uint8_t* b = frame.constScanLine(row + 1 < height ? row + 1 : row - 1);
        for (std::size_t i = 0; i < rowBytes; ++i)
            d[i] = std::uint8_t((a[i] + b[i] + 1) >> 1);
    }
    return out;
}

} // namespace lumivo::video
