/*
 * Fourcc helpers for V4L2 pixel formats: they turn a packed code into readable text and into the
 * bit depth the mode tables use.
 */
#include "video/core/VideoTypes.h"

#include <linux/videodev2.h>

namespace lumivo::video {

// Reads the four bytes low to high, the order Fourcc() packs them, so Fourcc('Y','U','Y','V')
// gives "YUYV". A byte outside printable ASCII shows as '?', and trimmed() drops padding spaces at
// the ends.
QString FourccText(std::uint32_t fourcc)
{
    QString text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((fourcc >> (8 * i)) & 0xff);
        text += (c >= 32 && c < 127) ? QChar::fromLatin1(c) : QChar(u'?');
    }
    return text.trimmed();
}

// Compressed formats (MJPEG, JPEG) count as 24 bits, 4:2:0 planar formats as 12 and YVU410 as 9.
// Any format not listed gives 0, the value callers read as unknown.
int FourccBitCount(std::uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_RGB32:
    case V4L2_PIX_FMT_XRGB32:
        return 32;
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return 24;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_RGB555:
    case V4L2_PIX_FMT_XRGB555:
    case V4L2_PIX_FMT_RGB565:
        return 16;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_Y41P:
        return 12;
    case V4L2_PIX_FMT_YVU410:
        return 9;
    case V4L2_PIX_FMT_GREY:
        return 8;
    default:
        return 0;
    }
}

} // namespace lumivo::video
