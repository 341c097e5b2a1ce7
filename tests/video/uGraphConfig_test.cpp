// The advanced device dialog and the per-kind device dialogs, as real widgets over the virtual grabbers.
#include "tests/video/FakeDevice.h"
#include "video/core/VirtualGrabber.h"
#include "video/ui/uGraphConfig.h"
#include "video/ui/uVideoDialogs.h"
#include "platform/ui/uAuxUtils.h"
#include "video/ui/uVideoUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace lumivo::video {
namespace {

// Gives each test a TVideoCapture over one virtual grabber of the named profile, with automatic
// frames switched off, and keeps the grabber so a test can read back what a dialog wrote to it.
struct TRig {
    TVideoCapture Capture;
    std::shared_ptr<VirtualGrabber> Grabber;
    explicit TRig(const QString& profile)
    {
        // The third argument receives the grabber behind the device, and the shared pointer keeps
        // it alive as long as the rig.
        TVideoDevicePtr device = CreateVirtualGrabberDevice(profile, {}, &Grabber);
        Grabber->SetAutoFrames(false);
        // The lister hands out only this device, and the index is set after RefreshDevices, so
        // index 0 names it.
        Capture.SetDeviceLister([device] { return std::vector<TVideoDevicePtr>{device}; });
        Capture.RefreshDevices();
        // This uses EXPECT because gtest's fatal assertions cannot be used in a constructor, so a
        // failed selection is recorded and construction goes on.
        EXPECT_TRUE(Capture.SetVideoCaptureIndex(0));
    }
};

// Collects the row texts in list order, so a whole list compares against one QStringList; an empty
// list gives an empty one.
QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

TEST(FrmGraphConfig, ListsTheDialogsTheDeviceOffersInKindOrder)
{
    // Each profile is paired with the dialogs it should offer, in the order filter, crossbar,
    // tuner, pin; the uvc camera has neither crossbar nor tuner.
    const std::pair<const char*, QStringList> cases[] = {
        {"uvc", {"Video Capture Filter", "Video Capture Pin"}},
        {"usbtv", {"Video Capture Filter", "Video Crossbar", "Video Capture Pin"}},
        {"em28xx", {"Video Capture Filter", "Video Crossbar", "TV Tuner", "Video Capture Pin"}},
    };
    // One form serves every profile and is only hidden between them, so the list must be rebuilt
    // on each show for the differing expectations to hold.
    TfrmGraphConfig form;
    EXPECT_EQ(form.windowTitle(), "Rozšířené nastavení");
    EXPECT_EQ(form.btnSetup->text(), "Zobrazit dialog");
    EXPECT_EQ(form.btnCancel->text(), "&Storno");
    // OK is the default button, so Enter presses it.
    EXPECT_TRUE(form.btnOk->isDefault());
    for (const auto& [profile, names] : cases) {
        TRig rig(profile);
        form.VideoCapture = &rig.Capture;
        form.show();
        EXPECT_EQ(Items(form.lbDialogs), names) << profile;
        form.hide();
    }
    // With no capture the form still shows, and its list stays empty.
    form.VideoCapture = nullptr;
    form.show();
    EXPECT_EQ(form.lbDialogs->count(), 0);
}

TEST(FrmGraphConfig, EnglishTexts)
{
    // The form takes its texts when it is built: made while English is installed, it keeps them
    // after removal, and a form built afterwards has the default texts again.
    ASSERT_TRUE(platform::InstallTranslation(QStringLiteral("en")));
    TfrmGraphConfig form;
    platform::RemoveTranslation();
    EXPECT_EQ(form.windowTitle(), "Advanced settings");
    EXPECT_EQ(form.btnOk->text(), "OK");
    EXPECT_EQ(form.btnSetup->text(), "Show dialog");
    // The carriage return, line feed and leading spaces belong to the expected text and are
    // compared character for character.
    EXPECT_EQ(form.lbBullet2->text(), "In Video Crossbar dialog select video source \r\n      (Composite In)");
    EXPECT_EQ(TfrmGraphConfig().windowTitle(), "Rozšířené nastavení");
}

TEST(FrmGraphConfig, ShowDialogNeedsASelectedItem)
{
    TRig rig("usbtv");
    TfrmGraphConfig form;
    form.VideoCapture = &rig.Capture;
    QStringList shown;
    // Stands in for showing a dialog, so nothing modal runs; it records the class of each dialog
    // in the order asked for.
    form.ShowDeviceDialog = [&](QDialog* dialog) { shown << dialog->metaObject()->className(); };
    form.show();
    form.btnSetup->click();
    EXPECT_TRUE(shown.isEmpty());
    // The usbtv rows are 0 filter, 1 crossbar and 2 pin; the button and a double click both open
    // the selected row, and the capture filter row opens the controls dialog.
    form.lbDialogs->setCurrentRow(2);
    form.btnSetup->click();
    form.lbDialogs->setCurrentRow(1);
    form.lbDialogsDblClick();
    form.lbDialogs->setCurrentRow(0);
    form.lbDialogsDblClick();
    EXPECT_EQ(shown, (QStringList{"lumivo::video::TfrmVideoCapturePin", "lumivo::video::TfrmVideoCrossbar",
                                  "lumivo::video::TfrmVideoControls"}));
}

TEST(FrmGraphConfig, OkAndCancelBothStartThePreviewAndReportTheClose)
{
    for (const bool ok : {true, false}) {
        TRig rig("usbtv");
        TfrmGraphConfig form;
        form.VideoCapture = &rig.Capture;
        int closes = 0;
        form.OnClose = [&] { ++closes; };
        form.show();
        // The preview is stopped after showing, so the test sees that either button starts it
        // again.
        rig.Capture.StopPreview();
        (ok ? form.btnOk : form.btnCancel)->click();
        EXPECT_TRUE(rig.Capture.IsPreviewing());
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(closes, 1);
    }
    // Without a capture the form still answers keys: F1 calls OnHelp, and Escape closes it and
    // reports the close once.
    TfrmGraphConfig form;
    int help = 0, closes = 0;
    form.OnHelp = [&] { ++help; };
    form.OnClose = [&] { ++closes; };
    form.show();
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(help, 1);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closes, 1);
}

