#pragma once

#include "imaging/core/resample.h"
#include "platform/core/Messages.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace lumivo::workspace {

// One edit of a picture as the command line names it, done by the same routines as the main window's commands.
struct TEditOperation {
    enum TKind { RotateLeft, RotateRight, Flip, Mirror, Crop, Resize, Adjust };
    TKind Kind = Flip;
    QRect CropRect;                                    // Crop: picture pixels
    QSize NewSize;                                     // Resize
    const imaging::TResampleFilter* Filter = nullptr;  // Resize: "Lanczos3" unless --kernel names another
    int Blue = 0, Green = 0, Red = 0, Brightness = 0, Contrast = 0; // Adjust
};

// Takes the edit options out of args, in the order given: --rotate-left, --rotate-right, --flip, --mirror,
// --crop X,Y,W,H, --resize WxH, --adjust B,G,R,BRIGHTNESS,CONTRAST, and --kernel NAME (the kernel of every
// --resize). Other arguments are left in rest. Returns an empty text, or the Czech reason an option is wrong.
QString ParseEditOperations(const QStringList& args, std::vector<TEditOperation>& operations, QStringList& rest);

// Applies one operation to a 24-bit picture and returns the result. An adjustment whose five values are all 0
// returns the picture unchanged, as the window's OK does. Raises lumivo::Error when the crop rectangle does
// not lie inside the picture, and the routines' own errors.
QImage ApplyEditOperation(const QImage& picture, const TEditOperation& operation, const ProgressSink& progress = {});

} // namespace lumivo::workspace
