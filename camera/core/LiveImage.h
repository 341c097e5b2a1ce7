#pragma once

// The live picture's window-free rules: where the picture goes inside the panel's black area, and how the
// device set-up is recorded in config.xml. Which device to take is the video layer's rule (FindStoredDevice,
// ChooseDefaultDevice).
#include "config/core/uOptions.h"

#include <QString>
#include <QStringList>

namespace lumivo::camera {

// The live picture's rectangle in the panel's black area, in the area's coordinates. The picture keeps its
// aspect ratio, fills the area in one direction and is centred in the other; a border zoom of b pushes
// b*d pixels beyond the top and bottom edges and b*d*aspect beyond the left and right (d = area width / 640),
// so the black borders that analog video carries are cropped away.
struct TVideoPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TVideoPlacement&) const = default;
};
// pictureWidth and pictureHeight come from the device's capture format and must be positive, as must the
// area's height; borderZoom is the slider's position (a stored -1 is used as it is).
TVideoPlacement FitLiveVideo(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, int borderZoom);

// What config.xml holds of the live picture: the LiveImage values and the capture device's configuration
// pairs ("name=value" lines, in the order of the Config element's attributes).
struct TRecordedLiveImage {
    config::TLiveImageProp LiveImage;
    QStringList DeviceConfig;
};

// Reads CaptureDevice/Config/LiveImage and the attributes of CaptureDevice/Config; missing values take the
// defaults of kLiveImageDefaults. Never writes the file. The input is read from "CompositeInput", the name the
// program writes, and from "Input" (which other programs may write) when the first is missing.
// A file that exists but cannot be read raises lumivo::Error.
TRecordedLiveImage ReadLiveImageSettings(const QString& fileName);

// Writes LiveImage's attributes in the order Width, Height, TVFormat, CompositeInput, Brightness, Contrast,
// Saturation, Hue, BorderZoom, then every device pair as an attribute of Config, and saves the file once.
// The rest of the file stays as it was. Raises lumivo::Error when the file cannot be written.
void WriteLiveImageSettings(const QString& fileName, const config::TLiveImageProp& live, const QStringList& deviceConfig);

} // namespace lumivo::camera