TEST(DeviceDialogs, OnlyOfferedKinds)
{
    TRig uvc("uvc");
    // For the uvc camera only the capture filter and the pin give a dialog; every other kind index
    // in the loop gives null.
    for (int kind = 0; kind < 14; ++kind) {
        // The caller owns the returned dialog, and the unique_ptr deletes it at the end of each
        // pass.
        std::unique_ptr<QDialog> dialog(CreateDeviceDialog(uvc.Capture, kind));
        EXPECT_EQ(dialog != nullptr, kind == dkCaptureFilter || kind == dkCapturePin) << kind;
        if (dialog) {
            EXPECT_EQ(dialog->windowTitle(), DialogKindNames[std::size_t(kind)]);
        }
    }
}

TEST(DeviceDialogs, ControlsApplyAtOnce)
{
    TRig rig("uvc");
    TfrmVideoControls dialog(rig.Capture);
    // The row indices below follow the uvc profile's controls: 0 brightness, 4 automatic white
    // balance, 5 power line frequency.
    ASSERT_EQ(dialog.Rows.size(), 9u);
    TfrmVideoControls::TRow& brightness = dialog.Rows[0];
    ASSERT_TRUE(brightness.Slider && brightness.Spin);
    // Moving the slider writes to the device at once and carries the value over to the spin box.
    brightness.Slider->setValue(-20);
    EXPECT_EQ(rig.Grabber->ControlValue(V4L2_CID_BRIGHTNESS), -20);
    EXPECT_EQ(brightness.Spin->value(), -20);
    ASSERT_TRUE(dialog.Rows[4].Check);
    dialog.Rows[4].Check->setChecked(false);
    EXPECT_EQ(rig.Grabber->ControlValue(V4L2_CID_AUTO_WHITE_BALANCE), 0);
    QComboBox* menu = dialog.Rows[5].Menu;
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->currentText(), "50 Hz");
    // Emitted directly because setCurrentIndex does not emit activated, the signal of a user's
    // choice.
    menu->activated(2);
    EXPECT_EQ(rig.Grabber->ControlValue(V4L2_CID_POWER_LINE_FREQUENCY), 2);

    // Defaults puts the device and the widgets back: brightness 0 and the menu on 50 Hz again.
    dialog.btnDefaults->click();
    EXPECT_EQ(rig.Grabber->ControlValue(V4L2_CID_BRIGHTNESS), 0);
    EXPECT_EQ(brightness.Slider->value(), 0);
    EXPECT_EQ(menu->currentText(), "50 Hz");

    // A refused write shows why, and the widgets show what the device holds.
    rig.Grabber->FailRequest(VIDIOC_S_CTRL, EIO);
    brightness.Spin->setValue(30);
    EXPECT_FALSE(dialog.lbError->isHidden());
    EXPECT_EQ(brightness.Spin->value(), 0);
    EXPECT_EQ(brightness.Slider->value(), 0);
}

