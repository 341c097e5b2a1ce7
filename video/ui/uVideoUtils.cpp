/*
 * Applies the range, page step, tick spacing and position that ProcAmpSliderSetup works out for
 * one device property to a Qt slider, or disables the slider, or leaves it alone.
 */
#include "video/ui/uVideoUtils.h"

#include <QSlider>

namespace lumivo::video {

void SetupProcAmpSlider(TVideoCapture& capture, QSlider* slider, int property, bool useDefault)
{
    const TProcAmpSlider setup = ProcAmpSliderSetup(capture, property, useDefault);
    switch (setup.State) {
    case TProcAmpSlider::psUnchanged:
        return;
    case TProcAmpSlider::psDisabled:
        slider->setEnabled(false);
        return;
    case TProcAmpSlider::psSet:
        slider->setEnabled(true);
        // The range is set before the value because QSlider clamps setValue to its current range.
        slider->setRange(setup.Minimum, setup.Maximum);
        slider->setPageStep(setup.PageSize);
        slider->setTickInterval(setup.TickFrequency);
        slider->setValue(setup.Position);
        return;
    }
}

} // namespace lumivo::video
