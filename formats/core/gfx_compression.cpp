/*
 * Implements PackBits decoding as a resumable reader. The pending literal count, repeat count and
 * repeat byte survive between Read calls, so a run can cross from one target into the next.
 * DecodePackBits wraps a fresh reader for one-shot use.
 */
#include "formats/core/gfx_compression.h"

#include <algorithm>
#include <cstring>

namespace lumivo::formats {

std::size_t TPackBitsReader::Read(std::uint8_t* target, std::size_t targetSize)
{
    std::size_t done = 0;
    while (done < targetSize) {
        if (m_literal > 0) {
            // Literals are also cut at the source end. When nothing can be copied, the pending
            // count is dropped so the loop stops instead of spinning.
            const std::size_t n = std::min({m_literal, targetSize - done, std::size_t(m_end - m_src)});
            if (n == 0) {
                m_literal = 0;
                break;
            }
            std::memcpy(target + done, m_src, n);
            m_src += n;
            done += n;
            m_literal -= n;
            continue;
        }
        if (m_repeat > 0) {
            const std::size_t n = std::min(m_repeat, targetSize - done);
            std::memset(target + done, m_value, n);
            done += n;
            m_repeat -= n;
            continue;
        }
        if (m_src >= m_end)
            break;
        // Header 2 sets three literal bytes, and header -3 sets four copies of the following byte.
        // Header -128 sets nothing, so the loop reads the next header.
        const auto header = static_cast<std::int8_t>(*m_src++);
        if (header >= 0) {
            m_literal = std::size_t(header) + 1;
        } else if (header != -128) {
            if (m_src >= m_end)
                break;
            m_value = *m_src++;
            m_repeat = std::size_t(1 - int(header));
        }
    }
    return done;
}

std::size_t DecodePackBits(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* target,
                           std::size_t targetSize)
{
    TPackBitsReader reader(source, sourceLength);
    return reader.Read(target, targetSize);
}

} // namespace lumivo::formats
