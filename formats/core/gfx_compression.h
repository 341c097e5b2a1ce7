#pragma once

#include <cstddef>
#include <cstdint>

namespace lumivo::formats {

// PackBits run-length decoding that can stop anywhere and carry on: a run that crosses the end of
// one target (a row) continues into the next. Reads never pass sourceLength, writes never pass the
// target size.
class TPackBitsReader {
public:
    TPackBitsReader(const std::uint8_t* source, std::size_t sourceLength) : m_src(source), m_end(source + sourceLength) {}
    // Fills up to targetSize bytes; returns how many were produced (fewer when the source ran out).
    std::size_t Read(std::uint8_t* target, std::size_t targetSize);

private:
    const std::uint8_t* m_src;
    const std::uint8_t* m_end;
    std::size_t m_literal = 0; // literal bytes still to copy from the source
    std::size_t m_repeat = 0;  // copies of m_value still to write
    std::uint8_t m_value = 0;
};

// Decodes one PackBits block: header n 0..127 copies n + 1 bytes, -127..-1 repeats the next byte
// 1 - n times, -128 is skipped. Copies and repeats are cut at the end of the source and of the target.
// Returns the number of bytes written.
std::size_t DecodePackBits(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* target,
                           std::size_t targetSize);

} // namespace lumivo::formats
