/*
 * Turns the video option text (or the LUMIVO_VIDEO environment variable) into a source choice, and
 * lists devices for that choice from V4L2 nodes, the virtual grabber and registered providers.
 * TVideoCapture holds that list and one current index into it, with -1 meaning none. It opens the
 * current device, streams its frames through Deliver, and writes its identity, mode and input into
 * the stored configuration or restores them from it. A one-second timer watches the open device
 * for loss or short frames, and every state change is reported through the failure value and
 * signals.
 */
#include "video/core/VideoCapture.h"

#include "platform/core/Error.h"
#include "video/core/DeviceRules.h"
#include "video/core/V4l2Device.h"
#include "video/core/VirtualGrabber.h"

#include <QMetaType>

namespace lumivo::video {

namespace {

// Function-local statics exist from their first use. Once SetVideoOption has run, its text wins
// over the environment, even when that text is empty.
QString& ChosenVideo()
{
    static QString text;
    return text;
}
bool& VideoOptionGiven()
{
    static bool given = false;
    return given;
}

// Provider entries keep their registration order. Registering a key that already exists replaces
// that provider in its current place.
std::vector<std::pair<QString, TVideoSourceProvider>>& Providers()
{
    static std::vector<std::pair<QString, TVideoSourceProvider>> providers;
    return providers;
}

} // namespace

// Empty text or "auto" returns a default-constructed choice. "none" selects no device, "virtual"
// selects the usbtv profile, and "virtual:pal" selects the profile "pal". Any other text is taken
// as a device path. A profile that CheckProfile rejects throws lumivo::Error.
TVideoChoice TVideoChoice::Parse(const QString& text)
{
    TVideoChoice choice;
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("auto"))
        return choice;
    if (t == QLatin1String("none")) {
        choice.Kind = vkNone;
    } else if (t == QLatin1String("virtual") || t.startsWith(QLatin1String("virtual:"))) {
        choice.Kind = vkVirtual;
        // mid(8) skips the eight characters of "virtual:", so "virtual:" with nothing after it
        // yields an empty profile, which then goes to CheckProfile.
        choice.Profile = t == QLatin1String("virtual") ? QStringLiteral("usbtv") : t.mid(8);
        if (const QString error = VirtualGrabber::CheckProfile(choice.Profile); !error.isEmpty())
            throw lumivo::Error(error);
    } else {
        choice.Kind = vkPath;
        choice.Path = t;
    }
    return choice;
}

void SetVideoOption(const QString& text)
{
    ChosenVideo() = text;
    VideoOptionGiven() = true;
}

TVideoChoice DefaultVideoChoice()
{
    // When the option or the environment names a rejected virtual profile, the choice falls back
    // to plain "virtual" instead of failing.
    const QString text = VideoOptionGiven() ? ChosenVideo() : qEnvironmentVariable("LUMIVO_VIDEO");
    try {
        return TVideoChoice::Parse(text);
    } catch (const lumivo::Error&) {
        return TVideoChoice::Parse(QStringLiteral("virtual"));
    }
}

void RegisterVideoSourceProvider(const QString& key, TVideoSourceProvider provider)
{
    for (auto& entry : Providers()) {
        if (entry.first == key) {
            entry.second = std::move(provider);
            return;
        }
    }
    Providers().emplace_back(key, std::move(provider));
}

void UnregisterVideoSourceProvider(const QString& key)
{
    auto& providers = Providers();
    std::erase_if(providers, [&](const auto& entry) { return entry.first == key; });
}

