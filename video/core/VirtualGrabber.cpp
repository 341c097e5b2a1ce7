#include "video/core/VirtualGrabber.h"

namespace lumivo::video {

struct VirtualGrabber::TProfile {};

QStringList VirtualGrabber::Profiles()
{
    return {QStringLiteral("usbtv"), QStringLiteral("em28xx"), QStringLiteral("stk1160"), QStringLiteral("uvc")};
}

std::shared_ptr<VirtualGrabber> VirtualGrabber::Create(const QString&, TPictureSource) { return nullptr; }

VirtualGrabber::~VirtualGrabber() = default;

TVideoDevicePtr CreateVirtualGrabberDevice(const QString&, TPictureSource, std::shared_ptr<VirtualGrabber>*)
{
    return nullptr;
}

} // namespace lumivo::video
