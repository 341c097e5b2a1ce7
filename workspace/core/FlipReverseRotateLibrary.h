#pragma once

#include "platform/core/Error.h"
#include "platform/core/Messages.h"

#include <QImage>

namespace lumivo::workspace {

// Failures of the 24-bit picture transforms.
class EBitmapError : public lumivo::Error {
public:
    using lumivo::Error::Error;
};

// A new 24-bit picture of the same size: flip reverses the order of the rows (top becomes bottom), reverse
// the order of the pixels within each row (left becomes right). Sends (kProgressStep, (r + 1) * 100 / H) per
// source row and (kProgressFinished, 0) at the end. A source other than Format_BGR888 raises
// EBitmapError "Can Flip/Reverse only 24-bit bitmap".
QImage FlipReverse(bool flip, bool reverse, const QImage& source, const ProgressSink& progress = {});

// A new 24-bit picture: the source turned counter-clockwise by angle degrees (90 left, 270 right, 0 a copy,
// 450 the same as 90). Sends one step per source row (one step only for 180) and the finished message.
// Raises EBitmapError "Can Rotate90 only 24-bit bitmap" for a source other than Format_BGR888 and
// "Rotate90:  Angle not positive multiple of 90 degrees" for an angle that is not a multiple of 90.
// A negative multiple of 90 turns clockwise (-90 is the same as 270).
QImage Rotate90(int angle, const QImage& source, const ProgressSink& progress = {});

namespace detail {
// Routes mirror and the quarter turns through the plain C++ code even where the CPU offers vectors (for tests).
void ForcePortableTransforms(bool portable);
}

} // namespace lumivo::workspace
