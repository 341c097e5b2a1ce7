/*
 * Simulates a V4L2 capture device, answering open, close, ioctl, mmap, munmap and poll through a
 * TV4l2Io table so that V4l2Device code runs without hardware. A static profile table models each
 * driver's formats, sizing rule, inputs, TV standards, controls and discrete modes, and a profile
 * text selects one row plus options. Each opened descriptor is an eventfd; the descriptor that
 * requests buffers becomes the owner, and the buffer memory is a memfd that the client maps by
 * offset. While streaming, a single-shot timer (or Poll, when no event loop runs) calls PushFrame,
 * which renders the encoded picture into a queued buffer and adds it to the done order. Signal
 * then keeps the owner's eventfd readable for as long as a done buffer waits. Fault setters make
 * chosen requests fail or make frames misbehave, and ClearFaults resets them.
 */
#include "video/core/VirtualGrabber.h"

#include "video/core/V4l2Device.h"

#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <jpeglib.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace lumivo::video {

namespace {

// An input as ENUMINPUT reports it; its index in the profile's list is the V4L2 input index, and a
// tuner input never carries the picture (see PictureOnInput).
struct TInputDef {
    const char* Name;
    bool Tuner;
};

// A control as QUERYCTRL describes it; Type is a V4L2_CTRL_TYPE_ value, and Default also seeds the
// control's current value in the constructor.
struct TControlDef {
    std::uint32_t Id;
    const char* Name;
    int Type;
    int Minimum, Maximum, Step, Default;
};

// How TRY_FMT and S_FMT choose a size: 720 wide by 480 or 576 lines according to the standard, any
// even size within a range, or the nearest listed mode.
enum TSizing { szFixedByStandard, szScaler, szDiscrete };

// One size of one format; RatesOf finds a mode only by an exact match of format, width and height.
struct TModeDef {
    std::uint32_t Fourcc;
    int Width, Height;
    std::vector<int> Rates; // frames per second, fastest first
};

// An automatic control and the manual one it makes inactive unless the automatic one holds ManualWhen.
struct TAutoPair {
    std::uint32_t Auto;
    std::uint32_t Manual;
    int ManualWhen;
};

// A steady clock, so frame scheduling and the encode cache are unaffected by changes to the wall
// clock.
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Zero-fills the whole fixed-size field before copying at most size - 1 characters, so a longer
// text is cut and the field stays terminated; size must be at least 1.
void CopyText(std::uint8_t* dst, std::size_t size, const char* text)
{
    std::memset(dst, 0, size);
    std::strncpy(reinterpret_cast<char*>(dst), text, size - 1);
}

// Reports failure the way the replaced system calls do: errno set and -1 returned.
int Fail(int error)
{
    errno = error;
    return -1;
}

} // namespace

// One modelled driver; the constructor and Dispatch read every field, and nothing changes a
// profile after the table is built.
struct VirtualGrabber::TProfile {
    const char* Name;
    const char* Card;
    const char* Driver;
    const char* BusInfo;
    // The first format is the start format and the fallback for any pixel format the profile
    // lacks.
    std::vector<std::uint32_t> Formats;
    // Selects the branch negotiate takes and how ENUM_FRAMESIZES answers.
    TSizing Sizing;
    std::vector<TInputDef> Inputs;
    int SignalInput;           // the input the camera's cable is on (a profile option may name another)
    std::uint64_t TvNorms;     // 0: no TV standards
    bool StdGroupReadBack;     // G_STD answers the group the standard belongs to
    bool BusyWhileBuffers;     // S_FMT and S_STD refuse while buffers exist
    bool StdBusyWhileStreaming;
    // Enables the tuner capability, G_TUNER and the frequency requests.
    bool HasTuner;
    bool Multiplanar;          // speaks only the multi-planar capture interface
    std::vector<TControlDef> Controls;
    std::vector<TModeDef> Modes;       // szDiscrete: every size of every format with its frame rates
    std::vector<TAutoPair> AutoPairs;  // automatic controls and the manual control each one disables
};