TEST(DeviceDialogs, CrossbarAndTuner)
{
    TRig rig("em28xx");
    // The spy is made before the dialog, so a count of one also shows that building the dialog
    // emits no DeviceChanged.
    QSignalSpy changed(&rig.Capture, &TVideoCapture::DeviceChanged);
    TfrmVideoCrossbar crossbar(rig.Capture);
    ASSERT_EQ(crossbar.cbInputs->count(), 3);
    EXPECT_EQ(crossbar.cbInputs->itemText(1), "S-Video (S-Video)");
    // Choosing input 2 switches the device, the combo follows, and the capture reports one device
    // change.
    crossbar.cbInputs->activated(2);
    EXPECT_EQ(rig.Grabber->CurrentInput(), 2);
    EXPECT_EQ(crossbar.cbInputs->currentIndex(), 2);
    EXPECT_EQ(changed.count(), 1);

    TfrmVideoTuner tuner(rig.Capture);
    tuner.seFrequency->setValue(200.0);
    // The device receives sixteen times the value set: 200 × 16 = 3200.
    EXPECT_EQ(rig.Grabber->FrequencyValue(), 3200u);
}

TEST(DeviceDialogs, CapturePinSetsFormatSizeAndStandardWhileThePictureRuns)
{
    TRig rig("em28xx");
    // The em28xx rig previews from the start, so each change below happens while frames run.
    ASSERT_TRUE(rig.Capture.IsPreviewing());
    TfrmVideoCapturePin pin(rig.Capture);
    EXPECT_EQ(pin.cbFormats->count(), 3);
    // The text uses the multiplication sign; findText gives -1 when it is absent, hence the check.
    const int size = pin.cbSizes->findText("352 × 288");
    ASSERT_GE(size, 0);
    pin.cbSizes->activated(size);
    EXPECT_EQ(rig.Grabber->Width(), 352);
    EXPECT_TRUE(rig.Capture.IsPreviewing());
    EXPECT_TRUE(pin.lbError->isHidden());
    // The formats carry their V4L2 pixel format code as item data, so findData picks UYVY.
    pin.cbFormats->activated(pin.cbFormats->findData(V4L2_PIX_FMT_UYVY));
    EXPECT_EQ(rig.Grabber->PixelFormat(), V4L2_PIX_FMT_UYVY);
    EXPECT_EQ(rig.Grabber->Width(), 352); // the size is kept when the format has it
    const int palB = pin.cbStandards->findText("PAL-B");
    ASSERT_GE(palB, 0);
    pin.cbStandards->activated(palB);
    EXPECT_EQ(rig.Grabber->CurrentStandard(), V4L2_STD_PAL_B);
    EXPECT_EQ(pin.cbStandards->currentText(), "PAL-B");

    TRig uvc("uvc"); // no standards; two frame rates
    TfrmVideoCapturePin webcam(uvc.Capture);
    EXPECT_TRUE(webcam.cbStandards->isHidden());
    ASSERT_EQ(webcam.cbRates->count(), 2);
    webcam.cbRates->activated(1);
    EXPECT_EQ(webcam.cbRates->currentText(), "15 sn/s");
}

// A source whose driver lists frame intervals with a zero part among good ones (or only such).
class ZeroIntervals : public test::FakeDevice {
public:
    // Keeps the given list, and FrameIntervals returns it unchanged for any mode, so every size
    // gets the same intervals.
    ZeroIntervals(std::vector<std::pair<int, int>> intervals) : FakeDevice("odd"), m_intervals(std::move(intervals)) {}
    std::vector<std::pair<int, int>> FrameIntervals(const TVideoMode&) override { return m_intervals; }

private:
    std::vector<std::pair<int, int>> m_intervals;
};

TEST(DeviceDialogs, CapturePinTakesAZeroIntervalForAnUnknownRate)
{
    // Pairs with a zero in either part are left out: in the first case only {1, 25} remains and
    // reads as 25 per second, and when none remain a single entry stands for an unknown rate.
    const std::pair<std::vector<std::pair<int, int>>, QStringList> cases[] = {
        {{{0, 30}, {1, 0}, {1, 25}}, {"25 sn/s"}},
        {{{0, 0}}, {"neznámá"}},
    };
    for (const auto& [intervals, texts] : cases) {
        TVideoCapture capture;
        auto device = std::make_shared<ZeroIntervals>(intervals);
        capture.SetDeviceLister([device] { return std::vector<TVideoDevicePtr>{device}; });
        capture.RefreshDevices();
        ASSERT_TRUE(capture.SetVideoCaptureIndex(0));
        TfrmVideoCapturePin pin(capture);
        QStringList shown;
        for (int i = 0; i < pin.cbRates->count(); ++i)
            shown << pin.cbRates->itemText(i);
        EXPECT_EQ(shown, texts);
        // With a single entry there is nothing to choose, and the combo is expected to be
        // disabled.
        EXPECT_FALSE(pin.cbRates->isEnabled());
    }
}

