/*
 * Tests the camera panel's live picture: the TLiveView widget that paints delivered frames, and
 * the panel's full-screen mode, device set-up, picture controls and saved set-up. Most tests build
 * a PanelRig, or a LiveRig whose capture lists virtual grabbers in place of real devices. They
 * call Connect, then drive the panel through named child widgets and actions found with Find, and
 * check widget state, device controls and the config::Options record. Tests that span two runs
 * save config.xml with CloseAndSave and start a fresh rig on it with StartWith. WaitFor pumps the
 * event loop for frames and messages that arrive asynchronously.
 */
#include "camera/ui/uLiveView.h"
#include "camera/ui/uVeluraControl.h"
#include "tests/camera/PanelRig.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>
#include <QElapsedTimer>
#include <algorithm>
#include <linux/videodev2.h>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include "camera/core/LiveImage.h"
#include "config/core/uOptions.h"
#include "video/core/GraphConfig.h"
#include "video/core/VideoCapture.h"
#include "video/core/VideoUtils.h"
#include "video/core/VirtualGrabber.h"

namespace lumivo::camera {
namespace {

// A 16 x 16 frame: a black ring four pixels wide around four quadrants red, green / blue, white.
QImage RingedQuadrants()
{
    QImage frame(16, 16, QImage::Format_BGR888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Columns and rows 0-3 and 12-15 form the ring, leaving an 8 x 8 centre split at 8
            // into four 4 x 4 quadrants; for example (5, 9) is blue and (12, 5) is ring.
            const bool ring = x < 4 || y < 4 || x >= 12 || y >= 12;
            frame.setPixelColor(x, y, ring ? Qt::black : y < 8 ? (x < 8 ? Qt::red : Qt::green) : (x < 8 ? Qt::blue : Qt::white));
        }
    return frame;
}

void DoubleClick(QWidget* widget)
{
    // The click goes to the widget's centre, in its own coordinates, with the matching global
    // position.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers the double click synchronously, so its effect can be checked on the next
    // line without a real pointer or a running event loop.
    QApplication::sendEvent(widget, &event);
}

TEST(LiveView, PaintsTheFrameScaledAndOnlyWhereItIsVisible)
{
    QWidget area;
    area.resize(100, 100);
    // The view is a child of area, so grabbing area shows only the part of the view that lies
    // inside it.
    TLiveView view(&area);
    // Twice the area's size, shifted so that the area shows the middle of the picture without its ring.
    view.setGeometry(-50, -50, 200, 200);
    const QImage frame = RingedQuadrants();
    view.ShowFrame(frame);
    // constBits compares buffer addresses, not pixels, so this holds only if ShowFrame keeps the
    // QImage's shared data.
    EXPECT_EQ(view.Frame().constBits(), frame.constBits()) << "the view keeps the delivered pixels, not a copy";

    const QImage shown = area.grab().toImage();
    // Each frame pixel spans 200 / 16 = 12.5 view pixels, and area pixel (10, 10) is view pixel
    // (60, 60), which is frame pixel (4.8, 4.8), inside red; (90, 90) is frame (11.2, 11.2),
    // inside white.
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(90, 10), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(10, 90), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(90, 90), QColor(Qt::white));
    // The grab above renders the area with its children, which is what makes the view paint.
    EXPECT_GE(view.PaintCount(), 1);