// Profiles modelled on what the drivers' sources describe. The camera-family modes carry the rates such a
// camera offers over USB 2.0: uncompressed YUYV fills the bus at 640x480 and slows down above it, MJPEG
// keeps its full rate at every size.
namespace {
// Built once on first use as a function-local static, so the profile pointers that
// ParseProfileText hands out stay valid for the life of the program; Profiles lists the rows in
// this order.
const std::vector<VirtualGrabber::TProfile>& ProfileTable()
{
    // Each row follows TProfile's field order; for em28xx that reads: the standard is read back as
    // set (false), S_FMT and S_STD are busy while buffers exist (true), S_STD is busy while
    // streaming (true), it has a tuner (true), and it uses the single-planar interface (false).
    static const std::vector<VirtualGrabber::TProfile> table{
        {"usbtv", "usbtv", "usbtv", "usb-0000:00:14.0-1", {V4L2_PIX_FMT_YUYV}, szFixedByStandard,
         {{"Composite", false}, {"S-Video", false}}, 0, V4L2_STD_525_60 | V4L2_STD_PAL, true, false, false, false,
         false,
         {{V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 0x3ff, 1, 0x1d0},
          {V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 0x3ff, 1, 0x1c0},
          {V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 0x3ff, 1, 0x200},
          {V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, -0xdff, 0xdff, 1, 0}},
         {},
         {}},
        {"em28xx", "EM2860/SAA711X Reference Design", "em28xx", "usb-0000:00:14.0-2",
         {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_RGB24}, szScaler,
         {{"Composite", false}, {"S-Video", false}, {"Television", true}}, 0, V4L2_STD_ALL, false, true, true, true,
         false,
         {{V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, -0x80, 0x7f, 1, 0},
          {V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 0x1f, 1, 0x10},
          {V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 0x1f, 1, 0x10},
          {V4L2_CID_RED_BALANCE, "Red Balance", V4L2_CTRL_TYPE_INTEGER, -0x30, 0x30, 1, 0},
          {V4L2_CID_BLUE_BALANCE, "Blue Balance", V4L2_CTRL_TYPE_INTEGER, -0x30, 0x30, 1, 0},
          {V4L2_CID_SHARPNESS, "Sharpness", V4L2_CTRL_TYPE_INTEGER, 0, 0x0f, 1, 0}},
         {},
         {}},
        {"stk1160", "stk1160", "stk1160", "usb-0000:00:14.0-3", {V4L2_PIX_FMT_UYVY}, szFixedByStandard,
         {{"Composite0", false}, {"Composite1", false}, {"Composite2", false}, {"Composite3", false},
          {"S-Video", false}},
         0, V4L2_STD_525_60 | V4L2_STD_625_50, false, true, false, false, false,
         {{V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128},
          {V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 127, 1, 64},
          {V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 127, 1, 64},
          {V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, -128, 127, 1, 0}},
         {},
         {}},
        {"uvc", "USB Microscope Camera", "uvcvideo", "usb-0000:00:14.0-4", {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV},
         szDiscrete, {{"Camera 1", false}}, 0, 0, false, true, false, false, false,
         {{V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0},
          {V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 64, 1, 32},
          {V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 128, 1, 64},
          {V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, -40, 40, 1, 0},
          {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance Temperature, Auto", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1},
          {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1},
          {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10,
           4600},
          {V4L2_CID_EXPOSURE_AUTO, "Exposure, Auto", V4L2_CTRL_TYPE_MENU, 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY},
          {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure (Absolute)", V4L2_CTRL_TYPE_INTEGER, 3, 2047, 1, 250}},
         {{V4L2_PIX_FMT_MJPEG, 320, 240, {30, 15}},
          {V4L2_PIX_FMT_MJPEG, 640, 480, {30, 15}},
          {V4L2_PIX_FMT_MJPEG, 1280, 720, {30, 15}},
          {V4L2_PIX_FMT_MJPEG, 1920, 1080, {30, 15}},
          {V4L2_PIX_FMT_YUYV, 320, 240, {30, 15}},
          {V4L2_PIX_FMT_YUYV, 640, 480, {30, 15}},
          {V4L2_PIX_FMT_YUYV, 1280, 720, {10, 5}},
          {V4L2_PIX_FMT_YUYV, 1920, 1080, {5}}},
         {{V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 0},
          {V4L2_CID_EXPOSURE_AUTO, V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_EXPOSURE_MANUAL}}},
        {"mplane", "Multiplanar Capture Bridge", "mplane-bridge", "platform:capture-bridge", {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_YUV420},
         szDiscrete, {{"HDMI", false}}, 0, 0, false, true, false, false, true,
         {{V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128}},
         {{V4L2_PIX_FMT_YUYV, 1280, 720, {60, 30}},
          {V4L2_PIX_FMT_YUYV, 1920, 1080, {30}},
          {V4L2_PIX_FMT_YUV420, 1280, 720, {60, 30}},
          {V4L2_PIX_FMT_YUV420, 1920, 1080, {60, 30}}},
         {}},
    };
    return table;
}

// Menu entries by control; a null entry is a hole in the menu.
std::vector<const char*> MenuOf(std::uint32_t id)
{
    // The power line frequency menu has no holes: values 0, 1 and 2 are all valid.
    if (id == V4L2_CID_POWER_LINE_FREQUENCY)
        return {"Disabled", "50 Hz", "60 Hz"};
    // Indices 0 and 2 are holes, so although the exposure control's range is 0 to 3, QUERYMENU
    // fails for them and S_CTRL accepts only 1 and 3.
    if (id == V4L2_CID_EXPOSURE_AUTO)
        return {nullptr, "Manual Mode", nullptr, "Aperture Priority Mode"};
    // Any other control has no menu, so QUERYMENU fails for every index.
    return {};
}

} // namespace

// The names in table order, as the unknown-profile message lists them.
QStringList VirtualGrabber::Profiles()
{
    QStringList names;
    for (const TProfile& profile : ProfileTable())
        names << QString::fromLatin1(profile.Name);
    return names;
}

namespace {

// The profile named by a profile text and its options; null with the reason when either is unknown.
struct TParsedProfile {
    const VirtualGrabber::TProfile* Profile = nullptr;
    // -1 when the text has no signal= option, which keeps the profile's own signal input.
    int SignalInput = -1;
    bool Busy = false;
    bool Interlaced = false;
    QString Error;
};

// The text is comma-separated: the first part is the profile name, compared exactly after
// trimming, and the rest are options; for example "uvc, signal=0, busy" gives the uvc row with
// SignalInput 0 and Busy set.
TParsedProfile ParseProfileText(const QString& text, const std::vector<VirtualGrabber::TProfile>& table)
{
    TParsedProfile parsed;
    // An empty text still splits into one empty part, so front() exists; that part matches no
    // profile name.
    const QStringList parts = text.split(QLatin1Char(','));
    for (const VirtualGrabber::TProfile& p : table)
        if (parts.front().trimmed() == QLatin1String(p.Name))
            parsed.Profile = &p;
    // The error message names the unknown profile and lists the known ones.
    if (!parsed.Profile) {
        parsed.Error = QStringLiteral("Neznámý profil virtuálního zařízení: %1 (známé: %2)")
                           .arg(parts.front().trimmed(), VirtualGrabber::Profiles().join(QStringLiteral(", ")));
        return parsed;
    }
    // Options are read in order, and the first bad one stops parsing.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString option = parts[i].trimmed();
        bool ok = false;
        if (option == QLatin1String("busy")) {
            parsed.Busy = true;
        } else if (option == QLatin1String("interlaced")) {
            parsed.Interlaced = true;
        } else if (option.startsWith(QLatin1String("signal=")) &&
                   (parsed.SignalInput = option.mid(7).toInt(&ok), ok) && parsed.SignalInput >= 0 &&
                   parsed.SignalInput < int(parsed.Profile->Inputs.size())) {
        } else {
            // Profile is cleared along with the error so that Create refuses the text.
            parsed.Error = QStringLiteral("Neznámá volba virtuálního zařízení: %1 (známé: signal=N, busy, interlaced)")
                               .arg(option);
            parsed.Profile = nullptr;
            return parsed;
        }
    }
    return parsed;
}

} // namespace

// Returns the parse error, which stays unset when both the name and the options are known.
QString VirtualGrabber::CheckProfile(const QString& text) { return ParseProfileText(text, ProfileTable()).Error; }

// Returns null for an unknown name or option. The options override the profile's defaults. The
// object is held by a shared_ptr because Io relies on shared_from_this.
std::shared_ptr<VirtualGrabber> VirtualGrabber::Create(const QString& profile, TPictureSource picture)
{
    const TParsedProfile parsed = ParseProfileText(profile, ProfileTable());
    if (!parsed.Profile)
        return nullptr;
    // The stored text is the whole profile text, trimmed, options included.
    std::shared_ptr<VirtualGrabber> grabber(new VirtualGrabber(*parsed.Profile, profile.trimmed(), std::move(picture)));
    if (parsed.SignalInput >= 0)
        grabber->m_signalInput = parsed.SignalInput;
    grabber->m_heldByOther = parsed.Busy;
    grabber->m_interlacedMotion = parsed.Interlaced;
    return grabber;
}

// Sets up the start state: each control at its default, the first format, and a size and rate that
// come from the standard or from the first suitable mode.
VirtualGrabber::VirtualGrabber(const TProfile& profile, const QString& text, TPictureSource picture)
    : m_p(profile), m_profile(QString::fromLatin1(profile.Name)), m_text(text), m_picture(std::move(picture)),
      m_signalInput(profile.SignalInput),
      m_bufType(profile.Multiplanar ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE : V4L2_BUF_TYPE_VIDEO_CAPTURE)
{
    // The last value, Value, starts equal to Default.
    for (const TControlDef& c : m_p.Controls)
        m_controls.push_back({c.Id, c.Name, c.Type, c.Minimum, c.Maximum, c.Step, c.Default, c.Default});
    m_fourcc = m_p.Formats.front();
    // Both start standards lie in the 525-line group, so an analog profile starts at 720x480 and
    // 1001/30000 s per frame.
    if (m_p.TvNorms) {
        m_std = m_p.StdGroupReadBack ? V4L2_STD_525_60 : V4L2_STD_NTSC_M;
        ResetSizeForStandard();
    } else {
        // The first size of the first format that is 640 wide or more, at its fastest rate.
        const TModeDef* start = &m_p.Modes.front();
        // For uvc the MJPEG 320x240 mode is skipped and 640x480 at 30 fps is taken; for mplane it
        // is YUYV 1280x720 at 60. With no match, the first mode is used, so a profile without
        // standards needs at least one mode.
        for (const TModeDef& mode : m_p.Modes)
            if (mode.Fourcc == m_fourcc && mode.Width >= 640) {
                start = &mode;
                break;
            }
        m_width = start->Width;
        m_height = start->Height;
        m_intervalNum = 1;
        m_intervalDen = start->Rates.front();
    }
    if (m_p.HasTuner)
        m_frequency = 2868; // 179.25 MHz in 62.5 kHz units
    // Single-shot, because each firing calls ScheduleNext, which sets the next delay from an
    // absolute due time instead of letting a fixed period drift.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The checks skip a firing that comes after streaming stopped or after automatic frames were
    // switched off.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_streaming && m_autoFrames) {
            PushFrame();
            ScheduleNext();
        }
    });
}

// Closes any eventfds still open and drops this object's own view of the buffer memory; client
// mappings of the memfd are separate and last until the client unmaps them.
VirtualGrabber::~VirtualGrabber()
{
    m_timer.stop();
    for (const auto& [fd, unused] : m_open)
        ::close(fd);
    if (m_memory)
        ::munmap(m_memory, m_memorySize);
    if (m_memfd >= 0)
        ::close(m_memfd);
}

