#pragma once

#include "video/core/V4l2Io.h"
#include "video/core/VideoDevice.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

namespace lumivo::video {

// A capture device that speaks V4L2 through the syscall table, so the program's real V4L2 client runs on
// machines without capture hardware, in demonstrations and in tests. It enumerates, negotiates formats, has
// inputs, standards and controls, and streams through mmap buffers (real shared memory) with a real
// descriptor for readiness (an eventfd), so the client's socket notifier works unchanged.
//
// Its picture is the camera's analog output (the picture source) while that gives one, black with a dim
// "no signal" band otherwise; brightness, contrast, saturation and hue act on it. Profiles follow the
// behaviour of common drivers as their sources describe it (not recorded from hardware):
//   usbtv    analog grabber: YUYV only, 720x576 on 625-line standards and 720x480 on 525-line ones, fixed;
//            inputs "Composite" and "S-Video"; G_STD answers the group; hue may be negative
//   em28xx   card with a scaler (sizes stepwise), a "Television" tuner input, EBUSY on S_FMT/S_STD while
//            buffers exist, no hue control
//   stk1160  UYVY only, inputs "Composite0".."Composite3" and "S-Video", EBUSY while buffers exist
//   uvc      camera: MJPEG at 30 frames a second up to 1920x1080, YUYV at 30 up to 640x480 and slower
//            above, no standards, one input; automatic white balance and exposure make their manual
//            controls inactive (setting one then fails with EACCES)
//   mplane   a bridge that speaks only the multi-planar interface: YUYV and YU12 at 1280x720 and
//            1920x1080, one input "HDMI"
// Only one input carries the camera's picture (the first, or the one the option signal=N names); the others
// report no signal and deliver black. A profile text takes options after commas, "stk1160,signal=1,busy":
//   signal=N    the input with the picture
//   busy        another program holds the device: REQBUFS, S_FMT, S_INPUT and S_STD fail with EBUSY
//   interlaced  the two fields of a frame are taken a field apart in time, so a moving specimen combs
class VirtualGrabber : public std::enable_shared_from_this<VirtualGrabber> {
public:
    static QStringList Profiles();
    // Empty when text names a profile with known options, else why not.
    static QString CheckProfile(const QString& text);
    // Null for an unknown profile or option.
    static std::shared_ptr<VirtualGrabber> Create(const QString& profile, TPictureSource picture = {});
    ~VirtualGrabber();

    QString Profile() const { return m_profile; }
    QString Path() const { return QStringLiteral("virtual:") + m_text; }
    // The syscall table that reaches this device (it keeps the device alive).
    std::shared_ptr<const TV4l2Io> Io();
    void SetPictureSource(TPictureSource picture) { m_picture = std::move(picture); }

    // Frames come at the standard's rate (or the chosen interval) while streaming; tests may turn that
    // off and push frames themselves.
    void SetAutoFrames(bool on);
    // Fills the next queued buffer now and signals it. False when not streaming or no buffer is queued.
    bool PushFrame();

    // Faults.
    void Unplug();                                     // every call fails with ENODEV from now on
    void FailRequest(unsigned long request, int error, int succeedFirst = 0); // that ioctl fails
    void SetAbsurdSize(bool on);                       // G_FMT/S_FMT answer a 100000 x 100000 picture
    void SetOversizedBytesUsed(bool on);               // frames claim more bytes than the buffer holds
    void SetErrorEvery(int n);                         // every n-th frame carries the error flag
    void SetSkipSequence(int n);                       // the sequence jumps by n after each frame
    void SetRefuseStandardOnInput(int input);          // S_STD fails with EINVAL on that input
    void SetHeldByOtherProgram(bool on);               // the "busy" option
    void SetSignalInput(int input);                    // the "signal=N" option
    // The camera's signal is of this standard (0: whatever is set): on a standard with more lines set, each
    // frame ends where the signal's picture does, short of a whole frame.
    void SetSignalStandard(std::uint64_t standard);
    void ClearFaults();

