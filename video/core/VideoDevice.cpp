/*
 * Gives VideoDevice's optional operations their default answers, so a source with no inputs, TV
 * standards, controls, tuner or format changes overrides none of them. Queries answer empty: an
 * empty list, -1, 0 or nullopt. Every setter fails through Fail, which records the message and a
 * failure kind for LastError() and LastFailure().
 */
#include "video/core/VideoDevice.h"

namespace lumivo::video {

namespace {
const QString kNotAvailable = QStringLiteral("Zařízení tuto funkci nemá.");
}

// Always returns false, so an override can report and fail in one statement (return Fail(...)).
// Each call overwrites the previous message and kind.
bool VideoDevice::Fail(const QString& message, TVideoFailure kind)
{
    m_lastError = message;
    m_lastFailure = kind;
    return false;
}

// All default setters record the same shared message with kind vfOther, so a caller sees only
// false and that message.
bool VideoDevice::SetFormat(std::uint32_t, int, int) { return Fail(kNotAvailable); }
std::vector<std::pair<int, int>> VideoDevice::FrameIntervals(const TVideoMode&) { return {}; }
bool VideoDevice::SetFrameInterval(int, int) { return Fail(kNotAvailable); }
std::vector<TVideoInput> VideoDevice::Inputs() { return {}; }
int VideoDevice::CurrentInput() { return -1; }
bool VideoDevice::SetInput(int) { return Fail(kNotAvailable); }
std::uint64_t VideoDevice::SupportedStandards() { return 0; }
std::optional<std::uint64_t> VideoDevice::Standard() { return std::nullopt; }
bool VideoDevice::SetStandard(std::uint64_t) { return Fail(kNotAvailable); }
std::vector<TVideoControl> VideoDevice::Controls() { return {}; }
std::optional<TVideoControl> VideoDevice::QueryControl(std::uint32_t) { return std::nullopt; }
std::optional<int> VideoDevice::Control(std::uint32_t) { return std::nullopt; }
bool VideoDevice::SetControl(std::uint32_t, int) { return Fail(kNotAvailable); }
std::optional<TTuner> VideoDevice::Tuner() { return std::nullopt; }
std::optional<std::uint32_t> VideoDevice::Frequency() { return std::nullopt; }
bool VideoDevice::SetFrequency(std::uint32_t) { return Fail(kNotAvailable); }

} // namespace lumivo::video
