#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace lumivo::imaging {

// Memory for large pictures: aligned to 2 MB and offered to the kernel as huge pages, since touching fresh
// 4 KB pages costs about as much as a whole pass over a big picture. Small sizes use ordinary aligned memory.
// Returns nullptr when the memory cannot be had.
void* AllocatePixels(std::size_t bytes);
void FreePixels(void* pixels);

// A 24-bit picture buffer with rows padded to four bytes, as a QImage that owns memory from AllocatePixels.
// Returns a null image when the memory cannot be had.
QImage NewBgr888Image(int width, int height);

// Bytes of one 24-bit row padded to four bytes.
inline std::ptrdiff_t Bgr888RowBytes(int width) { return (static_cast<std::ptrdiff_t>(width) * 3 + 3) & ~std::ptrdiff_t(3); }

} // namespace lumivo::imaging