// vkNone gives nothing, and vkPath gives only that node. vkVirtual gives the grabber and then
// every system node. vkAutomatic gives only the usbtv grabber when the camera is virtual;
// otherwise it gives the system nodes followed by the devices of every provider.
std::vector<TVideoDevicePtr> ListVideoDevices(const TVideoChoice& choice, bool cameraIsVirtual,
                                              const TPictureSource& picture)
{
    std::vector<TVideoDevicePtr> devices;
    switch (choice.Kind) {
    case TVideoChoice::vkNone:
        return devices;
    case TVideoChoice::vkPath:
        return V4l2Device::Enumerate(SystemIo(), {choice.Path});
    case TVideoChoice::vkVirtual:
        if (TVideoDevicePtr device = CreateVirtualGrabberDevice(choice.Profile, picture))
            devices.push_back(device);
        break;
    case TVideoChoice::vkAutomatic:
        // The virtual camera's picture only exists on the virtual grabber; a real camera is seen through
        // real devices (and its own live view, where a provider offers it).
        if (cameraIsVirtual) {
            if (TVideoDevicePtr device = CreateVirtualGrabberDevice(QStringLiteral("usbtv"), picture))
                devices.push_back(device);
            return devices;
        }
        break;
    }
    // Reached by vkVirtual and by vkAutomatic with a real camera.
    for (TVideoDevicePtr& device : V4l2Device::Enumerate(SystemIo(), V4l2Device::SystemNodes()))
        devices.push_back(std::move(device));
    // Providers are asked only in automatic mode, and null devices they return are skipped.
    if (choice.Kind == TVideoChoice::vkAutomatic)
        for (const auto& entry : Providers())
            for (TVideoDevicePtr& device : entry.second())
                if (device)
                    devices.push_back(std::move(device));
    return devices;
}

namespace {
// How often an open device is asked whether it is still there and whether its frames arrive whole.
constexpr int kWatchMs = 1000;
} // namespace

// Registering the frame type lets frames travel through queued signal connections. The watch timer
// runs for the whole life of this object.
TVideoCapture::TVideoCapture(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<lumivo::video::TVideoFrame>();
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &TVideoCapture::CheckDevice);
    m_watch.start();
}

// With no current device, the name comes from the stored configuration, so the text still names
// the device that was wanted.
QString TVideoCapture::FailureText() const
{
    const VideoDevice* device = Device();
    const QString name = device ? device->Info().Name : m_config.VCapSource;
    return VideoFailureText(m_failure, name);
}

void TVideoCapture::SetFailure(TVideoFailure failure)
{
    // FailureChanged is emitted only when the value actually changes, so repeated reports of the
    // same failure stay silent.
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit FailureChanged();
}

// Only an open current device is checked. While it streams, only short frames are looked for;
// while it is idle, its presence is probed and a missing device is reported through OnLost.
void TVideoCapture::CheckDevice()
{
    VideoDevice* device = Device();
    if (!device || !device->IsOpen())
        return;
    if (device->IsStreaming()) {
        if (EveryFrameShort(*device))
            SetFailure(vfShortFrames);
        return;
    }
    if (!device->CheckPresent())
        OnLost(device->LastError());
}

TVideoCapture::~TVideoCapture() { ReleaseDevices(); }

void TVideoCapture::SetDeviceLister(std::function<std::vector<TVideoDevicePtr>()> lister)
{
    m_lister = std::move(lister);
}

QStringList TVideoCapture::VideoCaptureDevices() const
{
    QStringList names;
    for (const TVideoDevicePtr& device : m_devices)
        names << device->Info().Name;
    return names;
}

// Rebuilds the list and keeps the current device when an entry matches it in path, bus info and
// name. The old object replaces the new one so its stream survives; for example, current index 2
// found at position 0 becomes index 0. When nothing matches, the old device is closed and the
// index becomes -1.
void TVideoCapture::RefreshDevices()
{
    const TVideoDevicePtr current = (m_current >= 0) ? m_devices[m_current] : nullptr;
    std::vector<TVideoDevicePtr> fresh =
        m_lister ? m_lister() : ListVideoDevices(DefaultVideoChoice(), m_cameraIsVirtual, m_picture);
    int index = -1;
    if (current) {
        const TVideoDeviceInfo info = current->Info();
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            const TVideoDeviceInfo other = fresh[i]->Info();
            if (other.Path == info.Path && other.BusInfo == info.BusInfo && other.Name == info.Name) {
                fresh[i] = current; // keep the open device and its stream
                index = int(i);
                break;
            }
        }
        if (index < 0)
            current->Close();
    }
    m_devices = std::move(fresh);
    m_current = index;
}

QString TVideoCapture::VideoCaptureDeviceName() const
{
    return m_current >= 0 ? m_devices[m_current]->Info().Name : QString();
}

VideoDevice* TVideoCapture::Device() const { return m_current >= 0 ? m_devices[m_current].get() : nullptr; }

