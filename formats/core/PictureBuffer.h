#pragma once

#include <QImage>

namespace lumivo::formats {

// A Format_BGR888 picture (rows padded to 4 bytes, contents undefined) on a buffer the kernel can
// back with huge pages: large buffers are 2 MB aligned and advised MADV_HUGEPAGE, which makes
// first touch of a 70 MB picture several times cheaper than on 4 KB pages. Small pictures use an
// ordinary QImage. The buffer is freed with the last QImage sharing it.
// Raises lumivo::EOutOfMemory when the picture cannot be allocated, lumivo::Error for a side of 0 or less.
QImage AllocatePicture(int width, int height);

// The same for any QImage format (for example Format_Indexed8 or Format_Grayscale8).
QImage AllocatePicture(int width, int height, QImage::Format format);

} // namespace lumivo::formats
