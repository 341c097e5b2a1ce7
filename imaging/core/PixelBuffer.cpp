#include "imaging/core/PixelBuffer.h"

#include <cstdlib>
#include <sys/mman.h>

namespace lumivo::imaging {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kSmallAlign = 64;
}

void* AllocatePixels(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes < kHugePage) {
        std::size_t rounded = (bytes + kSmallAlign - 1) & ~(kSmallAlign - 1);
        return std::aligned_alloc(kSmallAlign, rounded);
    }
    std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* pixels = std::aligned_alloc(kHugePage, rounded);
    if (pixels)
        madvise(pixels, rounded, MADV_HUGEPAGE); // advice only: a kernel without huge pages still gives memory
    return pixels;
}

void FreePixels(void* pixels) { std::free(pixels); }

QImage NewBgr888Image(int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    std::ptrdiff_t rowBytes = Bgr888RowBytes(width);
    if (rowBytes > PTRDIFF_MAX / height)
        return {};
    auto* pixels = static_cast<uchar*>(AllocatePixels(static_cast<std::size_t>(rowBytes) * height));
    if (!pixels)
        return {};
    return QImage(pixels, width, height, static_cast<qsizetype>(rowBytes), QImage::Format_BGR888,
                  [](void* p) { FreePixels(p); }, pixels);
}

} // namespace lumivo::imaging