    view.Clear();
    // The centre showed the quadrants' meeting point before Clear, so black there means the
    // earlier frame is no longer drawn.
    EXPECT_EQ(area.grab().toImage().pixelColor(50, 50), QColor(Qt::black));
}

TEST(LiveView, EachNewFrameSizeAndFormatIsShownNotAnEarlierScaling)
{
    QWidget area;
    area.resize(120, 90);
    TLiveView view(&area);
    view.setGeometry(0, 0, 120, 90);
    // Builds a 40 x 30 frame filled with one colour in the given format.
    auto plain = [](QImage::Format format, const QColor& colour) {
        QImage frame(40, 30, format);
        frame.fill(colour);
        return frame;
    };
    // The same colours from each layout the view reads directly and from one it converts first.
    const struct {
        QImage::Format Format;
        QColor Colour;
    } frames[] = {{QImage::Format_BGR888, QColor(200, 40, 10)},
                  {QImage::Format_RGB888, QColor(10, 200, 40)},
                  {QImage::Format_RGB32, QColor(40, 10, 200)},
                  {QImage::Format_ARGB32, QColor(90, 160, 220)},
                  {QImage::Format_Grayscale8, QColor(77, 77, 77)}};
    for (const auto& f : frames) {
        // Labels any failure in this pass with the format's enum value.
        SCOPED_TRACE(int(f.Format));
        view.ShowFrame(plain(f.Format, f.Colour));
        const QImage shown = area.grab().toImage();
        EXPECT_EQ(shown.pixelColor(3, 3), f.Colour);
        EXPECT_EQ(shown.pixelColor(116, 86), f.Colour);
    }

    // A frame written again in the same memory is a new picture too.
    QImage frame = plain(QImage::Format_BGR888, Qt::red);
    view.ShowFrame(frame);
    EXPECT_EQ(area.grab().toImage().pixelColor(60, 45), QColor(Qt::red));
    // The same QImage is filled again and delivered a second time; the view must paint the new
    // content, not what it drew for the earlier delivery.
    frame.fill(Qt::blue);
    view.ShowFrame(frame);
    EXPECT_EQ(area.grab().toImage().pixelColor(60, 45), QColor(Qt::blue));

    // A larger view and then only a strip of it shown: both fill with the picture's left and right halves.
    QImage halves(40, 30, QImage::Format_BGR888);
    // Columns 0-19 become white and columns 20-39 stay green.
    halves.fill(Qt::green);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            halves.setPixelColor(x, y, Qt::white);
    view.ShowFrame(halves);
    // At 240 x 180 each frame pixel spans 6 view pixels, so frame column 20 starts at view x 120
    // and the 120-pixel-wide area shows only the white half: area x 115 is frame column 19.2.
    view.setGeometry(0, 0, 240, 180);
    QImage shown = area.grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 45), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(115, 45), QColor(Qt::white)) << "the view's own width counts, not the old one";
    // Moved 120 pixels left, area x 5 is view x 125, frame column 20.8, and area x 115 is frame
    // column 39.2, both green.
    view.setGeometry(-120, 0, 240, 180);
    shown = area.grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 45), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(115, 45), QColor(Qt::green));
}

