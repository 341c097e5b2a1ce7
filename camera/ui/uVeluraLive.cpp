// The camera panel's live picture: fitting it into the black area, the border zoom, full-screen mode, and
// the device set-up recorded in config.xml. The rules themselves live in camera/core/LiveImage.
#include "camera/core/CameraController.h"
#include "camera/core/LiveImage.h"
#include "camera/ui/uLiveView.h"
#include "camera/ui/uProgress.h"
#include "camera/core/VirtualCamera.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "platform/core/AppFolder.h"
#include "platform/core/ProgramMessage.h"
#include "platform/ui/uAuxUtils.h"
#include "video/core/DeviceRules.h"
#include "video/core/GraphConfig.h"
#include "video/core/VideoCapture.h"
#include "video/core/VideoUtils.h"

#include <QAction>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace lumivo::camera {

namespace {

std::vector<video::TVideoDeviceInfo> DeviceInfos(const video::TVideoCapture& capture)
{
    std::vector<video::TVideoDeviceInfo> infos;
    for (const video::TVideoDevicePtr& device : capture.Devices())
        infos.push_back(device->Info());
    return infos;
}

// Puts the recorded TV standard on the device; the input is left as it is.
void PutRecordedStandard(video::TVideoCapture& capture, const config::TLiveImageProp& live)
{
    if (video::GetDeviceFamily(capture.VideoCaptureDeviceName()) == 2)
        video::ClickPageButton(capture, live.TVFormat != 0 ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    else
        video::SetTVStandard(capture, live.TVFormat);
}

} // namespace

QSize TfrmVeluraControl::CapturePictureSize() const
{
    if (NoVideoDevice)
        return {};
    const std::optional<video::TCaptureFormat> format = video::GetCaptureFormat(*Cap);
    return format ? QSize(format->Width, format->Height) : QSize();
}

QStringList TfrmVeluraControl::DeviceConfigPairs() const
{
    video::TGraphConfig current;
    Cap->ReadConfig(current);
    return current.ToStrings();
}

void TfrmVeluraControl::RestartPreview()
{
    Cap->ReadConfig(*GraphConfig);
    Cap->ApplyConfig(*GraphConfig);
}

// The component's frames go to the view as they are; a lost device is reported once.
void TfrmVeluraControl::ConnectVideo()
{
    Cap->SetFrameCallback([this](const video::TVideoFrame& frame) { CapView->ShowFrame(frame.Picture); });
    connect(Cap, &video::TVideoCapture::DeviceLost, this,
            [this](const QString& message) { RunGuarded([this, message] { VideoDeviceLost(message); }); });
    // A new device, format or standard may change the picture's size.
    connect(Cap, &video::TVideoCapture::DeviceChanged, this, [this] { RunGuarded([this] { pnlVideoResize(); }); });
    // Why no picture comes is written across the black area, where the picture would be; a double click
    // still reaches the area beneath.
    lblVideoFailure = new QLabel(pnlVideo);
    lblVideoFailure->setObjectName(QStringLiteral("lblVideoFailure"));
    lblVideoFailure->setAlignment(Qt::AlignCenter);
    lblVideoFailure->setWordWrap(true);
    lblVideoFailure->setMargin(12);
    lblVideoFailure->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette failurePalette = lblVideoFailure->palette();
    failurePalette.setColor(QPalette::WindowText, Qt::white);
    lblVideoFailure->setPalette(failurePalette);
    lblVideoFailure->hide();
    connect(Cap, &video::TVideoCapture::FailureChanged, this, [this] {
        const QString text = Cap->FailureText();
        lblVideoFailure->setText(text);
        lblVideoFailure->setGeometry(pnlVideo->rect());
        lblVideoFailure->setVisible(!text.isEmpty());
        if (!text.isEmpty()) {
            // No picture from before stays behind the sentence.
            CapView->Clear();
            lblVideoFailure->raise();
        }
    });
    // The virtual camera's analog output is the virtual grabber's input.
    auto* virtualCamera = CameraLib ? dynamic_cast<VirtualCamera*>(m_camera->Library()) : nullptr;
    Cap->SetCameraIsVirtual(virtualCamera != nullptr);
    // The picture is rendered on the camera's thread, where the camera's state changes; a capture has the
    // camera to itself, and its output shows no picture meanwhile.
    if (virtualCamera)
        Cap->SetPictureSource([this, virtualCamera](int width, int height) {
            try {
                return m_camera->Call([&] { return virtualCamera->VideoOutput(width, height); });
            } catch (const std::exception&) {
                return QImage();
            }
        });
}

void TfrmVeluraControl::InitLiveVideo()
{
    Cap->RefreshDevices();
    const std::vector<video::TVideoDeviceInfo> infos = DeviceInfos(*Cap);
    NoVideoDevice = infos.empty();
    if (!NoVideoDevice && !LoadLiveImageSettings(platform::AppFile(QStringLiteral("config.xml")))) {
        // The device met for the first time: the one the options name (by driver and bus when the record
        // has them, so a replugged device is found on its new port), else the first grabber, else the first
        // camera; the device then gets its own first-use set-up.
        const video::TStoredDevice stored{GraphConfig->VCapDriver, GraphConfig->VCapBusInfo, Opt().CapSource};
        int index = video::FindStoredDevice(infos, stored);
        if (index < 0)
            index = video::ChooseDefaultDevice(infos);
        if (index < 0) {
            // Several devices none of which tells what it is: none is guessed at.
            NoVideoDevice = true;
        } else {
            const video::TVideoDeviceInfo& device = infos[std::size_t(index)];
            Opt().CapSource = device.Name;
            GraphConfig->Clear();
            GraphConfig->VCapSource = device.Name;
            GraphConfig->VCapBusInfo = device.BusInfo;
            GraphConfig->VCapDriver = device.Driver;
            GraphConfig->WantPreview = true;
            GraphConfig->DVResolution = 0;
            GraphConfig->PixelFormat = 0;
            Cap->ApplyConfig(*GraphConfig);
            SetVideoStandard(Opt().VideoFormat);
            video::ApplyDeviceDefaults(*Cap);
            btnDefaultClick();
        }
    }
    if (NoVideoDevice)
        CapView->Clear();
    // The page's tab is never shown; without a device the page itself goes too.
    pcControl->setTabVisible(pcControl->indexOf(tsAdjustLiveImage), !NoVideoDevice);
    pcControl->tabBar()->hide();
    ReadPictureControls(false);
    StoreLiveImageState();
    EnableFullscreen();
    pnlVideoResize();
}

bool TfrmVeluraControl::LoadLiveImageSettings(const QString& fileName)
{
    const TRecordedLiveImage recorded = ReadLiveImageSettings(fileName);
    Opt().LiveImage = recorded.LiveImage;
    // Kept when the device is not there, so that the first-use choice can look for it by its driver and bus.
    *GraphConfig = video::TGraphConfig::FromStrings(recorded.DeviceConfig);
    const video::TGraphConfig& config = *GraphConfig;
    if (video::FindStoredDevice(DeviceInfos(*Cap), {config.VCapDriver, config.VCapBusInfo, config.VCapSource}) < 0)
        return false;
    // The recorded mode, rate and input go back on as they were chosen.
    Cap->ApplyConfig(config);
    // A V4L2 device forgets its picture controls when it is closed: the recorded values go back on it
    // before the sliders read them.
    const config::TLiveImageProp& live = recorded.LiveImage;
    const std::pair<int, int> controls[] = {{video::paBrightness, live.Brightness},
                                            {video::paContrast, live.Contrast},
                                            {video::paHue, live.Hue},
                                            {video::paSaturation, live.Saturation}};
    for (const auto& [property, value] : controls)
        if (value != -1)
            video::SetProcAmp(*Cap, property, value);
    ReadPictureControls(false);
    // A record from before inputs were kept routes by the input's type; the standard goes on either way.
    if (config.VCapInput < 0)
        ApplyVideoInput();
    else
        PutRecordedStandard(*Cap, recorded.LiveImage);
    return true;
}

void TfrmVeluraControl::StoreLiveImageState()
{
    if (NoVideoDevice)
        return;
    config::TLiveImageProp& live = Opt().LiveImage;
    Opt().CapSource = Cap->VideoCaptureDeviceName();
    Cap->ReadConfig(*GraphConfig);
    const std::optional<video::TCaptureFormat> format = video::GetCaptureFormat(*Cap);
    if (!format)
        return;
    live.Width = format->Width;
    live.Height = format->Height;
    if (video::GetDeviceFamily(Opt().CapSource) == 2) {
        live.TVFormat = video::IsPageButtonChecked(*Cap, QStringLiteral("PAL")) ? 0 : 1;
        live.Input = video::IsPageButtonChecked(*Cap, QStringLiteral("Composite Video")) ? 2 : 3;
    } else {
        live.TVFormat = video::GetTVStandard(*Cap);
        // An input that cannot be read leaves the recorded one: a failure is no type to route to.
        const int input = video::GetVideoInputType(*Cap);
        if (input != video::ptFailure)
            live.Input = input;
    }
}

void TfrmVeluraControl::ApplyVideoInput()
{
    if (NoVideoDevice)
        return;
    const config::TLiveImageProp& live = Opt().LiveImage;
    PutRecordedStandard(*Cap, live);
    if (video::GetDeviceFamily(Cap->VideoCaptureDeviceName()) == 2)
        video::ClickPageButton(*Cap, live.Input == 3 ? QStringLiteral("S-Video") : QStringLiteral("Composite Video"));
    else
        video::RouteVideoInput(*Cap, live.Input);
}

void TfrmVeluraControl::SetVideoStandard(int value)
{
    if (!NoVideoDevice && video::SetTVStandard(*Cap, value))
        Opt().VideoFormat = value;
}

int TfrmVeluraControl::GetVideoStandard(int fallback)
{
    return NoVideoDevice ? fallback : video::GetTVStandard(*Cap);
}

void TfrmVeluraControl::GraphConfigClosed() { SetVideoStandard(GetVideoStandard(Opt().VideoFormat)); }

void TfrmVeluraControl::ReadPictureControls(bool useDefaults)
{
    if (NoVideoDevice)
        return;
    if (video::OffersProcAmp(*Cap)) {
        const std::pair<QSlider*, int> sliders[] = {{tbBrightness, video::paBrightness},
                                                    {tbContrast, video::paContrast},
                                                    {tbHue, video::paHue},
                                                    {tbSaturation, video::paSaturation}};
        for (const auto& [slider, property] : sliders) {
            const video::TProcAmpSlider setup = video::ProcAmpSliderSetup(*Cap, property, useDefaults);
            if (setup.State == video::TProcAmpSlider::psDisabled) {
                slider->setEnabled(false);
            } else if (setup.State == video::TProcAmpSlider::psSet) {
                {
                    // The range alone sends nothing to the device; the position below does when it moves.
                    const QSignalBlocker quiet(slider);
                    slider->setRange(setup.Minimum, setup.Maximum);
                    slider->setPageStep(std::max(setup.PageSize, 1));
                    slider->setTickInterval(setup.TickFrequency);
                }
                slider->setEnabled(true);
                slider->setValue(setup.Position);
            }
        }
    }
    // A stored -1 shows as the slider's minimum 0.
    tbBorderZoom->setValue(Opt().LiveImage.BorderZoom);
}

void TfrmVeluraControl::VideoProcAmpChange(QSlider* slider)
{
    if (NoVideoDevice || !video::OffersProcAmp(*Cap))
        return;
    const int value = slider->maximum() + slider->minimum() - slider->value();
    config::TLiveImageProp& live = Opt().LiveImage;
    switch (TagOf(slider)) {
    case video::paBrightness:
        video::SetProcAmp(*Cap, video::paBrightness, value);
        live.Brightness = value;
        break;
    case video::paContrast:
        video::SetProcAmp(*Cap, video::paContrast, value);
        live.Contrast = value;
        break;
    case video::paHue:
        video::SetProcAmp(*Cap, video::paHue, value);
        live.Hue = value;
        break;
    case video::paSaturation:
        video::SetProcAmp(*Cap, video::paSaturation, value);
        live.Saturation = value;
        break;
    default:
        break;
    }
}

void TfrmVeluraControl::btnDefaultClick()
{
    ReadPictureControls(true);
    auto value = [](const QSlider* s) { return s->maximum() + s->minimum() - s->value(); };
    config::TLiveImageProp& live = Opt().LiveImage;
    live.Brightness = value(tbBrightness);
    live.Contrast = value(tbContrast);
    live.Saturation = value(tbSaturation);
    live.Hue = value(tbHue);
    live.BorderZoom = tbBorderZoom->value();
}

void TfrmVeluraControl::VideoDeviceLost(const QString& message)
{
    if (NoVideoDevice)
        return;
    if (acFullscreen->isChecked())
        acFullscreenExecute();
    NoVideoDevice = true;
    CapView->Clear();
    EnableFullscreen();
    // The camera's own live view ends when the camera goes: a camera that no longer answers gives the one
    // message of a lost camera instead.
    const video::VideoDevice* device = Cap->Device();
    if (Connected && device && device->Info().Driver == QLatin1String("gphoto2")) {
        try {
            RemainCount = CameraLib->GetRemainCount();
        } catch (const std::exception&) {
            Timer1->stop();
            HandleCameraLost();
            return;
        }
    }
    ShowProgramMessage(message + QStringLiteral("\nŽivý obraz není k dispozici, fotografovat lze dál."), mkWarning);
}

// Full screen follows the device's presence once it is known or lost.
void TfrmVeluraControl::EnableFullscreen()
{
    acFullscreen->setEnabled(!NoVideoDevice);
    btnFullscreen->setEnabled(!NoVideoDevice);
}

void TfrmVeluraControl::SaveLiveImageSettings(const QString& fileName)
{
    if (NoVideoDevice || config::SettingsNotSaved())
        return;
    WriteLiveImageSettings(fileName, Opt().LiveImage, DeviceConfigPairs());
}

void TfrmVeluraControl::tbBorderZoomChange()
{
    Opt().LiveImage.BorderZoom = tbBorderZoom->value();
    pnlVideoResize();
}

void TfrmVeluraControl::pnlVideoResize()
{
    if (lblVideoFailure)
        lblVideoFailure->setGeometry(pnlVideo->rect());
    const QSize picture = CapturePictureSize();
    if (picture.isEmpty() || pnlVideo->height() <= 0)
        return;
    // A stored -1 (no slider position yet) counts as no border zoom.
    const int borderZoom = std::max(Opt().LiveImage.BorderZoom, 0);
    const TVideoPlacement p = FitLiveVideo(picture.width(), picture.height(), pnlVideo->width(), pnlVideo->height(), borderZoom);
    CapView->setGeometry(p.Left, p.Top, p.Width, p.Height);
}

void TfrmVeluraControl::acFullscreenExecute()
{
    if (NoVideoDevice)
        return;
    TogglingFullscreen = true;
    acFullscreen->setChecked(!acFullscreen->isChecked());
    const bool full = acFullscreen->isChecked();
    CoolBar2->setVisible(!full);
    // The controls' sideways scroller goes and comes with them.
    if (auto* scroll = pnlMain->findChild<QScrollArea*>(QStringLiteral("ControlsScroll")))
        scroll->setVisible(!full);
    pcControl->setVisible(!full);
    pnlFullscreenCapture->setVisible(full);
    if (full) {
        NormalBounds = geometry();
        NormalState = windowState();
        NormalFlags = windowFlags();
        QScreen* own = screen();
        // Window managers refuse full screen to a tool window (what the panel is beside the main window):
        // it is a plain window meanwhile. Changing the type re-creates the window on the screen it is put on.
        if (windowType() != Qt::Window)
            setWindowFlags((NormalFlags & ~Qt::WindowType_Mask) | Qt::Window);
        // Full screen on the screen the panel is on, over the desktop's own panels.
        winId();
        if (QWindow* window = windowHandle())
            window->setScreen(own);
        showFullScreen();
        raise();
        pnlFullscreenCapture->move(pnlFullscreenCapture->x(), 0);
        pnlFullscreenCapture->raise();
        PlaceFullscreenProgress();
        acFullscreen->setToolTip(tr("Návrat do normálního zobrazení"));
        acFullscreen->setShortcut(QKeySequence(Qt::Key_Escape));
    } else {
        if (windowFlags() != NormalFlags)
            setWindowFlags(NormalFlags);
        if (NormalState.testFlag(Qt::WindowMaximized)) {
            showMaximized();
        } else {
            showNormal();
            setGeometry(NormalBounds);
        }
        acFullscreen->setToolTip(tr("Zobrazit živý obraz přes celou obrazovku"));
        acFullscreen->setShortcut(QKeySequence());
    }
    // The preview starts again on the input it had: a toggle never routes.
    RestartPreview();
    update();
    TogglingFullscreen = false;
}

} // namespace lumivo::camera
