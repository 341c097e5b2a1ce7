#pragma once

#include "video/core/VideoUtils.h"

class QSlider;

namespace lumivo::video {

// Sets up a picture-control slider from the device (largest value at the top: position p stands for
// max + min - p). A property the device lacks disables the slider; without picture controls at all the
// slider is left as it was. Setting the position fires the slider's change handler, as on the device.
void SetupProcAmpSlider(TVideoCapture& capture, QSlider* slider, int property, bool useDefault);

} // namespace lumivo::video
