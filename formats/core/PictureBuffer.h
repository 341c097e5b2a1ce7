#pragma once

#include <QImage>

namespace lumivo::formats {

// A Format_BGR888 picture (rows padded to 4 bytes, contents undefined) on a buffer the kernel can
// back with huge pages: large buffers are 2 MB aligned and advised MADV_HUGEPAGE, which makes
// first touch of a 70 MB picture several times cheaper than on 4 KB pages. Small pictures use an
// ordinary QImage. When the last QImage sharing a large buffer goes, the buffer is kept for the next
// picture of the same rounded size (an edit's result usually has the source's size), so its pages need not
// be zeroed and mapped again; one buffer at most is kept, and a request of another size frees it first.
// Raises lumivo::EOutOfMemory when the picture cannot be allocated, lumivo::Error for a side of 0 or less.
QImage AllocatePicture(int width, int height);

// The same for any QImage format (for example Format_Indexed8 or Format_Grayscale8).
QImage AllocatePicture(int width, int height, QImage::Format format);

// Frees the kept buffer now, if there is one.
void ReleaseKeptPictureBuffer();
// Off: every large buffer is freed with its last picture (and the kept one at once); on again by default.
void KeepFreedPictureBuffers(bool keep);

} // namespace lumivo::formats
