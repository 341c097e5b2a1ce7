/*
 * Hands out kernel working memory: sizes under 2 MB come aligned to 64 bytes, larger sizes aligned
 * to 2 MB and offered as huge pages, and FreePixels releases either kind.
 */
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
        // aligned_alloc takes a size that is a multiple of the alignment, so 100 bytes becomes
        // 128.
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

} // namespace lumivo::imaging
