#include "formats/core/PictureBuffer.h"

#include "platform/core/Error.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace lumivo::formats {

namespace {

constexpr std::size_t kHugePage = 2u * 1024u * 1024u;
// Below this the huge-page rounding would waste more than it saves.
constexpr std::size_t kHugeThreshold = 1u * 1024u * 1024u;

void FreeBuffer(void* buffer) { std::free(buffer); }

int BitsOf(QImage::Format format)
{
    return QImage::toPixelFormat(format).bitsPerPixel();
}

} // namespace

QImage AllocatePicture(int width, int height, QImage::Format format)
{
    const int bits = BitsOf(format);
    if (width <= 0 || height <= 0 || bits <= 0)
        throw lumivo::Error(QStringLiteral("Obrázek %1 x %2 nelze vytvořit.").arg(width).arg(height));
    const std::uint64_t rowBytes = ((std::uint64_t(width) * std::uint64_t(bits) + 31u) / 32u) * 4u;
    const std::uint64_t total = rowBytes * std::uint64_t(height);
    if (rowBytes > std::uint64_t(std::numeric_limits<int>::max()) ||
        total > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2))
        throw lumivo::EOutOfMemory();

    if (total < kHugeThreshold) {
        QImage small(width, height, format);
        if (small.isNull())
            throw lumivo::EOutOfMemory();
        return small;
    }

    const std::size_t rounded = (std::size_t(total) + kHugePage - 1) / kHugePage * kHugePage;
    void* buffer = std::aligned_alloc(kHugePage, rounded);
    if (!buffer)
        throw lumivo::EOutOfMemory();
    madvise(buffer, rounded, MADV_HUGEPAGE);
    QImage picture(static_cast<uchar*>(buffer), width, height, qsizetype(rowBytes), format, FreeBuffer, buffer);
    if (picture.isNull()) {
        std::free(buffer);
        throw lumivo::EOutOfMemory();
    }
    return picture;
}

QImage AllocatePicture(int width, int height)
{
    return AllocatePicture(width, height, QImage::Format_BGR888);
}

} // namespace lumivo::formats
