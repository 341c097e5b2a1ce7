#pragma once

#include <cstdint>

namespace lumivo::formats {

// Red-green-blue pixels to blue-green-red, 3 bytes each, width pixels; s == d swaps in place.
// RgbToBgr picks the fastest form the processor has; the others are there to be tested one by one.
void RgbToBgr(const std::uint8_t* s, std::uint8_t* d, int width);
void RgbToBgrPlain(const std::uint8_t* s, std::uint8_t* d, int width);
#if defined(__x86_64__)
bool HasSsse3();
void RgbToBgrSsse3(const std::uint8_t* s, std::uint8_t* d, int width);
#endif

} // namespace lumivo::formats