// Every function holds a shared_ptr to this object, so the grabber lives as long as any copy of
// the table does; the mmap address hint is ignored.
std::shared_ptr<const TV4l2Io> VirtualGrabber::Io()
{
    auto io = std::make_shared<TV4l2Io>();
    std::shared_ptr<VirtualGrabber> self = shared_from_this();
    io->open = [self](const char* path, int flags) { return self->Open(path, flags); };
    io->close = [self](int fd) { return self->Close(fd); };
    io->ioctl = [self](int fd, unsigned long request, void* arg) { return self->Ioctl(fd, request, arg); };
    io->mmap = [self](void*, std::size_t length, int prot, int flags, int fd, off_t offset) {
        return self->Mmap(length, prot, flags, fd, offset);
    };
    io->munmap = [self](void* addr, std::size_t length) { return self->Munmap(addr, length); };
    io->poll = [self](pollfd* fds, nfds_t count, int timeoutMs) { return self->Poll(fds, count, timeoutMs); };
    return io;
}

// When automatic frames are off, frames come only from direct PushFrame calls. Switching them on
// again while streaming keeps the old due time, so ScheduleNext counts the time frames missed
// during the pause as lost frames.
void VirtualGrabber::SetAutoFrames(bool on)
{
    m_autoFrames = on;
    if (!on)
        m_timer.stop();
    else if (m_streaming)
        ScheduleNext();
}

// Afterwards Open and Mmap fail with ENODEV, Ioctl fails with ENODEV, and Poll reports an error
// and hang-up on each known descriptor.
void VirtualGrabber::Unplug()
{
    m_unplugged = true;
    m_timer.stop();
    // Wake whoever waits on the descriptor: the next call finds the device gone.
    if (m_owner >= 0) {
        const std::uint64_t one = 1;
        // Writing to the eventfd makes it readable, so a blocked poll returns.
        [[maybe_unused]] const ssize_t n = ::write(m_owner, &one, sizeof one);
        m_signalled = true;
    }
}

// The request fails with the error after succeedFirst calls pass through; entries for the same
// request are checked in the order they were added.
void VirtualGrabber::FailRequest(unsigned long request, int error, int succeedFirst)
{
    m_fails.push_back({request, error, succeedFirst});
}
void VirtualGrabber::SetAbsurdSize(bool on) { m_absurdSize = on; }
void VirtualGrabber::SetOversizedBytesUsed(bool on) { m_oversized = on; }
// Every n-th rendered frame carries V4L2_BUF_FLAG_ERROR; 0 turns this off.
void VirtualGrabber::SetErrorEvery(int n) { m_errorEvery = n; }
// Each frame's sequence number advances by 1 + n, leaving a gap of n.
void VirtualGrabber::SetSkipSequence(int n) { m_skipSequence = n; }
// S_STD fails with EINVAL while this input is selected; -1 selects no input.
void VirtualGrabber::SetRefuseStandardOnInput(int input) { m_refuseStdInput = input; }
void VirtualGrabber::SetHeldByOtherProgram(bool on) { m_heldByOther = on; }
// A 525-line signal while a standard outside the 525-line group is set cuts bytesused to 480 lines
// (see Render).
void VirtualGrabber::SetSignalStandard(std::uint64_t standard) { m_signalStd = standard; }
// Clearing the encoded frame makes the next frame re-check whether the selected input carries the
// picture.
void VirtualGrabber::SetSignalInput(int input)
{
    m_signalInput = input;
    m_encoded.clear();
}

// Null for profiles without modes and for sizes not listed, such as a scaler size, so callers then
// leave the frame interval unchanged.
const std::vector<int>* VirtualGrabber::RatesOf(std::uint32_t fourcc, int width, int height) const
{
    for (const TModeDef& mode : m_p.Modes)
        if (mode.Fourcc == fourcc && mode.Width == width && mode.Height == height)
            return &mode.Rates;
    return nullptr;
}

// A manual control is inactive while its automatic partner holds any value other than ManualWhen.
// For uvc, exposure (absolute) is inactive unless "Exposure, Auto" is manual, and its default,
// aperture priority, keeps it inactive; white balance temperature is inactive while auto white
// balance is 1, which is its default.
bool VirtualGrabber::ControlInactive(std::uint32_t id) const
{
    for (const TAutoPair& pair : m_p.AutoPairs)
        if (pair.Manual == id)
            return ControlValue(pair.Auto) != pair.ManualWhen;
    return false;
}

// Resets what the fault setters raise, but leaves the signal standard, the signal input,
// interlaced motion and unplugging as they are.
void VirtualGrabber::ClearFaults()
{
    m_fails.clear();
    m_absurdSize = m_oversized = false;
    m_errorEvery = m_skipSequence = 0;
    m_refuseStdInput = -1;
    m_heldByOther = false;
}

// A linear search over the current controls; -1 when the profile lacks the id.
int VirtualGrabber::ControlIndex(std::uint32_t id) const
{
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].Id == id)
            return int(i);
    return -1;
}

// A missing control reads as 0; for ControlInactive this means a pair whose ManualWhen is 0 counts
// as manual.
int VirtualGrabber::ControlValue(std::uint32_t id) const
{
    const int i = ControlIndex(id);
    return i < 0 ? 0 : m_controls[i].Value;
}

// Any 525-line bit selects 720x480 at 1001/30000 s (about 29.97 fps); anything else selects
// 720x576 at 1/25 s. It runs at construction and after every accepted S_STD, replacing any size
// set by S_FMT.
void VirtualGrabber::ResetSizeForStandard()
{
    m_width = 720;
    m_height = (m_std & V4L2_STD_525_60) ? 480 : 576;
    if (m_std & V4L2_STD_525_60) {
        m_intervalNum = 1001;
        m_intervalDen = 30000;
    } else {
        m_intervalNum = 1;
        m_intervalDen = 25;
    }
}

// Only the grabber's own path opens; each open gets a fresh non-blocking eventfd, which serves as
// the descriptor so that a real poll works on it. The open flags are ignored.
int VirtualGrabber::Open(const char* path, int)
{
    if (m_unplugged || !path || Path() != QString::fromLocal8Bit(path))
        return Fail(m_unplugged ? ENODEV : ENOENT);
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return -1;
    m_open[fd] = 0;
    return fd;
}

// Closing the owning descriptor ends streaming and frees the buffers; closing any other descriptor
// only forgets it.
int VirtualGrabber::Close(int fd)
{
    if (!m_open.count(fd))
        return Fail(EBADF);
    if (fd == m_owner) {
        m_streaming = false;
        m_timer.stop();
        FreeBuffers();
        m_owner = -1;
    }
    m_open.erase(fd);
    ::close(fd);
    return 0;
}

// Only the owner may map, and only within the memfd; mapping the memfd itself lets the client see
// the same pages that Render writes through m_memory.
void* VirtualGrabber::Mmap(std::size_t length, int prot, int flags, int fd, off_t offset)
{
    if (m_unplugged) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    if (fd != m_owner || m_memfd < 0 || offset < 0 || std::size_t(offset) + length > m_memorySize) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    void* addr = ::mmap(nullptr, length, prot, flags, m_memfd, offset);
    if (addr != MAP_FAILED)
        ++m_mapped;
    return addr;
}

// m_mapped drops with each successful unmapping.
int VirtualGrabber::Munmap(void* addr, std::size_t length)
{
    const int result = ::munmap(addr, length);
    if (result == 0)
        --m_mapped;
    return result;
}

// While unplugged, every known descriptor reports error and hang-up, and the return value counts
// all entries without waiting.
int VirtualGrabber::Poll(pollfd* fds, nfds_t count, int timeoutMs)
{
    if (m_unplugged) {
        for (nfds_t i = 0; i < count; ++i)
            fds[i].revents = m_open.count(fds[i].fd) ? (POLLERR | POLLHUP) : 0;
        return int(count);
    }
    // Without an event loop (a command-line grab) nothing else makes frames: make the one awaited now.
    if (m_streaming && m_autoFrames && m_doneOrder.empty())
        PushFrame();
    // The eventfds' readiness comes from Signal.
    return ::poll(fds, count, timeoutMs);
}