// An out-of-range index changes nothing. Otherwise the preview stops and the old device closes
// before the switch. The new device's identity is written to the configuration even if opening it
// fails, and DeviceChanged is emitted either way.
bool TVideoCapture::SetVideoCaptureIndex(int index)
{
    if (index < 0 || index >= int(m_devices.size())) {
        m_lastError = QStringLiteral("Zařízení číslo %1 neexistuje.").arg(index);
        return false;
    }
    StopPreview();
    if (VideoDevice* old = Device())
        old->Close();
    m_current = index;
    SetFailure(vfNone);
    VideoDevice* device = Device();
    m_config.VCapSource = device->Info().Name;
    m_config.VCapBusInfo = device->Info().BusInfo;
    m_config.VCapDriver = device->Info().Driver;
    const bool opened = device->Open();
    if (!opened) {
        m_lastError = device->LastError();
        // A device that fails without naming a reason is recorded as vfOther, so a failure is
        // never reported as vfNone.
        SetFailure(device->LastFailure() == vfNone ? vfOther : device->LastFailure());
    } else if (m_config.WantPreview) {
        StartPreview();
    }
    emit DeviceChanged();
    return opened;
}

// Every device is closed, but the list and the current index are kept.
void TVideoCapture::ReleaseDevices()
{
    StopPreview();
    for (const TVideoDevicePtr& device : m_devices)
        device->Close();
}

// Succeeds at once when the device is already streaming, and opens the device if it is closed. The
// sink lambdas capture this; the destructor stops streaming through ReleaseDevices before this
// object goes away.
bool TVideoCapture::StartPreview()
{
    VideoDevice* device = Device();
    if (!device)
        return false;
    if (device->IsStreaming())
        return true;
    auto failed = [&] {
        m_lastError = device->LastError();
        SetFailure(device->LastFailure() == vfNone ? vfOther : device->LastFailure());
        return false;
    };
    if (!device->IsOpen() && !device->Open())
        return failed();
    TFrameSink sink;
    sink.Frame = [this](const TVideoFrame& frame) { Deliver(frame); };
    sink.Lost = [this](const QString& message) { OnLost(message); };
    if (!device->StartStreaming(std::move(sink)))
        return failed();
    return true;
}

void TVideoCapture::StopPreview()
{
    if (VideoDevice* device = Device())
        device->StopStreaming();
}

bool TVideoCapture::IsPreviewing() const
{
    const VideoDevice* device = Device();
    return device && device->IsStreaming();
}

// Asks the device for its modes on every call.
int TVideoCapture::VideoModeCount() const
{
    VideoDevice* device = Device();
    return device ? int(device->Modes().size()) : 0;
}

TVideoMode TVideoCapture::VideoMode(int index) const
{
    VideoDevice* device = Device();
    if (!device)
        return {};
    const std::vector<TVideoMode> modes = device->Modes();
    // An index out of range gives a default TVideoMode.
    return index >= 0 && index < int(modes.size()) ? modes[index] : TVideoMode{};
}

// Starts from the stored configuration and overwrites the identity, and then mode, frame time and
// input, from the device as it is now. With no device, source and bus info are cleared, but the
// driver is left as stored.
void TVideoCapture::ReadConfig(TGraphConfig& config) const
{
    config = m_config;
    VideoDevice* device = Device();
    if (!device) {
        config.VCapSource.clear();
        config.VCapBusInfo.clear();
        return;
    }
    config.VCapSource = device->Info().Name;
    config.VCapBusInfo = device->Info().BusInfo;
    config.VCapDriver = device->Info().Driver;
    if (device->IsOpen()) {
        if (const std::optional<TCaptureFormat> format = device->Format()) {
            config.SetVideoMode(format->Fourcc, format->Width, format->Height, format->BitCount);
            config.VCapTimePerFrame = format->TimePerFrame;
        }
        config.VCapInput = device->CurrentInput();
        config.VCapInputName.clear();
        for (const TVideoInput& input : device->Inputs())
            if (input.Index == config.VCapInput)
                config.VCapInputName = input.Name;
    }
}

