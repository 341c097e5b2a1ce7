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
    bool Overwrite = false;         // replace an existing file instead of taking the next free name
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
// the end in every case. An existing file is never replaced unless the job says so: the picture takes
// the next free name ("pic_1.jpg"). Every picture goes to the card first; one that is not to stay there is
// erased only once its file is written and on disk, so a write that fails leaves it on the card.
// A camera that is missing raises the panel's not-found message, any failure of the camera "Kamera byla
// odpojena.", a full card the card-full warning; an output that names a folder or "-", or a folder that
// does not exist (all checked before the camera is touched), or a file that cannot be written its own
// message; all as lumivo::Error, with line breaks as plain "\n".
void RunCaptureJob(TZephDLL& lib, const config::TProfile& profile, const TCaptureJob& job,
                   const std::function<void(const TSavedPicture&)>& onSaved,
                   const std::function<void(const QString&)>& onWarning = {});

} // namespace lumivo::camera
