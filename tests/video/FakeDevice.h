#pragma once

#include "video/core/VideoDevice.h"

namespace lumivo::video::test {

// A non-V4L2 source with what a test gives it: a name, a bus, TV standards and a format that cannot change
// (as a camera's own live view would be). Streaming does nothing.
class FakeDevice : public VideoDevice {
public:
    FakeDevice(QString name, QString bus = {}, std::uint64_t standards = 0)
        : m_name(std::move(name)), m_bus(std::move(bus)), m_standards(standards)
    {
    }
    TVideoDeviceInfo Info() const override { return {m_name, m_bus, QStringLiteral("fake:") + m_name + m_bus, {}}; }
    bool Open() override { return m_open = true; }
    void Close() override { m_open = m_streaming = false; }
    bool IsOpen() const override { return m_open; }
    std::vector<TVideoMode> Modes() override { return {{0x56595559, 640, 480, 16}}; }
    std::optional<TCaptureFormat> Format() override { return TCaptureFormat{0x56595559, 640, 480, 1280, 614400, 16, 0}; }
    std::uint64_t SupportedStandards() override { return m_standards; }
    std::optional<std::uint64_t> Standard() override
    {
        return m_standards ? std::optional<std::uint64_t>(m_current) : std::nullopt;
    }
    bool SetStandard(std::uint64_t id) override
    {
        if (!(id & m_standards))
            return Fail(QStringLiteral("no"));
        m_current = id;
        return true;
    }
    bool StartStreaming(TFrameSink) override { return m_streaming = true; }
    void StopStreaming() override { m_streaming = false; }
    bool IsStreaming() const override { return m_streaming; }

private:
    QString m_name, m_bus;
    std::uint64_t m_standards;
    std::uint64_t m_current = 0;
    bool m_open = false;
    bool m_streaming = false;
};

} // namespace lumivo::video::test