// The configuration is stored even when its device is missing. The pattern "ok = step && ok" runs
// every step after an earlier one fails and ANDs their results together. The last error is taken
// before the preview starts, and StartPreview sets its own error if it fails.
bool TVideoCapture::ApplyConfig(const TGraphConfig& config)
{
    std::vector<TVideoDeviceInfo> infos;
    for (const TVideoDevicePtr& device : m_devices)
        infos.push_back(device->Info());
    const int index = FindStoredDevice(infos, {config.VCapDriver, config.VCapBusInfo, config.VCapSource});
    m_config = config;
    if (index < 0) {
        StopPreview();
        m_lastError = QStringLiteral("Zařízení „%1“ není připojeno.").arg(config.VCapSource);
        return false;
    }
    StopPreview();
    if (index != m_current) {
        if (VideoDevice* old = Device())
            old->Close();
        m_current = index;
        SetFailure(vfNone);
    }
    VideoDevice* device = Device();
    // This open failure returns without changing the failure state, unlike SetVideoCaptureIndex.
    if (!device->IsOpen() && !device->Open()) {
        m_lastError = device->LastError();
        emit DeviceChanged();
        return false;
    }
    bool ok = true;
    if (config.VCapInput >= 0) {
        const int current = device->CurrentInput();
        const std::optional<int> input =
            ChooseInput(device->Inputs(), current, {config.VCapInput, config.VCapInputName}, ptFailure);
        if (input && *input != current)
            ok = device->SetInput(*input) && ok;
    }
    const std::uint32_t fourcc = config.VideoFourcc();
    if (config.VCapModeWidth > 0 && config.VCapModeHeight > 0) {
        const std::optional<TCaptureFormat> now = device->Format();
        // A zero fourcc in the configuration keeps the current one. For example, with 720x576
        // wanted and the device at YUYV 640x480, the call is SetFormat(YUYV, 720, 576).
        const std::uint32_t wanted = fourcc ? fourcc : (now ? now->Fourcc : 0);
        if (!now || now->Width != config.VCapModeWidth || now->Height != config.VCapModeHeight ||
            now->Fourcc != wanted)
            ok = device->SetFormat(wanted, config.VCapModeWidth, config.VCapModeHeight) && ok;
    }
    if (config.VCapTimePerFrame > 0) {
        const std::optional<TCaptureFormat> now = device->Format();
        // The frame time is passed as a fraction over 10000000, so 400000 becomes 400000/10000000
        // s, which is 0.04 s or 25 frames per second.
        if (!now || now->TimePerFrame != config.VCapTimePerFrame)
            ok = device->SetFrameInterval(int(config.VCapTimePerFrame), 10000000) && ok;
    }
    if (!ok)
        m_lastError = device->LastError();
    if (config.WantPreview)
        ok = StartPreview() && ok;
    emit DeviceChanged();
    return ok;
}

// Opens a closed device as a side effect, even though the method is const.
bool TVideoCapture::DialogOffered(int kind) const
{
    VideoDevice* device = Device();
    if (!device || (!device->IsOpen() && !device->Open()))
        return false;
    switch (kind) {
    case 3: // Video Capture Filter: the device's controls and its TV standard
        return !device->Controls().empty() || device->SupportedStandards() != 0;
    case 4: // Video Crossbar: the input chooser
        return device->Inputs().size() > 1;
    case 5: // TV Tuner
        return device->Tuner().has_value();
    case 9: // Video Capture Pin: format, size, rate, standard
        return !device->Modes().empty();
    default: // the other kinds have no counterpart here
        return false;
    }
}

std::vector<int> TVideoCapture::OfferedDialogs() const
{
    std::vector<int> kinds;
    // Tries kinds 0 through 13, but only 3, 4, 5 and 9 can be offered.
    for (int kind = 0; kind <= 13; ++kind)
        if (DialogOffered(kind))
            kinds.push_back(kind);
    return kinds;
}

// Each frame clears any failure, so a loss or short-frame report ends once frames arrive again.
// The picture as the device delivered it is kept in Delivered, and interlaced fields are
// deinterlaced into Picture. The callback runs before the signal is emitted.
void TVideoCapture::Deliver(const TVideoFrame& delivered)
{
    SetFailure(vfNone);
    TVideoFrame frame = delivered;
    frame.Delivered = delivered.Picture;
    if (IsInterlacedField(delivered.Field))
        frame.Picture = Deinterlace(delivered.Picture, Deinterlacing());
    if (m_frameCallback)
        m_frameCallback(frame);
    emit FrameReady(frame);
}

// Records the loss and announces it without closing the device.
void TVideoCapture::OnLost(const QString& message)
{
    m_lastError = message;
    SetFailure(vfLost);
    emit DeviceLost(message);
}

} // namespace lumivo::video
