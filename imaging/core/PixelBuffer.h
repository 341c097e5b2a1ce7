#pragma once

#include <cstddef>
#include <cstdint>

namespace lumivo::imaging {

// Working memory of the kernels (whole pictures come from formats::AllocatePicture): aligned to 2 MB and
// offered to the kernel as huge pages, since touching fresh 4 KB pages costs about as much as a whole pass over
// a big picture. Small sizes use ordinary aligned memory.
// Returns nullptr when the memory cannot be had.
void* AllocatePixels(std::size_t bytes);
void FreePixels(void* pixels);

} // namespace lumivo::imaging