TEST(DeviceDialogs, ControlsDialogFollowsAutomaticModesAndOffersTheStandard)
{
    TRig uvc("uvc");
    TfrmVideoControls dialog(uvc.Capture);
    // Finds a row by control id rather than by position; a missing control throws, which fails the
    // test instead of returning a reference to nothing.
    auto row = [&](std::uint32_t id) -> TfrmVideoControls::TRow& {
        for (TfrmVideoControls::TRow& r : dialog.Rows)
            if (r.Control.Id == id)
                return r;
        throw std::runtime_error("no such control");
    };
    // Field is the row's editing widget, and its enabled state follows the matching automatic
    // mode.
    QWidget* temperature = row(V4L2_CID_WHITE_BALANCE_TEMPERATURE).Field;
    EXPECT_FALSE(temperature->isEnabled()); // automatic white balance is on
    row(V4L2_CID_AUTO_WHITE_BALANCE).Check->setChecked(false);
    EXPECT_TRUE(temperature->isEnabled());
    row(V4L2_CID_WHITE_BALANCE_TEMPERATURE).Spin->setValue(3200);
    EXPECT_EQ(uvc.Grabber->ControlValue(V4L2_CID_WHITE_BALANCE_TEMPERATURE), 3200);
    EXPECT_TRUE(dialog.lbError->isHidden());
    QComboBox* exposure = row(V4L2_CID_EXPOSURE_AUTO).Menu;
    // Choosing manual exposure enables the absolute exposure field.
    exposure->activated(exposure->findData(V4L2_EXPOSURE_MANUAL));
    EXPECT_TRUE(row(V4L2_CID_EXPOSURE_ABSOLUTE).Field->isEnabled());
    // The original values come back in order without an error: the automatic modes grey out the rest.
    dialog.btnDefaults->click();
    EXPECT_TRUE(dialog.lbError->isHidden()) << dialog.lbError->text().toStdString();
    EXPECT_FALSE(temperature->isEnabled());
    EXPECT_TRUE(dialog.cbStandards->isHidden()); // a camera has no TV standard

    // The settings dialog's hint sends the user here for PAL: the chooser is here.
    TRig stk("stk1160");
    // The stk1160 profile offers TV standards, so the chooser is visible here.
    TfrmVideoControls analog(stk.Capture);
    ASSERT_FALSE(analog.cbStandards->isHidden());
    const int palB = analog.cbStandards->findText("PAL-B");
    ASSERT_GE(palB, 0);
    analog.cbStandards->activated(palB);
    EXPECT_EQ(stk.Grabber->CurrentStandard(), V4L2_STD_PAL_B);
    EXPECT_EQ(analog.cbStandards->currentText(), "PAL-B");
}

TEST(DeviceDialogs, ProcAmpSliders)
{
    TRig stk("stk1160");
    QSlider slider(Qt::Vertical);
    int changes = 0;
    QObject::connect(&slider, &QSlider::valueChanged, [&] { ++changes; });
    // For stk1160 brightness the slider takes maximum 255, value 127 and ticks every 12.
    SetupProcAmpSlider(stk.Capture, &slider, paBrightness, true);
    EXPECT_EQ(slider.value(), 127);
    EXPECT_EQ(slider.maximum(), 255);
    EXPECT_EQ(slider.tickInterval(), 12);
    EXPECT_EQ(changes, 1); // the change handler runs, as setting the position does

    TRig em("em28xx");
    // On the em28xx rig, with false as the last argument, the hue slider ends up disabled.
    SetupProcAmpSlider(em.Capture, &slider, paHue, false);
    EXPECT_FALSE(slider.isEnabled());

    TVideoCapture none;
    // For this fake liveview device, setup leaves the slider's range, value and enabled state as
    // they were.
    auto fake = std::make_shared<test::FakeDevice>("liveview");
    none.SetDeviceLister([fake] { return std::vector<TVideoDevicePtr>{fake}; });
    none.RefreshDevices();
    none.SetVideoCaptureIndex(0);
    QSlider untouched;
    untouched.setRange(5, 9);
    untouched.setValue(7);
    SetupProcAmpSlider(none, &untouched, paBrightness, true);
    EXPECT_TRUE(untouched.isEnabled());
    EXPECT_EQ(untouched.value(), 7);
    EXPECT_EQ(untouched.maximum(), 9);
}

} // namespace
} // namespace lumivo::video
