#include "formats/core/PixelSwap.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumivo::formats {

void RgbToBgrPlain(const std::uint8_t* s, std::uint8_t* d, int width)
{
    for (int x = 0; x < width; ++x, s += 3, d += 3) {
        const std::uint8_t r = s[0];
        d[0] = s[2];
        d[1] = s[1];
        d[2] = r;
    }
}

#if defined(__x86_64__)

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Five pixels per shuffle; the sixteenth byte is written back unchanged and rewritten by the next
// step, so both rows need one pixel more than the five in hand. The next block is loaded before the
// current one is stored: in place, a load overlapping the store just made would stall on it.
__attribute__((target("ssse3"))) void RgbToBgrSsse3(const std::uint8_t* s, std::uint8_t* d, int width)
{
    const __m128i mask = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    if (width >= 6) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        for (; x + 11 <= width; x += 5, s += 15, d += 15) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(v, mask));
            v = next;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(v, mask));
        x += 5, s += 15, d += 15;
    }
    RgbToBgrPlain(s, d, width - x);
}

#endif

void RgbToBgr(const std::uint8_t* s, std::uint8_t* d, int width)
{
#if defined(__x86_64__)
    if (HasSsse3()) {
        RgbToBgrSsse3(s, d, width);
        return;
    }
#endif
    RgbToBgrPlain(s, d, width);
}

} // namespace lumivo::formats
