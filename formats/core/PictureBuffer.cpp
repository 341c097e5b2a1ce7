#include "formats/core/PictureBuffer.h"

#include "platform/core/Error.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace lumivo::formats {

namespace {

constexpr std::size_t kHugePage = 2u * 1024u * 1024u;
// Below this the huge-page rounding would waste more than it saves.
constexpr std::size_t kHugeThreshold = 1u * 1024u * 1024u;

struct TBuffer {
    void* Bits;
    std::size_t Bytes; // a multiple of kHugePage
};

// The large buffer freed last, its pages still mapped, for the next picture of the same rounded size: an edit
// replaces the picture with one of the same size (a flip, a quarter turn, an adjustment), and on a buffer
// whose pages exist the kernel spends no time zeroing and mapping them. Only one is kept, and a request of
// another size frees it before allocating, so the most memory held is never more than the pictures that
// were alive together before.
std::mutex g_keptLock;
TBuffer g_kept{nullptr, 0};
std::atomic<bool> g_keeping{true};

void KeepOrFree(void* info)
{
    auto* freed = static_cast<TBuffer*>(info);
    TBuffer older{nullptr, 0};
    if (g_keeping.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> guard(g_keptLock);
        older = g_kept;
        g_kept = *freed;
    } else {
        older = *freed;
    }
    delete freed;
    std::free(older.Bits);
}

// The kept buffer when it has this size; otherwise frees it and returns nullptr.
void* TakeKept(std::size_t bytes)
{
    TBuffer kept{nullptr, 0};
    {
        std::lock_guard<std::mutex> guard(g_keptLock);
        kept = g_kept;
        g_kept = {nullptr, 0};
    }
    if (kept.Bits && kept.Bytes == bytes)
        return kept.Bits;
    std::free(kept.Bits);
    return nullptr;
}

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
    void* buffer = TakeKept(rounded);
    if (buffer) {
        // A fresh buffer reads as zeros; the padding after each row of a reused one is made so too, so no
        // bytes of an earlier picture ever reach a file written from the padded rows.
        const std::uint64_t used = (std::uint64_t(width) * std::uint64_t(bits) + 7u) / 8u;
        if (used < rowBytes)
            for (int y = 0; y < height; ++y)
                std::memset(static_cast<uchar*>(buffer) + rowBytes * std::uint64_t(y) + used, 0,
                            std::size_t(rowBytes - used));
    } else {
        buffer = std::aligned_alloc(kHugePage, rounded);
        if (!buffer)
            throw lumivo::EOutOfMemory();
        madvise(buffer, rounded, MADV_HUGEPAGE);
    }
    TBuffer* info = new (std::nothrow) TBuffer{buffer, rounded};
    if (!info) {
        std::free(buffer);
        throw lumivo::EOutOfMemory();
    }
    QImage picture(static_cast<uchar*>(buffer), width, height, qsizetype(rowBytes), format, KeepOrFree, info);
    if (picture.isNull()) {
        delete info;
        std::free(buffer);
        throw lumivo::EOutOfMemory();
    }
    return picture;
}

QImage AllocatePicture(int width, int height)
{
    return AllocatePicture(width, height, QImage::Format_BGR888);
}

void ReleaseKeptPictureBuffer()
{
    TBuffer kept{nullptr, 0};
    {
        std::lock_guard<std::mutex> guard(g_keptLock);
        kept = g_kept;
        g_kept = {nullptr, 0};
    }
    std::free(kept.Bits);
}

void KeepFreedPictureBuffers(bool keep)
{
    g_keeping.store(keep, std::memory_order_relaxed);
    if (!keep)
        ReleaseKeptPictureBuffer();
}

} // namespace lumivo::formats
