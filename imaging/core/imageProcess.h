#pragma once

#include "imaging/core/PixelView.h"

#include <QImage>
#include <array>
#include <cstdint>

namespace lumivo::imaging {

using TByteTable = std::array<std::uint8_t, 256>;

// The contrast curve around middle grey for amount c (-255..255): d = |128 - i|, t = d * c / 256 truncated
// toward zero; entries 0..126 become i - t, entries 127..255 become i + t, both clamped to 0..255.
// Positive c spreads values away from 128, negative c draws them toward it, 0 is the identity.
TByteTable ContrastTable(int amount);

// target = clamp(source + channel offset + common) for blue, green and red of every source pixel.
// target must be at least as large as source; its size is not changed.
void ShiftChannels(const TPixelView& target, const TConstPixelView& source, int blue, int green, int red,
                   int common);
// The picture form; source must be 24-bit (asserted), target 24-bit and at least as large.
void ShiftChannels(QImage& target, const QImage& source, int blue, int green, int red, int common);

// Maps each channel whose flag is set through ContrastTable(amount) and copies the others. target and source
// may be the same picture; in place every row is read before it is written.
void ApplyContrast(const TPixelView& target, const TConstPixelView& source, int amount, bool doRed, bool doGreen,
                   bool doBlue);
// The picture form: source is made 24-bit; target is made 24-bit with the source's size (the same QImage
// object may be passed twice for in-place work).
void ApplyContrast(QImage& target, QImage& source, int amount, bool doRed, bool doGreen, bool doBlue);

// Offsets, then contrast, in one pass: each channel v becomes table[clamp(v + offset + brightness)], exactly
// what ShiftChannels followed by ApplyContrast with all channels gives. target at least as large as source.
void ShiftAndContrast(const TPixelView& target, const TConstPixelView& source, int blue, int green, int red,
                      int brightness, int contrast);

// The adjustment dialog's sample: a plain copy of the 180 x 140 rectangle whose top-left corner is at
// (width div 2 - 90, height div 2 - 70). Where the rectangle reaches outside a smaller picture the sample is
// black. picture must be 24-bit.
constexpr int kSampleWidth = 180;
constexpr int kSampleHeight = 140;
QImage CenterCutOut(const QImage& picture);

} // namespace lumivo::imaging
