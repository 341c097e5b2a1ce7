// libFuzzer entry for the TIFF reader: any bytes must give a picture or a lumivo::Error, never a
// crash, a read or write outside a buffer, or undefined behaviour.
#include "formats/core/gfx_compression.h"
#include "formats/core/gfx_tiff.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        lumivo::formats::TTIFFFile reader(data, size);
        reader.ReadImage();
        const QImage& bitmap = reader.Bitmap();
        // Touch every row so uninitialised or out-of-range rows show up under the sanitizers.
        unsigned sum = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            sum += bitmap.constScanLine(y)[bitmap.bytesPerLine() - 1];
        const QImage document = bitmap.convertToFormat(QImage::Format_BGR888);
        if (document.isNull() || sum == 0xFFFFFFFFu)
            __builtin_trap();
    } catch (const lumivo::Error&) {
    }
    std::vector<std::uint8_t> target(size % 257);
    lumivo::formats::DecodePackBits(data, size, target.data(), target.size());
    return 0;
}
