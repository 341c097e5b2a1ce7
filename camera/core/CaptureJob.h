#pragma once

#include "camera/core/ZephDLL.h"
#include "config/core/uProfile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace lumivo::camera {

// Pictures taken without the panel (lumivo-cli capture): the panel's connection, profile and capture
// sequences, with each picture's bytes written to a file exactly as the camera delivered them.
struct TCaptureJob {
    QString Output;                 // file name; its extension is replaced by the picture's own
    int CameraType = 0;             // 0..7
    bool PicOnCard = false;         // keep the pictures on the memory card
    std::optional<int> Quality;     // entry of the quality list (qSHQ..qTIFF) chosen after the profile
    int Count = 1;                  // pictures in the series
    double IntervalSeconds = 0;     // between the starts of two pictures of a series
};

struct TSavedPicture {
    QByteArray CameraFileName;
    qint64 Size = 0;
    QString Path;
};

// The file of picture index (0-based) of count: the output without its extension, "-0001" and so on
// for a series, then ".tif" or ".jpg" by the picture's bytes.
QString CaptureFileName(const QString& output, int index, int count, bool tiff);

// Connects the camera, applies the profile, takes the pictures and writes each one whole (or not at
// all), reporting it through onSaved; warnings the panel would show go to onWarning. Disconnects at
// the end in every case. A camera that is missing raises the panel's not-found message, any failure of
// the camera "Kamera byla odpojena.", a full card the card-full warning, an output folder that does not
// exist (checked before the camera is touched) or a file that cannot be written its own message; all as
// lumivo::Error, with line breaks as plain "\n".
void RunCaptureJob(TZephDLL& lib, const config::TProfile& profile, const TCaptureJob& job,
                   const std::function<void(const TSavedPicture&)>& onSaved,
                   const std::function<void(const QString&)>& onWarning = {});

} // namespace lumivo::camera