    // State, for tests.
    const std::vector<unsigned long>& Requests() const { return m_requests; }
    int OpenCount() const { return int(m_open.size()); }
    int BufferCount() const { return int(m_buffers.size()); }
    int MappedCount() const { return m_mapped; }
    bool IsStreaming() const { return m_streaming; }
    std::uint64_t CurrentStandard() const { return m_std; }
    int CurrentInput() const { return m_input; }
    int ControlValue(std::uint32_t id) const;
    std::uint32_t PixelFormat() const { return m_fourcc; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t FrequencyValue() const { return m_frequency; }
    // Frames the device lost: no buffer was queued, or their time passed while the UI thread was busy.
    std::uint64_t LostFrames() const { return m_lostFrames; }

    // A driver's behaviour (defined with the profile table).
    struct TProfile;

private:
    struct TControl {
        std::uint32_t Id;
        const char* Name;
        int Type; // V4L2_CTRL_TYPE_*
        int Minimum, Maximum, Step, Default;
        int Value;
    };
    bool ControlInactive(std::uint32_t id) const;
    // The rates (frames per second, fastest first) of a size of a format in the mode table; null when absent.
    const std::vector<int>* RatesOf(std::uint32_t fourcc, int width, int height) const;
    struct TBuffer {
        std::size_t Offset = 0;
        std::size_t Length = 0;
        bool Queued = false;
        bool Done = false;
        std::uint32_t BytesUsed = 0;
        std::uint32_t Flags = 0;
        std::uint32_t Sequence = 0;
    };
    VirtualGrabber(const TProfile& profile, const QString& text, TPictureSource picture);

    int Open(const char* path, int flags);
    int Close(int fd);
    int Ioctl(int fd, unsigned long request, void* arg);
    void* Mmap(std::size_t length, int prot, int flags, int fd, off_t offset);
    int Munmap(void* addr, std::size_t length);
    int Poll(pollfd* fds, nfds_t count, int timeoutMs);
    int Dispatch(int fd, unsigned long request, void* arg);
    bool Busy() const { return !m_buffers.empty(); }
    void ResetSizeForStandard();
    void FreeBuffers();
    void Signal();
    void Render(std::uint8_t* dst, TBuffer& buffer);
    void EncodeFrame();
    bool PictureOnInput() const;
    void ScheduleNext();
    int ControlIndex(std::uint32_t id) const;

    const TProfile& m_p;
    QString m_profile;
    QString m_text; // the profile with its options
    TPictureSource m_picture;
    int m_signalInput = 0;
    bool m_heldByOther = false;
    bool m_interlacedMotion = false;
    std::uint64_t m_signalStd = 0;
    std::uint32_t m_bufType = 0;
    std::map<int, int> m_open; // descriptor -> unused
    int m_owner = -1;          // the descriptor that holds the buffers
    bool m_unplugged = false;
    std::vector<unsigned long> m_requests;
    struct TFail {
        unsigned long Request;
        int Error;
        int SucceedFirst;
    };
    std::vector<TFail> m_fails;
    bool m_absurdSize = false;
    bool m_oversized = false;
    int m_errorEvery = 0;
    int m_skipSequence = 0;
    int m_refuseStdInput = -1;

    std::uint32_t m_fourcc = 0;
    int m_width = 0;
    int m_height = 0;
    std::uint64_t m_std = 0;
    int m_input = 0;
    int m_intervalNum = 1;
    int m_intervalDen = 25;
    std::uint32_t m_frequency = 0;
    std::vector<TControl> m_controls;

    int m_memfd = -1;
    std::uint8_t* m_memory = nullptr;
    std::size_t m_memorySize = 0;
    std::vector<TBuffer> m_buffers;
    int m_mapped = 0;
    bool m_streaming = false;
    std::uint32_t m_sequence = 0;
    std::uint64_t m_frames = 0;
    QTimer m_timer;
    bool m_autoFrames = true;
    bool m_signalled = false;
    std::vector<int> m_doneOrder;          // filled buffers in the order the driver completed them
    std::vector<std::uint8_t> m_encoded;   // the current frame in the device's format, reused between frames
    std::int64_t m_encodedAtNs = -1;
    std::int64_t m_nextDueNs = 0;
    std::uint64_t m_controlsVersion = 0;
    std::uint64_t m_encodedVersion = ~0ull;
    qint64 m_sourceKey = 0;
    std::uint64_t m_lostFrames = 0;
};

// The virtual grabber of a profile as a device of the device list (null for an unknown profile).
TVideoDevicePtr CreateVirtualGrabberDevice(const QString& profile, TPictureSource picture,
                                           std::shared_ptr<VirtualGrabber>* grabber = nullptr);

} // namespace lumivo::video
