#pragma once

#include <QImage>
#include <cstdint>

namespace lumivo::video {

// How the live picture shows a frame whose two fields were taken a field time apart (analog video): as it
// is (moving edges comb), with the top field's lines doubled (no comb, half the vertical detail), or with
// each line blended with the next (no comb, a little softness on still detail).
enum TDeinterlace : int { diOff = 0, diLineDouble = 1, diBlend = 2 };

// Whether a buffer's V4L2 field order holds two fields of different times in one frame.
bool IsInterlacedField(std::uint32_t field);

// The frame (24-bit BGR) deinterlaced by mode; a copy-free handle on the frame for diOff or a picture
// that is not 24-bit or has fewer than two rows.
QImage Deinterlace(const QImage& frame, TDeinterlace mode);

} // namespace lumivo::video