TEST(VeluraLive, FullScreenInAndOutKeepsTheBoundsAndShowsItsToolBar)
{
    PanelRig rig;
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    // Roomier than the panel's controls need, so the layout's minimum changes nothing.
    const QRect bounds(QPoint(40, 30), p.minimumSizeHint() + QSize(200, 100));
    p.setGeometry(bounds);
    // The geometry read back, not the requested bounds, is what leaving full screen must give back
    // exactly.
    const QRect before = p.geometry();

    // A double click on the live view toggles the acFullscreen action.
    DoubleClick(Find<TLiveView>(p, "CapView"));
    EXPECT_TRUE(Find<QAction>(p, "acFullscreen")->isChecked());
    // Real full screen on the panel's own screen, so desktop panels go too.
    EXPECT_TRUE(p.windowState().testFlag(Qt::WindowFullScreen));
    // The window keeps its frame flags; full screen comes from the window state alone.
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_TRUE(p.windowHandle());
    EXPECT_EQ(p.windowHandle()->screen(), p.screen());
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(Find<QWidget>(p, "CoolBar2")->isVisible());
    EXPECT_FALSE(Find<QTabWidget>(p, "pcControl")->isVisible());
    EXPECT_TRUE(Find<QFrame>(p, "pnlFullscreenCapture")->isVisible());
    // The full-screen tool bar sits at the top of the window.
    EXPECT_EQ(Find<QFrame>(p, "pnlFullscreenCapture")->y(), 0);
    EXPECT_EQ(Find<QToolButton>(p, "bbCapture")->text(), "Nasnímat");
    EXPECT_EQ(Find<QToolButton>(p, "bbRefreshLCD")->text(), "Obnovit");
    EXPECT_TRUE(Find<QToolButton>(p, "bbCapture")->isVisible());
    // In full screen the tool bar offers capture, while the button that opens full screen is
    // hidden.
    EXPECT_FALSE(Find<QToolButton>(p, "bbFullscreen")->isVisible());
    EXPECT_NE(Find<QFrame>(p, "pnlFullscreenCapture")->palette().color(QPalette::Window), QColor(Qt::black))
        << "the tool bar is not black on black";
    EXPECT_EQ(Find<QAction>(p, "acFullscreen")->toolTip(), "Návrat do normálního zobrazení");
    // Escape is the action's shortcut only while full screen; after leaving, the shortcut is empty
    // again.
    EXPECT_EQ(Find<QAction>(p, "acFullscreen")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(p.Controller().Connected()) << "showing the window again does not connect again";

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key press goes straight to the panel; leaving full screen must follow from this event
    // alone.
    QApplication::sendEvent(&p, &esc);
    EXPECT_FALSE(Find<QAction>(p, "acFullscreen")->isChecked());
    EXPECT_FALSE(p.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_FALSE(p.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(p.geometry(), before);
    EXPECT_TRUE(Find<QWidget>(p, "CoolBar2")->isVisible());
    EXPECT_TRUE(Find<QTabWidget>(p, "pcControl")->isVisible());
    EXPECT_FALSE(Find<QFrame>(p, "pnlFullscreenCapture")->isVisible());
    EXPECT_EQ(Find<QAction>(p, "acFullscreen")->toolTip(), "Zobrazit živý obraz přes celou obrazovku");
    EXPECT_TRUE(Find<QAction>(p, "acFullscreen")->shortcut().isEmpty());

    // Esc outside full screen changes nothing; a double click on the black area enters as well.
    QApplication::sendEvent(&p, &esc);
    EXPECT_FALSE(Find<QAction>(p, "acFullscreen")->isChecked());
    // pnlVideo is the black area around the live view.
    DoubleClick(Find<QFrame>(p, "pnlVideo"));
    EXPECT_TRUE(Find<QAction>(p, "acFullscreen")->isChecked());
    // Triggering the checked action leaves full screen.
    Find<QAction>(p, "acFullscreen")->trigger();
    EXPECT_EQ(p.geometry(), before);

    // A maximised window comes back maximised.
    p.showMaximized();
    Find<QAction>(p, "acFullscreen")->trigger();
    EXPECT_TRUE(p.windowState().testFlag(Qt::WindowFullScreen));
    Find<QAction>(p, "acFullscreen")->trigger();
    // Only the full-screen and maximised bits are compared, so any other state bits do not matter.
    EXPECT_EQ(p.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized), Qt::WindowMaximized);

    // Beside the main window the panel is a tool window, which window managers do not let go full screen:
    // a plain window while full screen, a tool window of its owner again after.
    QWidget owner;
    // With Qt::Tool the panel becomes a tool window of owner. setParent hides a widget, hence the
    // showNormal and the geometry set again.
    p.setParent(&owner, Qt::Tool);
    p.showNormal();
    p.setGeometry(bounds);
    Find<QAction>(p, "acFullscreen")->trigger();
    EXPECT_EQ(p.windowType(), Qt::Window);
    EXPECT_TRUE(p.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(p.isVisible());
    Find<QAction>(p, "acFullscreen")->trigger();
    EXPECT_EQ(p.windowType(), Qt::Tool);
    EXPECT_EQ(p.parentWidget(), &owner);
    EXPECT_FALSE(p.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.geometry(), bounds);
    // owner is declared after rig and so is destroyed first; as the panel's parent it would delete
    // the panel the rig still holds.
    p.setParent(nullptr); // the rig owns the panel
}

TEST(VeluraLive, ALostCameraLeavesFullScreen)
{
    PanelRig rig;
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    // Roomier than the panel's controls need with or without a camera, so the layout's minimum changes nothing.
    p.setGeometry(QRect(QPoint(50, 60), p.minimumSizeHint() + QSize(200, 100)));
    const QRect before = p.geometry();
    Find<QAction>(p, "acFullscreen")->trigger();
    ASSERT_TRUE(Find<QAction>(p, "acFullscreen")->isChecked());
    rig.camera->Unplug();
    // Fire drives Timer1 directly, so the unplugged camera is noticed without waiting for the
    // timer.
    Fire(Find<QTimer>(p, "Timer1"));
    EXPECT_FALSE(p.Controller().Connected());
    // Exactly one message is shown, the lost-camera text.
    EXPECT_EQ(rig.MessageTexts(), QStringList{kLost});
    EXPECT_FALSE(Find<QAction>(p, "acFullscreen")->isChecked());
    EXPECT_EQ(p.geometry(), before);
    EXPECT_TRUE(Find<QTabWidget>(p, "pcControl")->isVisible());
}

// A panel whose device list is virtual grabbers of the given profiles, in that order; grabber and device are
// the one numbered main.
struct LiveRig : PanelRig {
    // grabbers and devices are parallel: entry i of each comes from profiles[i].
    std::vector<std::shared_ptr<video::VirtualGrabber>> grabbers;
    std::vector<video::TVideoDevicePtr> devices;
    std::shared_ptr<video::VirtualGrabber> grabber;
    video::TVideoDevicePtr device;

    // main must be a valid index into profiles, because grabbers[main] and devices[main] are read
    // unchecked.
    explicit LiveRig(const QStringList& profiles = {QStringLiteral("usbtv")}, int main = 0)
    {
        video::TVideoCapture& cap = *panel->Cap;
        for (const QString& profile : profiles) {
            std::shared_ptr<video::VirtualGrabber> made;
            // CreateVirtualGrabberDevice returns the device and fills made with its grabber, both
            // fed by the capture's picture source.
            devices.push_back(video::CreateVirtualGrabberDevice(profile, cap.PictureSource(), &made));
            grabbers.push_back(made);
        }
        grabber = grabbers[main];
        device = devices[main];
        // The lister captures this and returns a copy of devices on each call, so the panel sees
        // the virtual devices in the order given. The rig must stay alive while the lister can be
        // called.
        cap.SetDeviceLister([this] { return devices; });
    }
    explicit LiveRig(const QString& profile) : LiveRig(QStringList{profile}) {}

    // Reads a proc-amp control of the main device and dereferences the result unchecked, so the
    // property must be one the device supports.
    int Control(int property) const { return *device->Control(video::ProcAmpControlId(property)); }
    int StreamStarts() const
    {
        // Counts the VIDIOC_STREAMON requests in the main grabber's log, i.e. how often streaming
        // has been started so far; tests compare counts taken before and after a step.
        return int(std::count(grabber->Requests().begin(), grabber->Requests().end(), (unsigned long)VIDIOC_STREAMON));
    }
};

// Runs the event loop until done() or ten seconds have passed.
template <typename F> bool WaitFor(F done)
{
    QElapsedTimer clock;
    clock.start();
    // Each processEvents call runs for at most 50 ms, so the loop checks done() at least that
    // often and gives up after 10000 ms.
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // done() is asked again so that a condition met during the last pass still counts.
    return done();
}

TEST(VeluraLive, ShowingSetsUpTheDeviceAndTheLivePictureArrives)
{
    LiveRig rig;
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    EXPECT_FALSE(p.NoVideoDevice);
    EXPECT_TRUE(Find<QPushButton>(p, "btnFullscreen")->isEnabled());
    // The recorded capture source is the chosen device's name.
    EXPECT_EQ(config::Options->CapSource, rig.device->Info().Name);
    EXPECT_TRUE(p.Cap->IsPreviewing());
    const config::TLiveImageProp& live = config::Options->LiveImage;
    EXPECT_EQ(live.Width, rig.grabber->Width());
    EXPECT_EQ(live.Height, rig.grabber->Height());
    EXPECT_EQ(live.Input, video::ptComposite);
    EXPECT_EQ(live.TVFormat, video::RecommendedStandard) << "the device defaults put PAL-B on";
    // The default button ran: the sliders and the record hold the device's defaults.
    const int defaultBrightness = rig.Control(video::paBrightness);
    EXPECT_EQ(live.Brightness, defaultBrightness);
    // The brightness slider is inverted: slider value v means maximum + minimum - v. For a range
    // of 0 to 255, a value of 55 would mean 200.
    EXPECT_EQ(Find<QSlider>(p, "tbBrightness")->maximum() + Find<QSlider>(p, "tbBrightness")->minimum() - Find<QSlider>(p, "tbBrightness")->value(), defaultBrightness);
    EXPECT_EQ(live.BorderZoom, Find<QSlider>(p, "tbBorderZoom")->value());

    // The virtual camera's live picture reaches the view, fitted to the black area by the border zoom.
    ASSERT_TRUE(WaitFor([&] { return !Find<TLiveView>(p, "CapView")->Frame().isNull(); }));
    EXPECT_EQ(Find<TLiveView>(p, "CapView")->Frame().size(), QSize(rig.grabber->Width(), rig.grabber->Height()));
    Find<QSlider>(p, "tbBorderZoom")->setValue(20);
    EXPECT_EQ(live.BorderZoom, 20);
    // FitLiveVideo gives the placement of a source of the grabber's size in pnlVideo at border
    // zoom 20; the view must take exactly that rectangle.
    const TVideoPlacement fitted =
        FitLiveVideo(rig.grabber->Width(), rig.grabber->Height(), Find<QFrame>(p, "pnlVideo")->width(), Find<QFrame>(p, "pnlVideo")->height(), 20);
    EXPECT_EQ(Find<TLiveView>(p, "CapView")->geometry(), QRect(fitted.Left, fitted.Top, fitted.Width, fitted.Height));
}

TEST(VeluraLive, PictureControlsReachTheDeviceAndTheRecord)
{
    LiveRig rig;
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    QSlider* hue = Find<QSlider>(p, "tbHue");
    const int defaultHue = rig.Control(video::paHue);
    // The top of the slider is the largest value.
    hue->setValue(hue->minimum());
    EXPECT_EQ(rig.Control(video::paHue), hue->maximum());
    EXPECT_EQ(config::Options->LiveImage.Hue, hue->maximum());
    // Seven steps above the slider's minimum give seven below the maximum in the record.
    Find<QSlider>(p, "tbContrast")->setValue(Find<QSlider>(p, "tbContrast")->minimum() + 7);
    EXPECT_EQ(config::Options->LiveImage.Contrast, Find<QSlider>(p, "tbContrast")->maximum() - 7);

    Find<QSlider>(p, "tbBorderZoom")->setValue(30);
    // btnDefault puts the device defaults back into the device and the record.
    Find<QPushButton>(p, "btnDefault")->click();
    EXPECT_EQ(rig.Control(video::paHue), defaultHue);
    EXPECT_EQ(config::Options->LiveImage.Hue, defaultHue);
    EXPECT_EQ(config::Options->LiveImage.BorderZoom, 30) << "the border zoom is kept, not reset";
}

TEST(VeluraLive, ASecondRunStartsOnTheRecordedSetUp)
{
    QByteArray saved;
    int brightness = 0;
    QString device;
    {
        LiveRig first;
        TfrmVeluraControl& p = *first.panel;
        first.Connect();
        Find<QSlider>(p, "tbBrightness")->setValue(Find<QSlider>(p, "tbBrightness")->value() + 40);
        // The device value is read back rather than computed, since the inverted slider lowers it.
        brightness = first.Control(video::paBrightness);
        config::Options->LiveImage.Input = video::ptSVideo;
        config::Options->LiveImage.TVFormat = 0x1; // NTSC-M
        // The record is edited directly, then applied to the device, then stored from the device.
        // This order is why the saved size is 720 x 480, the size the device reports after
        // switching to NTSC-M.
        p.ApplyVideoInput();
        p.StoreLiveImageState();
        // The border zoom is changed after the store and is still expected in the saved file.
        Find<QSlider>(p, "tbBorderZoom")->setValue(25);
        device = config::Options->CapSource;
        p.close();
        // The panel is destroyed before SaveToXml, so whatever it writes while closing is in the
        // options first.
        first.panel.reset();
        config::Options->SaveToXml();
        saved = first.home.read("config.xml");
    }
    EXPECT_TRUE(saved.contains("<LiveImage Width='720' Height='480' TVFormat='1' CompositeInput='3' Brightness='" +
                               QByteArray::number(brightness) + "'"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("VCapSource='" + device.toUtf8() + "'")) << saved.toStdString();

    LiveRig second;
    second.home.write("config.xml", saved);
    // Reload reads the file just written into the second rig's home folder, before Connect sets
    // the device up from it.
    config::Options->Reload();
    TfrmVeluraControl& p = *second.panel;
    second.Connect();
    EXPECT_EQ(config::Options->CapSource, device);
    EXPECT_EQ(video::GetVideoInputType(*p.Cap), video::ptSVideo);
    EXPECT_EQ(video::GetTVStandard(*p.Cap), 0x1);
    EXPECT_EQ(second.Control(video::paBrightness), brightness);
    EXPECT_EQ(Find<QSlider>(p, "tbBrightness")->maximum() + Find<QSlider>(p, "tbBrightness")->minimum() - Find<QSlider>(p, "tbBrightness")->value(), brightness);
    EXPECT_EQ(Find<QSlider>(p, "tbBorderZoom")->value(), 25);
    EXPECT_EQ(config::Options->LiveImage.BorderZoom, 25);

    // The configuration reloaded from outside zeroes the record; setting the device up again restores it.
    config::Options->Reload();
    EXPECT_EQ(config::Options->LiveImage.Brightness, 0);
    // InitLiveVideo sets the device up again and writes the device's state back into the record.
    p.InitLiveVideo();
    EXPECT_EQ(config::Options->LiveImage.Brightness, brightness);
    EXPECT_EQ(config::Options->LiveImage.Input, video::ptSVideo);
}

TEST(VeluraLive, FullScreenRestartsThePreviewBothTimes)
{
    LiveRig rig;
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    const int before = rig.StreamStarts();
    // Each toggle must start streaming again, both on entering and on leaving full screen.
    Find<QAction>(p, "acFullscreen")->trigger();
    EXPECT_GT(rig.StreamStarts(), before);
    EXPECT_TRUE(p.Cap->IsPreviewing());
    const int entered = rig.StreamStarts();
    Find<QAction>(p, "acFullscreen")->trigger();
    EXPECT_GT(rig.StreamStarts(), entered);
    EXPECT_TRUE(p.Cap->IsPreviewing());
}

TEST(VeluraLive, TheStandardChosenInTheDeviceDialogIsRecorded)
{
    LiveRig rig;
    rig.Connect();
    // The standard is set on the device behind the panel's back, as the device dialog would set
    // it; GraphConfigClosed then records what the device holds.
    ASSERT_TRUE(video::SetTVStandard(*rig.panel->Cap, 0x1));
    rig.panel->GraphConfigClosed();
    EXPECT_EQ(config::Options->VideoFormat, 0x1);
}

TEST(VeluraLive, AnUnpluggedDeviceIsReportedOnceAndStillCaptureGoesOn)
{
    LiveRig rig;
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    Find<QAction>(p, "acFullscreen")->trigger();
    ASSERT_TRUE(WaitFor([&] { return !Find<TLiveView>(p, "CapView")->Frame().isNull(); }));
    // Unplugged after the first frame, while in full screen.
    rig.grabber->Unplug();
    ASSERT_TRUE(WaitFor([&] { return !rig.messages.Messages.empty(); }));
    // One more pass lets any further queued message arrive before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_TRUE(rig.messages.Messages[0].Text.contains(QStringLiteral("fotografovat lze dál")));
    EXPECT_TRUE(p.NoVideoDevice);
    EXPECT_FALSE(Find<QAction>(p, "acFullscreen")->isChecked()) << "full screen is left";
    EXPECT_FALSE(Find<QPushButton>(p, "btnFullscreen")->isEnabled());
    EXPECT_TRUE(Find<TLiveView>(p, "CapView")->Frame().isNull());

    int delivered = 0;
    // Counts each delivered picture and reports it as accepted.
    p.OnPictureCaptured = [&](const TDownloadedPicture&) { return ++delivered > 0; };
    rig.Capture();
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(p.Controller().Connected());
    EXPECT_EQ(rig.messages.Messages.size(), 1u);
    // Closing the panel must not report the lost device a second time.
    p.close();
    EXPECT_EQ(rig.messages.Messages.size(), 1u);
}

TEST(VeluraLive, WithoutAnyDeviceThePanelKeepsItsBlackArea)
{
    // The variable is set before the rig is made and cleared right after Connect, so later tests
    // see their devices again.
    qputenv("LUMIVO_VIDEO", "none");
    PanelRig rig;
    rig.Connect();
    qunsetenv("LUMIVO_VIDEO");
    TfrmVeluraControl& p = *rig.panel;
    EXPECT_TRUE(p.NoVideoDevice);
    EXPECT_FALSE(Find<QPushButton>(p, "btnFullscreen")->isEnabled());
    EXPECT_FALSE(p.Cap->IsPreviewing());
    DoubleClick(Find<QFrame>(p, "pnlVideo"));
    DoubleClick(Find<TLiveView>(p, "CapView"));
    EXPECT_FALSE(Find<QAction>(p, "acFullscreen")->isChecked());
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(Find<TLiveView>(p, "CapView")->Frame().isNull());
    EXPECT_TRUE(rig.messages.Messages.empty());
    p.close();
    // A run without a device saves no capture device in config.xml.
    EXPECT_FALSE(rig.home.read("config.xml").contains("CaptureDevice"));
}

// Ends a run as the program does and gives the config.xml it leaves.
QByteArray CloseAndSave(LiveRig& rig)
{
    // The order is close, destroy the panel, then save, so everything the panel records while
    // closing reaches the file.
    rig.panel->close();
    rig.panel.reset();
    config::Options->SaveToXml();
    return rig.home.read("config.xml");
}

// A second run over the config.xml a first one left (made after the first has saved: each rig has its own
// home folder).
void StartWith(LiveRig& rig, const QByteArray& saved)
{
    // The file is written before Reload, and Connect comes last, so the set-up reads the reloaded
    // record.
    rig.home.write("config.xml", saved);
    config::Options->Reload();
    rig.Connect();
}

TEST(VeluraLive, AGrabberIsChosenByItsDriverBesideALaptopCamera)
{
    // Listed after the camera and with a name no old name list knows.
    LiveRig rig({QStringLiteral("uvc"), QStringLiteral("stk1160,signal=1")}, 1);
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    EXPECT_FALSE(p.NoVideoDevice);
    EXPECT_EQ(p.Cap->VideoCaptureIndex(), 1);
    EXPECT_EQ(config::Options->CapSource, rig.device->Info().Name);
    EXPECT_TRUE(p.Cap->IsPreviewing());
    ASSERT_TRUE(WaitFor([&] { return !Find<TLiveView>(p, "CapView")->Frame().isNull(); }));

    // The record names the device by driver and bus, so the same grabber is found again at the next start.
    const QByteArray saved = CloseAndSave(rig);
    EXPECT_TRUE(saved.contains("VCapDriver='" + rig.device->Info().Driver.toUtf8() + "'")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("VCapBusInfo='" + rig.device->Info().BusInfo.toUtf8() + "'")) << saved.toStdString();
    LiveRig second({QStringLiteral("uvc"), QStringLiteral("stk1160,signal=1")}, 1);
    StartWith(second, saved);
    EXPECT_EQ(second.panel->Cap->VideoCaptureIndex(), 1);
}

TEST(VeluraLive, TheJackChosenByTheUserStaysThroughFullScreenAndTheNextStart)
{
    LiveRig rig(QStringLiteral("stk1160,signal=1"));
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    // The first set-up takes the composite input that has a signal.
    EXPECT_EQ(rig.device->CurrentInput(), 1);
    EXPECT_EQ(config::Options->LiveImage.Input, video::ptComposite);

    // The user picks another jack in the input chooser (where the camera will be plugged).
    ASSERT_TRUE(rig.device->SetInput(0));
    // The input was changed on the device directly, so the capture is told about the change.
    p.Cap->NotifyDeviceChanged();
    // Two toggles, into full screen and out again; each restarts the preview and must keep input
    // 0.
    for (int toggle = 0; toggle < 2; ++toggle) {
        Find<QAction>(p, "acFullscreen")->trigger();
        EXPECT_EQ(rig.device->CurrentInput(), 0) << "toggle " << toggle;
    }
    EXPECT_TRUE(p.Cap->IsPreviewing());

    const QByteArray saved = CloseAndSave(rig);
    LiveRig second(QStringLiteral("stk1160,signal=1"));
    StartWith(second, saved);
    EXPECT_EQ(second.device->CurrentInput(), 0);
    EXPECT_TRUE(second.panel->Cap->IsPreviewing());
}

TEST(VeluraLive, ACameraStartsAtItsBestSmoothModeAndKeepsTheOneChosen)
{
    LiveRig rig(QStringLiteral("uvc"));
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    const std::optional<video::TCaptureFormat> first = rig.device->Format();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Fourcc, video::Fourcc('M', 'J', 'P', 'G'));
    EXPECT_EQ(QSize(first->Width, first->Height), QSize(1920, 1080));
    // TimePerFrame counts 100 ns units: 10000000 / 30 is 333333 for 30 frames a second.
    EXPECT_EQ(first->TimePerFrame, 10000000 / 30);
    EXPECT_EQ(config::Options->LiveImage.Width, 1920);

    // A size and rate chosen in the format dialog: YUYV 640 x 480, slowed to 15 frames a second.
    p.Cap->StopPreview();
    ASSERT_TRUE(rig.device->SetFormat(video::Fourcc('Y', 'U', 'Y', 'V'), 640, 480));
    ASSERT_TRUE(rig.device->SetFrameInterval(1, 15));
    p.Cap->StartPreview();
    p.Cap->NotifyDeviceChanged();

    const QByteArray saved = CloseAndSave(rig);
    LiveRig second(QStringLiteral("uvc"));
    StartWith(second, saved);
    const std::optional<video::TCaptureFormat> again = second.device->Format();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Fourcc, video::Fourcc('Y', 'U', 'Y', 'V'));
    EXPECT_EQ(QSize(again->Width, again->Height), QSize(640, 480));
    // 15 frames a second is 10000000 / 15 = 666666 units per frame.
    EXPECT_EQ(again->TimePerFrame, 10000000 / 15);
    EXPECT_TRUE(second.panel->Cap->IsPreviewing());
}

TEST(VeluraLive, AnInputThatCannotBeReadKeepsTheRecordedOne)
{
    LiveRig rig(QStringLiteral("stk1160"));
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    ASSERT_EQ(config::Options->LiveImage.Input, video::ptComposite);
    // From now on the grabber fails VIDIOC_G_INPUT with EINVAL, so the input cannot be read from
    // the device.
    rig.grabber->FailRequest(VIDIOC_G_INPUT, EINVAL);
    p.StoreLiveImageState();
    EXPECT_EQ(config::Options->LiveImage.Input, video::ptComposite);
}

TEST(VeluraLive, WhyNoPictureComesIsWrittenInTheLiveArea)
{
    LiveRig rig(QStringLiteral("usbtv,busy"));
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    // One pass of the event loop lets the panel show the failure before it is checked.
    QCoreApplication::processEvents();
    QLabel* failure = Find<QLabel>(p, "lblVideoFailure");
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), p.Cap->FailureText());
    EXPECT_TRUE(failure->text().contains(QStringLiteral("používá jiný program"))) << failure->text().toStdString();
    EXPECT_TRUE(failure->text().contains(rig.device->Info().Name)) << failure->text().toStdString();
    EXPECT_EQ(failure->parentWidget(), Find<QFrame>(p, "pnlVideo"));
    // The label covers the whole black area.
    EXPECT_EQ(failure->geometry(), Find<QFrame>(p, "pnlVideo")->rect());
    EXPECT_TRUE(rig.messages.Messages.empty()) << "no message box";

    // The other program lets go; the next set-up brings the picture and the sentence goes.
    rig.grabber->ClearFaults();
    p.InitLiveVideo();
    ASSERT_TRUE(WaitFor([&] { return !Find<TLiveView>(p, "CapView")->Frame().isNull(); }));
    EXPECT_FALSE(failure->isVisible());
    EXPECT_TRUE(rig.messages.Messages.empty());
}

} // namespace
} // namespace lumivo::camera