// Keeps the owner's eventfd readable exactly while m_doneOrder holds a buffer. m_signalled tracks
// the counter, so two done frames cause one write, and the dequeue that empties the list causes
// one read, which drains the counter.
void VirtualGrabber::Signal()
{
    if (m_owner < 0)
        return;
    const bool ready = !m_doneOrder.empty();
    if (ready && !m_signalled) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_owner, &one, sizeof one);
        m_signalled = true;
    } else if (!ready && m_signalled) {
        std::uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_owner, &value, sizeof value);
        m_signalled = false;
    }
}

// The owner stays recorded here; Close and REQBUFS reset m_owner themselves. The final Signal
// drains the eventfd because the done list is now empty.
void VirtualGrabber::FreeBuffers()
{
    m_buffers.clear();
    m_doneOrder.clear();
    // Mappings the client still holds stay valid until it unmaps them; ours goes now.
    if (m_memory)
        ::munmap(m_memory, m_memorySize);
    if (m_memfd >= 0)
        ::close(m_memfd);
    m_memory = nullptr;
    m_memfd = -1;
    m_memorySize = 0;
    Signal();
}

// The period is num * 1e9 / den nanoseconds: 1001/30000 gives 33366666 ns and 1/25 gives 40 ms.
// The first call after STREAMON schedules one period from now, and later calls step the absolute
// due time.
void VirtualGrabber::ScheduleNext()
{
    const std::int64_t period = std::int64_t(m_intervalNum) * 1000000000ll / std::max(m_intervalDen, 1);
    const std::int64_t now = NowNs();
    if (m_nextDueNs == 0) {
        m_nextDueNs = now + period;
    } else {
        m_nextDueNs += period;
        // Frame times that passed while the UI thread was busy: the device lost those frames.
        if (m_nextDueNs + period < now) {
            // For example, with a 40 ms period and a new due time 130 ms in the past, 3 frames are
            // counted as lost, the due time moves 120 ms forward, and the timer fires at once for
            // a frame 10 ms late.
            const std::int64_t missed = (now - m_nextDueNs) / period;
            m_sequence += std::uint32_t(missed);
            m_lostFrames += std::uint64_t(missed);
            m_nextDueNs += missed * period;
        }
    }
    // The delay is truncated to whole milliseconds, and a due time already passed gives 0.
    m_timer.start(int(std::max<std::int64_t>(0, (m_nextDueNs - now) / 1000000)));
}

bool VirtualGrabber::PictureOnInput() const
{
    // The camera's cable is on one jack (or is the camera's own sensor); nothing on the others.
    return m_input == m_signalInput && !m_p.Inputs[std::size_t(m_input)].Tuner;
}

