#pragma once

#include "video/core/FrameConverter.h"
#include "video/core/V4l2Io.h"
#include "video/core/VideoDevice.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <linux/videodev2.h>
#include <memory>

namespace lumivo::video {

// A V4L2 capture device over the syscall table: queries, formats, inputs, standards, controls and mmap
// streaming. The descriptor is non-blocking; a socket notifier on the UI thread, enabled only while
// streaming, takes every filled buffer, converts it once into the 24-bit picture straight from the mapping
// and gives it back to the driver.
class V4l2Device : public VideoDevice {
public:
    V4l2Device(std::shared_ptr<const TV4l2Io> io, TVideoDeviceInfo info);
    ~V4l2Device() override;

    // Lists the capture devices among paths, in the given order: nodes that capture video and stream;
    // metadata-only nodes and nodes that do not open are left out.
    static std::vector<TVideoDevicePtr> Enumerate(std::shared_ptr<const TV4l2Io> io, const QStringList& paths);
    // The /dev/video* nodes of this machine in node order.
    static QStringList SystemNodes();

    TVideoDeviceInfo Info() const override { return m_info; }
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_fd >= 0; }

    std::vector<TVideoMode> Modes() override;
    std::optional<TCaptureFormat> Format() override;
    bool SetFormat(std::uint32_t fourcc, int width, int height) override;
    std::vector<std::pair<int, int>> FrameIntervals(const TVideoMode& mode) override;
    bool SetFrameInterval(int numerator, int denominator) override;

    std::vector<TVideoInput> Inputs() override;
    int CurrentInput() override;
    bool SetInput(int index) override;

    std::uint64_t SupportedStandards() override;
    std::optional<std::uint64_t> Standard() override;
    bool SetStandard(std::uint64_t v4l2Standard) override;
    std::uint64_t LastSetStandard() const override { return m_lastSetStandard; }

    std::vector<TVideoControl> Controls() override;
    std::optional<TVideoControl> QueryControl(std::uint32_t id) override;
    std::optional<int> Control(std::uint32_t id) override;
    bool SetControl(std::uint32_t id, int value) override;

    std::optional<TTuner> Tuner() override;
    std::optional<std::uint32_t> Frequency() override;
    bool SetFrequency(std::uint32_t frequency) override;

    bool StartStreaming(TFrameSink sink) override;
    void StopStreaming() override;
    bool IsStreaming() const override { return m_streaming; }
    std::uint64_t FramesDelivered() const override { return m_delivered; }
    std::uint64_t FramesDropped() const override { return m_dropped; }
    bool CheckPresent() override;
    std::uint64_t FramesShort() const override { return m_short; }

    // Takes every filled buffer now (what the notifier does); for a caller that polls by itself.
    void ReadFrames();
    // Waits up to timeoutMs for a filled buffer and takes it. False on timeout or failure.
    bool WaitFrame(int timeoutMs);

private:
    struct TBuffer {
        void* Data = nullptr;
        std::size_t Length = 0;
    };
    int Ioctl(unsigned long request, void* arg);
    bool StartBuffers();
    void FreeBuffers();
    void Lose(const QString& message);
    void DropNotifier();
    // Runs body with streaming stopped and buffers freed, then restarts what was running.
    template <typename F> bool WithStreamStopped(F body);

    // The frame format of the open node: the single-planar or the multi-planar kind.
    bool ReadFormat(v4l2_format& fmt);

    std::shared_ptr<const TV4l2Io> m_io;
    TVideoDeviceInfo m_info;
    int m_fd = -1;
    std::uint32_t m_bufType = 1; // V4L2_BUF_TYPE_VIDEO_CAPTURE, or _MPLANE on a multi-planar node
    bool m_requested = false;    // the driver holds buffers of ours (freed with REQBUFS 0)
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // a queued loss report finds it gone with the device
    bool m_streaming = false;
    bool m_lost = false;
    std::uint64_t m_lastSetStandard = 0;
    std::vector<TBuffer> m_buffers;
    std::unique_ptr<QSocketNotifier> m_notifier;
    TFrameSink m_sink;
    FrameConverter m_converter;
    QImage m_picture;
    TCaptureFormat m_format;
    std::uint64_t m_delivered = 0;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_short = 0;
    std::int64_t m_lastSequence = -1;
};

} // namespace lumivo::video
