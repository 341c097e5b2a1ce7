#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace lumivo::imaging {

// A 24-bit picture as the kernels see it: blue, green, red bytes, rows reached only through the pitch
// (bytes from one row to the next, negative for bottom-up storage).
struct TPixelView {
    int Width = 0;
    int Height = 0;
    std::uint8_t* Bits = nullptr; // first (top) row
    std::ptrdiff_t Pitch = 0;

    std::uint8_t* Row(int y) const { return Bits + static_cast<std::ptrdiff_t>(y) * Pitch; }
};

struct TConstPixelView {
    int Width = 0;
    int Height = 0;
    const std::uint8_t* Bits = nullptr;
    std::ptrdiff_t Pitch = 0;

    TConstPixelView() = default;
    TConstPixelView(int width, int height, const std::uint8_t* bits, std::ptrdiff_t pitch)
        : Width(width), Height(height), Bits(bits), Pitch(pitch) {}
    TConstPixelView(const TPixelView& view) : Width(view.Width), Height(view.Height), Bits(view.Bits), Pitch(view.Pitch) {}

    const std::uint8_t* Row(int y) const { return Bits + static_cast<std::ptrdiff_t>(y) * Pitch; }
};

// Views of a QImage that is already Format_BGR888 (asserted by the callers that convert first).
inline TPixelView PixelView(QImage& image)
{
    return {image.width(), image.height(), image.bits(), static_cast<std::ptrdiff_t>(image.bytesPerLine())};
}

inline TConstPixelView ConstPixelView(const QImage& image)
{
    return {image.width(), image.height(), image.constBits(), static_cast<std::ptrdiff_t>(image.bytesPerLine())};
}

// Makes the image a 24-bit picture (blue, green, red), converting it in place when it is not one already.
inline void MakeBgr888(QImage& image)
{
    if (!image.isNull() && image.format() != QImage::Format_BGR888)
        image.convertTo(QImage::Format_BGR888);
}

} // namespace lumivo::imaging