// Fills m_encoded with one frame in the current format: the source picture, or a no-signal card,
// with interlacing and the picture controls applied.
void VirtualGrabber::EncodeFrame()
{
    // The source picture is asked for at most 25 times a second; frames in between repeat it.
    const std::int64_t now = NowNs();
    // Reuses the last frame when the controls are unchanged, the frame is under 40 ms old and one
    // exists.
    if (m_encodedVersion == m_controlsVersion && m_encodedAtNs >= 0 && now - m_encodedAtNs < 40000000 &&
        !m_encoded.empty())
        return;
    m_encodedAtNs = now;
    QImage picture;
    // The source is only asked for when one exists and the selected input carries the picture;
    // otherwise the frame shows no signal.
    if (m_picture && PictureOnInput())
        picture = m_picture(m_width, m_height);
    // The same picture again (a still source) needs no new encoding.
    if (!picture.isNull() && picture.cacheKey() == m_sourceKey && !m_encoded.empty() &&
        m_encodedVersion == m_controlsVersion)
        return;
    m_sourceKey = picture.isNull() ? 0 : picture.cacheKey();
    m_encodedVersion = m_controlsVersion;
    // A source picture of the wrong size also shows as no signal.
    if (picture.isNull() || picture.size() != QSize(m_width, m_height)) {
        // No signal: black with a dim band across the middle, as grabbers show a lost input.
        picture = QImage(m_width, m_height, QImage::Format_BGR888);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        // For 720x576 the band starts at x 180 and y 259 and measures 360 by 57 pixels.
        painter.fillRect(QRect(m_width / 4, m_height * 9 / 20, m_width / 2, m_height / 10), QColor(24, 24, 40));
    } else if (picture.format() != QImage::Format_BGR888) {
        picture = picture.convertToFormat(QImage::Format_BGR888);
    }
    // Odd rows move 8 pixels right and their first 8 pixels turn black; the width test keeps the
    // move length positive.
    if (m_interlacedMotion && m_width > 8) {
        // The bottom field is seen a field later, after the specimen moved 8 pixels to the right.
        picture.detach();
        for (int row = 1; row < m_height; row += 2) {
            std::uint8_t* line = picture.scanLine(row);
            std::memmove(line + 8 * 3, line, std::size_t(m_width - 8) * 3);
            std::memset(line, 0, 8 * 3);
        }
    }

    // The picture controls act as a decoder's would: on luma, chroma gain and chroma phase.
    auto norm = [&](std::uint32_t id) {
        // norm is the control's offset from its default as a fraction of its whole range, or 0 for
        // a missing control or an empty range; em28xx contrast at 0x1f gives (31 - 16) / 31, about
        // 0.48, so a gain of about 1.97.
        const int i = ControlIndex(id);
        if (i < 0)
            return 0.0;
        const TControl& c = m_controls[std::size_t(i)];
        return c.Maximum > c.Minimum ? double(c.Value - c.Default) / double(c.Maximum - c.Minimum) : 0.0;
    };
    // Brightness becomes an offset in 8-bit levels, contrast and saturation become gains of 1 +
    // 2·norm floored at 0, and hue becomes an angle; usbtv hue at its maximum is half the range
    // from its default, so π/2.
    const double brightness = norm(V4L2_CID_BRIGHTNESS) * 255.0;
    const double contrast = std::max(0.0, 1.0 + 2.0 * norm(V4L2_CID_CONTRAST));
    const double saturation = std::max(0.0, 1.0 + 2.0 * norm(V4L2_CID_SATURATION));
    const double hue = norm(V4L2_CID_HUE) * M_PI;
    // All controls at their defaults skip the per-pixel adjustment.
    const bool identity = brightness == 0.0 && contrast == 1.0 && saturation == 1.0 && hue == 0.0;
    // 8.8 fixed point: cb and cc scale brightness and contrast by 256, and hc and hs hold the hue
    // rotation already scaled by saturation.
    const int cb = int(std::lround(brightness * 256)), cc = int(std::lround(contrast * 256));
    const int hc = int(std::lround(std::cos(hue) * saturation * 256)), hs = int(std::lround(std::sin(hue) * saturation * 256));
    auto clip = [](int v) { return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };

    const bool jpeg = m_fourcc == V4L2_PIX_FMT_MJPEG;
    const bool planar = m_fourcc == V4L2_PIX_FMT_YUV420;
    // MJPEG and YU12 are both built from YUYV first, then repacked or compressed.
    const std::uint32_t packed = jpeg || planar ? V4L2_PIX_FMT_YUYV : m_fourcc;
    std::vector<std::uint8_t> yuv;
    if (packed == V4L2_PIX_FMT_YUYV || packed == V4L2_PIX_FMT_UYVY) {
        yuv.resize(std::size_t(m_width) * m_height * 2);
        const bool uyvy = packed == V4L2_PIX_FMT_UYVY;
        for (int row = 0; row < m_height; ++row) {
            const std::uint8_t* s = picture.constScanLine(row);
            std::uint8_t* d = yuv.data() + std::size_t(row) * m_width * 2;
            // BT.601 studio-range integer formulas, with two pixels sharing averaged U and V;
            // white (255, 255, 255) gives Y 235 and U = V = 0 before the 128 offset. With an odd
            // width, the last pixel's two bytes stay zero from the resize.
            for (int x = 0; x + 1 < m_width; x += 2, s += 6, d += 4) {
                int y[2], u = 0, v = 0;
                for (int k = 0; k < 2; ++k) {
                    const int B = s[3 * k], G = s[3 * k + 1], R = s[3 * k + 2];
                    y[k] = 16 + ((66 * R + 129 * G + 25 * B + 128) >> 8);
                    u += (-38 * R - 74 * G + 112 * B + 128) >> 8;
                    v += (112 * R - 94 * G - 18 * B + 128) >> 8;
                }
                u /= 2;
                v /= 2;
                if (!identity) {
                    for (int& yk : y)
                        yk = 16 + (((yk - 16) * cc + cb) >> 8);
                    // Chroma is rotated by the hue angle and scaled by saturation in one step.
                    const int u2 = (u * hc - v * hs) >> 8, v2 = (u * hs + v * hc) >> 8;
                    u = u2;
                    v = v2;
                }
                // Luma is only clipped to 0–255, not to the 16–235 studio range; chroma is
                // recentred on 128.
                const std::uint8_t Y0 = clip(y[0]), Y1 = clip(y[1]), U = clip(128 + u), V = clip(128 + v);
                if (uyvy) {
                    d[0] = U, d[1] = Y0, d[2] = V, d[3] = Y1;
                } else {
                    d[0] = Y0, d[1] = U, d[2] = Y1, d[3] = V;
                }
            }
        }
    } else { // RGB24 (the em28xx offers it)
        // Swaps BGR888 into RGB24 byte order; the adjustment applies contrast and brightness to
        // each channel around 16, and saturation and hue have no effect here.
        yuv.resize(std::size_t(m_width) * m_height * 3);
        for (int row = 0; row < m_height; ++row) {
            const std::uint8_t* s = picture.constScanLine(row);
            std::uint8_t* d = yuv.data() + std::size_t(row) * m_width * 3;
            for (int x = 0; x < m_width; ++x, s += 3, d += 3) {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
                if (!identity)
                    for (int k = 0; k < 3; ++k)
                        d[k] = clip((((d[k] - 16) * cc + cb) >> 8) + 16);
            }
        }
    }
    if (planar) {
        // YU12: the luma plane, then the chroma of every second row at half width, U before V.
        const std::size_t w = std::size_t(m_width), h = std::size_t(m_height), cw = w / 2, ch = h / 2;
        m_encoded.assign(w * h + 2 * cw * ch, 0);
        for (std::size_t row = 0; row < h; ++row)
            for (std::size_t x = 0; x < w; ++x)
                m_encoded[row * w + x] = yuv[row * w * 2 + x * 2];
        for (std::size_t row = 0; row < ch; ++row)
            for (std::size_t x = 0; x < cw; ++x) {
                // Chroma comes from the even source rows (2·row); U and V sit at bytes 1 and 3 of
                // each 4-byte pixel pair.
                m_encoded[w * h + row * cw + x] = yuv[2 * row * w * 2 + x * 4 + 1];
                m_encoded[w * h + cw * ch + row * cw + x] = yuv[2 * row * w * 2 + x * 4 + 3];
            }
        return;
    }
    if (!jpeg) {
        m_encoded = std::move(yuv);
        return;
    }
    // MJPEG: the webcam compresses the same picture (with the controls applied through the YUV step).
    QImage adjusted(m_width, m_height, QImage::Format_BGR888);
    // Converting back to BGR carries the control changes made in the YUV step into the compressed
    // picture.
    FrameConverter back;
    back.SetFormat(V4L2_PIX_FMT_YUYV, m_width, m_height);
    back.Convert(yuv.data(), yuv.size(), adjusted);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(m_width);
    info.image_height = JDIMENSION(m_height);
    info.input_components = 3;
    // JCS_EXT_BGR matches the byte order of BGR888 rows, so rows go to the compressor without
    // repacking.
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(adjusted.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    m_encoded.assign(out, out + outSize);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated this buffer with malloc, so it is released with free once it has
    // been copied.
    std::free(out);
}

// Returns whether a buffer received a frame; the lowest-index queued buffer takes it.
bool VirtualGrabber::PushFrame()
{
    if (!m_streaming || m_unplugged || !m_memory)
        return false;
    int index = -1;
    for (std::size_t i = 0; i < m_buffers.size(); ++i)
        if (m_buffers[i].Queued) {
            index = int(i);
            break;
        }
    if (index < 0) {
        // The client holds every buffer: the frame is lost, and the sequence shows the gap.
        ++m_sequence;
        ++m_lostFrames;
        return false;
    }
    TBuffer& buffer = m_buffers[std::size_t(index)];
    // The frame goes into the shared memory at the buffer's offset, where the client's mapping
    // sees it.
    Render(m_memory + buffer.Offset, buffer);
    buffer.Queued = false;
    buffer.Done = true;
    // Queued buffers are filled in order: move this one behind the others still waiting.
    TBuffer done = buffer;
    m_buffers[std::size_t(index)] = done;
    // m_doneOrder is the order in which DQBUF hands buffers back.
    m_doneOrder.push_back(index);
    Signal();
    return true;
}

// Copies at most the buffer's length. An MJPEG frame is usually shorter than the buffer, so
// bytesused gives its real size, unless the oversized fault reports length + 4096 instead.
void VirtualGrabber::Render(std::uint8_t* dst, TBuffer& buffer)
{
    EncodeFrame();
    const std::size_t n = std::min(m_encoded.size(), buffer.Length);
    std::memcpy(dst, m_encoded.data(), n);
    ++m_frames;
    buffer.BytesUsed = m_oversized ? std::uint32_t(buffer.Length + 4096) : std::uint32_t(n);
    // With a 525-line signal on a setting outside the 525-line group, only 480 lines arrive: at
    // 720 wide, bytesused drops from 829440 to 691200.
    if (m_signalStd != 0 && m_p.TvNorms != 0 && (m_signalStd & V4L2_STD_525_60) && !(m_std & V4L2_STD_525_60))
        buffer.BytesUsed = std::min<std::uint32_t>(buffer.BytesUsed, std::uint32_t(m_width * 2 * 480));
    // m_frames counts every rendered frame since construction; STREAMON does not reset it.
    buffer.Flags = (m_errorEvery > 0 && m_frames % std::uint64_t(m_errorEvery) == 0) ? V4L2_BUF_FLAG_ERROR : 0;
    buffer.Sequence = m_sequence;
    // With skip 2, the sequence numbers run 0, 3, 6.
    m_sequence += 1 + std::uint32_t(std::max(m_skipSequence, 0));
}

// Order matters: an unknown descriptor fails with EBADF before being recorded, but every other
// request is recorded in m_requests, even when unplugged or failing. Example:
// FailRequest(VIDIOC_S_FMT, EBUSY, 1) lets the first S_FMT through and fails every later one.
int VirtualGrabber::Ioctl(int fd, unsigned long request, void* arg)
{
    if (!m_open.count(fd))
        return Fail(EBADF);
    m_requests.push_back(request);
    if (m_unplugged)
        return Fail(ENODEV);
    for (TFail& fail : m_fails) {
        if (fail.Request != request)
            continue;
        if (fail.SucceedFirst > 0) {
            --fail.SucceedFirst;
            continue;
        }
        return Fail(fail.Error);
    }
    return Dispatch(fd, request, arg);
}

// analog means the profile has TV standards; each request this device models is answered here, and
// ENOTTY goes to the rest.
int VirtualGrabber::Dispatch(int fd, unsigned long request, void* arg)
{
    const bool analog = m_p.TvNorms != 0;
    const bool mplane = m_p.Multiplanar;
    // The absurd-size fault reports 100000 for both dimensions, while bytesperline and sizeimage
    // still follow the real size. bytesperline is 0 for MJPEG and the luma width for YU12. MJPEG's
    // sizeimage is the 2-bytes-per-pixel bound.
    auto fillFormat = [&](v4l2_pix_format& pix, std::uint32_t fourcc, int w, int h) {
        pix.pixelformat = fourcc;
        pix.width = std::uint32_t(m_absurdSize ? 100000 : w);
        pix.height = std::uint32_t(m_absurdSize ? 100000 : h);
        pix.field = analog ? V4L2_FIELD_INTERLACED : V4L2_FIELD_NONE;
        const bool planar = fourcc == V4L2_PIX_FMT_YUV420;
        const int bpp = fourcc == V4L2_PIX_FMT_RGB24 ? 3 : planar ? 1 : 2;
        pix.bytesperline = fourcc == V4L2_PIX_FMT_MJPEG ? 0 : std::uint32_t(w * bpp);
        pix.sizeimage = planar ? std::uint32_t(w * h * 3 / 2) : std::uint32_t(w * h * (fourcc == V4L2_PIX_FMT_RGB24 ? 3 : 2));
        pix.colorspace = analog ? V4L2_COLORSPACE_SMPTE170M : V4L2_COLORSPACE_SRGB;
    };
    // The multi-planar form of the same format: one plane holding the whole frame.
    auto toMplane = [](const v4l2_pix_format& pix, v4l2_pix_format_mplane& mp) {
        std::memset(&mp, 0, sizeof mp);
        mp.width = pix.width;
        mp.height = pix.height;
        mp.pixelformat = pix.pixelformat;
        mp.field = pix.field;
        mp.colorspace = pix.colorspace;
        mp.num_planes = 1;
        mp.plane_fmt[0].bytesperline = pix.bytesperline;
        mp.plane_fmt[0].sizeimage = pix.sizeimage;
    };
    // Only the size and pixel format come over; negotiate and fillFormat rebuild the rest.
    auto fromMplane = [](const v4l2_pix_format_mplane& mp) {
        v4l2_pix_format pix{};
        pix.width = mp.width;
        pix.height = mp.height;
        pix.pixelformat = mp.pixelformat;
        return pix;
    };
    // The format the device would give for a request (TRY_FMT and S_FMT).
    auto negotiate = [&](v4l2_pix_format& pix) {
        std::uint32_t fourcc = pix.pixelformat;
        if (std::find(m_p.Formats.begin(), m_p.Formats.end(), fourcc) == m_p.Formats.end())
            fourcc = m_p.Formats.front();
        int w = int(pix.width), h = int(pix.height);
        const int fullHeight = (m_std & V4L2_STD_525_60) ? 480 : 576;
        switch (m_p.Sizing) {
        case szFixedByStandard:
            w = 720;
            h = fullHeight;
            break;
        case szScaler:
            w = std::clamp(w, 48, 720) & ~1;
            h = std::clamp(h, 32, fullHeight) & ~1;
            break;
        case szDiscrete: {
            // The nearest size the camera has in that format.
            const TModeDef* best = nullptr;
            long bestCost = -1;
            for (const TModeDef& mode : m_p.Modes) {
                if (mode.Fourcc != fourcc)
                    continue;
                const long cost = std::labs(long(mode.Width) - w) + std::labs(long(mode.Height) - h);
                if (bestCost < 0 || cost < bestCost) {
                    best = &mode;
                    bestCost = cost;
                }
            }
            w = best->Width;
            h = best->Height;
            break;
        }
        }
        fillFormat(pix, fourcc, w, h);
    };

    switch (request) {
    // Version 0x060100 is packed as 6.1.0. A multi-planar device reports only multi-planar
    // capture; the others report capture plus read/write. Streaming is always set, and the tuner
    // flag follows HasTuner.
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof *cap);
        CopyText(cap->driver, sizeof cap->driver, m_p.Driver);
        CopyText(cap->card, sizeof cap->card, m_p.Card);
        CopyText(cap->bus_info, sizeof cap->bus_info, m_p.BusInfo);
        cap->version = 0x060100;
        cap->device_caps = (mplane ? V4L2_CAP_VIDEO_CAPTURE_MPLANE : V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE) |
                           V4L2_CAP_STREAMING | (m_p.HasTuner ? V4L2_CAP_TUNER : 0);
        cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    // Answers only for the profile's buffer type; index walks Formats, and MJPEG carries the
    // compressed flag.
    case VIDIOC_ENUM_FMT: {
        auto* desc = static_cast<v4l2_fmtdesc*>(arg);
        if (desc->type != m_bufType || desc->index >= m_p.Formats.size())
            return Fail(EINVAL);
        const std::uint32_t fourcc = m_p.Formats[desc->index];
        desc->pixelformat = fourcc;
        desc->flags = fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        // stk1160 names its UYVY "YUY2"; the code is what counts.
        CopyText(desc->description, sizeof desc->description,
                 fourcc == V4L2_PIX_FMT_MJPEG ? "Motion-JPEG"
                 : fourcc == V4L2_PIX_FMT_RGB24 ? "24 bpp RGB"
                 : (fourcc == V4L2_PIX_FMT_UYVY && m_p.Sizing == szFixedByStandard) ? "16 bpp YUY2, 4:2:2, packed"
                 : fourcc == V4L2_PIX_FMT_UYVY ? "UYVY 4:2:2"
                 : fourcc == V4L2_PIX_FMT_YUV420 ? "Planar YUV 4:2:0" : "YUYV 4:2:2");
        return 0;
    }
    // Standard-sized drivers answer ENOTTY, since the standard sets the size. The scaler answers
    // one stepwise range, 48–720 by 32–480 or 576, in steps of 2. A discrete index counts only the
    // modes of the asked format, so uvc YUYV index 2 is 1280x720.
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(arg);
        if (std::find(m_p.Formats.begin(), m_p.Formats.end(), size->pixel_format) == m_p.Formats.end())
            return Fail(EINVAL);
        if (m_p.Sizing == szFixedByStandard)
            return Fail(ENOTTY);
        if (m_p.Sizing == szScaler) {
            if (size->index != 0)
                return Fail(EINVAL);
            size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
            size->stepwise = {48, 720, 2, 32, std::uint32_t((m_std & V4L2_STD_525_60) ? 480 : 576), 2};
            return 0;
        }
        std::uint32_t n = 0;
        for (const TModeDef& mode : m_p.Modes) {
            if (mode.Fourcc != size->pixel_format || n++ != size->index)
                continue;
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete = {std::uint32_t(mode.Width), std::uint32_t(mode.Height)};
            return 0;
        }
        return Fail(EINVAL);
    }
    // Analog profiles answer only the current interval, whatever the format and size asked; the
    // others list the exact mode's rates as 1/rate, so uvc YUYV 1280x720 index 1 is 1/5.
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* ival = static_cast<v4l2_frmivalenum*>(arg);
        ival->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        if (analog) {
            if (ival->index != 0)
                return Fail(EINVAL);
            ival->discrete = {std::uint32_t(m_intervalNum), std::uint32_t(m_intervalDen)};
            return 0;
        }
        const std::vector<int>* rates = RatesOf(ival->pixel_format, int(ival->width), int(ival->height));
        if (!rates || ival->index >= rates->size())
            return Fail(EINVAL);
        ival->discrete = {1, std::uint32_t((*rates)[ival->index])};
        return 0;
    }
    case VIDIOC_G_FMT: {
        auto* fmt = static_cast<v4l2_format*>(arg);
        if (fmt->type != m_bufType)
            return Fail(EINVAL);
        v4l2_pix_format pix{};
        fillFormat(pix, m_fourcc, m_width, m_height);
        if (mplane)
            toMplane(pix, fmt->fmt.pix_mp);
        else
            fmt->fmt.pix = pix;
        return 0;
    }
    // The busy refusal for drivers that refuse while buffers exist, or while another program holds
    // the device, comes before negotiation. The negotiated format is written back before the
    // non-owner check, so a refused S_FMT still returns it.
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        auto* fmt = static_cast<v4l2_format*>(arg);
        if (fmt->type != m_bufType)
            return Fail(EINVAL);
        if (request == VIDIOC_S_FMT && ((m_p.BusyWhileBuffers && Busy()) || m_heldByOther))
            return Fail(EBUSY);
        v4l2_pix_format pix = mplane ? fromMplane(fmt->fmt.pix_mp) : fmt->fmt.pix;
        negotiate(pix);
        if (mplane)
            toMplane(pix, fmt->fmt.pix_mp);
        else
            fmt->fmt.pix = pix;
        if (request == VIDIOC_S_FMT) {
            if (Busy() && fd != m_owner)
                return Fail(EBUSY);
            m_fourcc = pix.pixelformat;
            // With the absurd-size fault, the stored size stays as it was; only the reported size
            // is absurd.
            if (!m_absurdSize) {
                m_width = int(pix.width);
                m_height = int(pix.height);
            }
            // A new size starts at its fastest rate.
            if (const std::vector<int>* rates = RatesOf(m_fourcc, m_width, m_height)) {
                m_intervalNum = 1;
                m_intervalDen = rates->front();
            }
            // The cleared frame makes the next one encode in the new format and size.
            m_encoded.clear();
        }
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* parm = static_cast<v4l2_streamparm*>(arg);
        if (parm->type != m_bufType)
            return Fail(EINVAL);
        // S_PARM on an analog profile changes nothing, because the standard fixes the interval.
        // For uvc YUYV 1280x720 (rates 10 and 5), asking for 1/8 s gives 10, since 2 is nearer
        // than 3; on a tie the faster, earlier rate stays.
        if (request == VIDIOC_S_PARM && !analog) {
            // The offered rate nearest to the one asked for (the fastest when the request is nonsense).
            const v4l2_fract f = parm->parm.capture.timeperframe;
            const double wanted = f.numerator != 0 ? double(f.denominator) / f.numerator : 1e9;
            if (const std::vector<int>* rates = RatesOf(m_fourcc, m_width, m_height)) {
                int best = rates->front();
                for (int rate : *rates)
                    if (std::abs(rate - wanted) < std::abs(best - wanted))
                        best = rate;
                m_intervalNum = 1;
                m_intervalDen = best;
            }
        }
        // The reply is rebuilt from zero: the time-per-frame capability is reported only without
        // standards, along with the current interval and 4 read buffers.
        std::memset(&parm->parm, 0, sizeof parm->parm);
        parm->parm.capture.capability = analog ? 0 : V4L2_CAP_TIMEPERFRAME;
        parm->parm.capture.timeperframe = {std::uint32_t(m_intervalNum), std::uint32_t(m_intervalDen)};
        parm->parm.capture.readbuffers = 4;
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto* input = static_cast<v4l2_input*>(arg);
        if (input->index >= m_p.Inputs.size())
            return Fail(EINVAL);
        const TInputDef& def = m_p.Inputs[input->index];
        const std::uint32_t index = input->index;
        // Everything except the index is cleared before the answer is written.
        std::memset(input, 0, sizeof *input);
        input->index = index;
        CopyText(input->name, sizeof input->name, def.Name);
        input->type = def.Tuner ? V4L2_INPUT_TYPE_TUNER : V4L2_INPUT_TYPE_CAMERA;
        input->std = m_p.TvNorms;
        input->capabilities = m_p.TvNorms ? V4L2_IN_CAP_STD : 0;
        // Every input tells whether a picture arrives on it (the camera's output is on one jack only).
        const bool signal = int(index) == m_signalInput && !def.Tuner && m_picture && !m_picture(16, 12).isNull();
        input->status = signal ? 0 : V4L2_IN_ST_NO_SIGNAL | (analog ? V4L2_IN_ST_NO_H_LOCK : 0);
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(arg) = m_input;
        return 0;
    case VIDIOC_S_INPUT: {
        const int index = *static_cast<int*>(arg);
        if (index < 0 || index >= int(m_p.Inputs.size()))
            return Fail(EINVAL);
        // Selecting the current input again succeeds even when busy.
        if (((m_p.BusyWhileBuffers && Busy()) || m_heldByOther) && index != m_input)
            return Fail(EBUSY);
        m_input = index;
        m_encoded.clear();
        return 0;
    }
    case VIDIOC_G_STD:
        // Devices without standards answer ENODATA to both standard requests.
        if (!analog)
            return Fail(ENODATA);
        *static_cast<v4l2_std_id*>(arg) = m_std;
        return 0;
    case VIDIOC_S_STD: {
        if (!analog)
            return Fail(ENODATA);
        // The request is masked by the profile's standards: usbtv asked for PAL-B keeps the PAL
        // bit, stores the whole PAL group and switches to 720x576.
        const v4l2_std_id id = *static_cast<v4l2_std_id*>(arg) & m_p.TvNorms;
        if (id == 0 || m_input == m_refuseStdInput)
            return Fail(EINVAL);
        if (m_p.StdGroupReadBack) {
            // This driver keeps the group the standard belongs to.
            const v4l2_std_id group = (id & V4L2_STD_525_60) ? V4L2_STD_525_60 : V4L2_STD_PAL;
            m_std = group;
        } else {
            // Drivers that keep the exact standard accept a repeat without any busy check or size
            // reset.
            if (id == m_std)
                return 0;
            if (m_heldByOther)
                return Fail(EBUSY);
            // Drivers busy while streaming refuse only then; otherwise drivers busy while buffers
            // exist refuse whenever Busy() reports so.
            if ((m_p.StdBusyWhileStreaming && m_streaming) || (m_p.BusyWhileBuffers && !m_p.StdBusyWhileStreaming && Busy()))
                return Fail(EBUSY);
            if (m_p.Sizing == szFixedByStandard && !(id & (V4L2_STD_525_60 | V4L2_STD_625_50)))
                return Fail(EINVAL);
            m_std = id;
        }
        // Any accepted standard resets the size and rate, discarding the size set by S_FMT.
        ResetSizeForStandard();
        m_encoded.clear();
        return 0;
    }
    case VIDIOC_QUERYSTD:
        // The device cannot detect the incoming standard.
        return Fail(ENOTTY);
    case VIDIOC_QUERYCTRL: {
        auto* query = static_cast<v4l2_queryctrl*>(arg);
        // With NEXT_CTRL, the answer is the control with the smallest id above the given one,
        // whatever the table order, so enumeration from 0 walks the ids upward; the NEXT_COMPOUND
        // bit is only stripped.
        const bool next = (query->id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0;
        const std::uint32_t id = query->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        const TControl* found = nullptr;
        for (const TControl& c : m_controls) {
            if (next ? (c.Id > id && (!found || c.Id < found->Id)) : c.Id == id)
                found = &c;
        }
        if (!found)
            return Fail(EINVAL);
        std::memset(query, 0, sizeof *query);
        query->id = found->Id;
        query->type = std::uint32_t(found->Type);
        CopyText(query->name, sizeof query->name, found->Name);
        query->minimum = found->Minimum;
        query->maximum = found->Maximum;
        query->step = found->Step;
        query->default_value = found->Default;
        // Integer controls are marked as sliders, and a manual control is marked inactive while
        // its automatic partner is set.
        query->flags = (found->Type == V4L2_CTRL_TYPE_INTEGER ? V4L2_CTRL_FLAG_SLIDER : 0) |
                       (ControlInactive(found->Id) ? V4L2_CTRL_FLAG_INACTIVE : 0);
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto* menu = static_cast<v4l2_querymenu*>(arg);
        const std::vector<const char*> items = MenuOf(menu->id);
        // A control without a menu gets an empty list, so every index fails.
        if (ControlIndex(menu->id) < 0 || menu->index >= items.size() || !items[menu->index])
            return Fail(EINVAL);
        CopyText(menu->name, sizeof menu->name, items[menu->index]);
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto* control = static_cast<v4l2_control*>(arg);
        const int i = ControlIndex(control->id);
        if (i < 0)
            return Fail(EINVAL);
        TControl& c = m_controls[std::size_t(i)];
        if (request == VIDIOC_G_CTRL) {
            control->value = c.Value;
            return 0;
        }
        // The checks run in order: out of range gives ERANGE, an inactive control gives EACCES,
        // and a menu hole gives EINVAL.
        if (control->value < c.Minimum || control->value > c.Maximum)
            return Fail(ERANGE);
        if (ControlInactive(c.Id))
            return Fail(EACCES); // the automatic partner is on
        if (c.Type == V4L2_CTRL_TYPE_MENU) {
            const std::vector<const char*> items = MenuOf(c.Id);
            if (std::size_t(control->value) >= items.size() || !items[std::size_t(control->value)])
                return Fail(EINVAL);
        }
        c.Value = control->value;
        // The version bump invalidates the encoded frame, so the next frame shows the change
        // without waiting out the 40 ms reuse.
        ++m_controlsVersion;
        return 0;
    }
    case VIDIOC_G_TUNER: {
        auto* tuner = static_cast<v4l2_tuner*>(arg);
        // Only tuner 0 exists, and only on profiles with a tuner.
        if (!m_p.HasTuner || tuner->index != 0)
            return Fail(EINVAL);
        std::memset(tuner, 0, sizeof *tuner);
        CopyText(tuner->name, sizeof tuner->name, "Television");
        tuner->type = V4L2_TUNER_ANALOG_TV;
        tuner->rangelow = 44 * 16;   // 44 MHz
        tuner->rangehigh = 958 * 16; // 958 MHz
        return 0;
    }
    case VIDIOC_G_FREQUENCY:
    case VIDIOC_S_FREQUENCY: {
        auto* frequency = static_cast<v4l2_frequency*>(arg);
        if (!m_p.HasTuner || frequency->tuner != 0)
            return Fail(EINVAL);
        if (request == VIDIOC_G_FREQUENCY) {
            frequency->type = V4L2_TUNER_ANALOG_TV;
            frequency->frequency = m_frequency;
        } else {
            // An out-of-range frequency is clamped to the tuner's range instead of being refused:
            // 160 (10 MHz) becomes 704.
            m_frequency = std::clamp<std::uint32_t>(frequency->frequency, 44 * 16, 958 * 16);
        }
        return 0;
    }
    // Only memory-mapped buffers are offered. A count of 0 frees the buffers and leaves no owner.
    // Otherwise 2–8 buffers are made, each rounded up to whole pages: 720x576 YUYV is 829440
    // bytes, which rounds to 831488, so 4 buffers take 3325952 bytes.
    case VIDIOC_REQBUFS: {
        auto* req = static_cast<v4l2_requestbuffers*>(arg);
        if (req->type != m_bufType || req->memory != V4L2_MEMORY_MMAP)
            return Fail(EINVAL);
        if (m_heldByOther)
            return Fail(EBUSY);
        if (Busy() && fd != m_owner)
            return Fail(EBUSY);
        if (m_streaming)
            return Fail(EBUSY);
        // The old buffers and the ownership go before the new allocation, so a failure later in
        // this request leaves no owner.
        FreeBuffers();
        m_owner = -1;
        if (req->count == 0)
            return 0;
        const std::uint32_t count = std::clamp<std::uint32_t>(req->count, 2, 8);
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::size_t frame = m_fourcc == V4L2_PIX_FMT_YUV420
                                      ? std::size_t(m_width) * m_height * 3 / 2
                                      : std::size_t(m_width) * m_height * (m_fourcc == V4L2_PIX_FMT_RGB24 ? 3 : 2);
        const std::size_t length = (frame + std::size_t(page) - 1) / std::size_t(page) * std::size_t(page);
        m_memfd = ::memfd_create("lumivo-virtual-grabber", MFD_CLOEXEC);
        // Either failure is reported as ENOMEM.
        if (m_memfd < 0 || ::ftruncate(m_memfd, off_t(length * count)) != 0)
            return Fail(ENOMEM);
        m_memorySize = length * count;
        void* memory = ::mmap(nullptr, m_memorySize, PROT_READ | PROT_WRITE, MAP_SHARED, m_memfd, 0);
        if (memory == MAP_FAILED) {
            m_memory = nullptr;
            FreeBuffers();
            return Fail(ENOMEM);
        }
        m_memory = static_cast<std::uint8_t*>(memory);
        m_buffers.assign(count, TBuffer{});
        for (std::uint32_t i = 0; i < count; ++i) {
            m_buffers[i].Offset = i * length;
            m_buffers[i].Length = length;
        }
        // Only this descriptor may now map, queue, dequeue and stream.
        m_owner = fd;
        req->count = count;
        m_encoded.clear();
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    // Only the owner may use these. DQBUF ignores the index asked for, takes the oldest done
    // buffer and answers EAGAIN when there is none. QBUF refuses a buffer that is already queued
    // or done but not yet dequeued.
    case VIDIOC_DQBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        if (fd != m_owner || buf->type != m_bufType || buf->memory != V4L2_MEMORY_MMAP)
            return Fail(EINVAL);
        // Multi-planar buffers describe their planes in the caller's array; these formats have one.
        v4l2_plane* planes = mplane ? buf->m.planes : nullptr;
        if (mplane && (!planes || buf->length < 1))
            return Fail(EINVAL);
        std::uint32_t index = buf->index;
        if (request == VIDIOC_DQBUF) {
            if (!m_streaming)
                return Fail(EINVAL);
            if (m_doneOrder.empty())
                return Fail(EAGAIN);
            index = std::uint32_t(m_doneOrder.front());
            m_doneOrder.erase(m_doneOrder.begin());
            m_buffers[index].Done = false;
            Signal();
        } else if (index >= m_buffers.size()) {
            return Fail(EINVAL);
        }
        TBuffer& b = m_buffers[index];
        if (request == VIDIOC_QBUF) {
            if (b.Queued || b.Done)
                return Fail(EINVAL);
            b.Queued = true;
        }
        // The reply is rebuilt from zero; the queued flag reflects the buffer's state, and only
        // DQBUF adds bytesused, the frame's flags, DONE and the sequence number.
        std::memset(buf, 0, sizeof *buf);
        buf->index = index;
        buf->type = m_bufType;
        buf->memory = V4L2_MEMORY_MMAP;
        buf->field = analog ? V4L2_FIELD_INTERLACED : V4L2_FIELD_NONE;
        buf->flags = V4L2_BUF_FLAG_MAPPED | (b.Queued ? V4L2_BUF_FLAG_QUEUED : 0);
        if (mplane) {
            // Only the first plane entry is cleared and filled.
            std::memset(planes, 0, sizeof *planes);
            buf->m.planes = planes;
            buf->length = 1;
            planes[0].length = std::uint32_t(b.Length);
            planes[0].m.mem_offset = std::uint32_t(b.Offset);
        } else {
            buf->length = std::uint32_t(b.Length);
            buf->m.offset = std::uint32_t(b.Offset);
        }
        if (request == VIDIOC_DQBUF) {
            (mplane ? planes[0].bytesused : buf->bytesused) = b.BytesUsed;
            buf->flags |= b.Flags | V4L2_BUF_FLAG_DONE;
            buf->sequence = b.Sequence;
        }
        return 0;
    }
    case VIDIOC_STREAMON:
        // Only the owner with buffers may start. A second STREAMON changes nothing; the first one
        // restarts the sequence at 0 and the schedule from now.
        if (fd != m_owner || m_buffers.empty())
            return Fail(EINVAL);
        if (!m_streaming) {
            m_streaming = true;
            m_sequence = 0;
            m_nextDueNs = 0;
            if (m_autoFrames)
                ScheduleNext();
        }
        return 0;
    case VIDIOC_STREAMOFF:
        // Allowed from the owner, or from anyone when there is no owner. All buffers return to the
        // client, neither queued nor done, and the eventfd is drained; the buffers stay allocated.
        if (fd != m_owner && m_owner >= 0)
            return Fail(EINVAL);
        m_streaming = false;
        m_timer.stop();
        for (TBuffer& b : m_buffers)
            b.Queued = b.Done = false;
        m_doneOrder.clear();
        Signal();
        return 0;
    default:
        return Fail(ENOTTY);
    }
}

// Returns the first device that V4l2Device enumerates through the grabber's Io at its path, or
// null. When asked, the grabber itself is handed out even if enumeration finds nothing, so the
// caller can drive frames and faults.
TVideoDevicePtr CreateVirtualGrabberDevice(const QString& profile, TPictureSource picture,
                                           std::shared_ptr<VirtualGrabber>* grabber)
{
    std::shared_ptr<VirtualGrabber> g = VirtualGrabber::Create(profile, std::move(picture));
    if (!g)
        return nullptr;
    std::vector<TVideoDevicePtr> devices = V4l2Device::Enumerate(g->Io(), {g->Path()});
    // Reached only for a valid profile, so the grabber handed out is never null.
    if (grabber)
        *grabber = g;
    return devices.empty() ? nullptr : devices.front();
}

} // namespace lumivo::video
