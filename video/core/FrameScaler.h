#pragma once

#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivo::video {

// Byte order of a source pixel: blue, green, red (QImage's Format_BGR888); red, green, blue (Format_RGB888);
// blue, green, red, unused (Format_RGB32 on a little-endian machine).
enum class TScalePixels { Bgr24, Rgb24, Bgrx32 };

// A picture to scale, as a plain view: rows Pitch bytes apart.
struct TScaleSource {
    const std::uint8_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    std::ptrdiff_t Pitch = 0;
    TScalePixels Pixels = TScalePixels::Bgrx32;
};

// Scales a whole picture smoothly to a target size and writes only one rectangle of the target, in 32-bit
// pixels (blue, green, red, 255: QImage's Format_RGB32), so a view can paint the result without scaling it
// again. Enlarging is bilinear; reducing averages the source pixels each output pixel covers, so fine detail
// averages out instead of breaking into jaggies. Two passes in 14-bit fixed point: across each source
// row that the rectangle needs, then down; the weight tables are built when a size changes and kept.
class FrameScaler {
public:
    // part lies inside (0, 0, target); dst holds part.height() rows of part.width() pixels, dstPitch bytes
    // apart. allowSimd false keeps to the plain code, which the vector code agrees with on every byte.
    // Returns false (writing nothing) for an empty source or target, or a part outside the target.
    bool Scale(const TScaleSource& source, QSize target, QRect part, std::uint8_t* dst, std::ptrdiff_t dstPitch,
               bool allowSimd = true);

    // One direction's weights: for each output position of the part, the first source index and Taps
    // weights, of which the first Used count (the rest are 0). Weights of a position add up to 1 << 14.
    struct TAxis {
        int Source = 0, Target = 0, First = 0, Count = 0;
        bool Pairwise = false;
        int Taps = 0;
        // Pairwise: every position has Taps (even) weights inside the source, so vector code can run a
        // fixed count of pairs with no bounds tests; Pairs holds each pair's two weights as one 32-bit
        // value, four times over, ready to load into a vector.
        bool Uniform = false;
        std::vector<int> Start;
        std::vector<int> Used;
        std::vector<std::int16_t> Weights;
        std::vector<std::int32_t> Pairs;
    };

private:
    TAxis m_across;
    TAxis m_down;
    std::vector<std::uint8_t> m_rows;      // horizontally scaled source rows, a ring of m_down.Taps
    std::vector<int> m_rowInSlot;          // which source row each ring slot holds
    std::vector<std::uint8_t> m_lastRow;   // the source's last row with room to read past its end
};

// Builds the weights of one direction: source and target lengths, the part [first, first + count) of the
// target; pairwise pads every position with zero weights to one even count inside the source (Uniform),
// when the source is that long.
void BuildScaleAxis(FrameScaler::TAxis& axis, int source, int target, int first, int count, bool pairwise);

} // namespace lumivo::video
