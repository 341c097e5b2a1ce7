// libFuzzer entry for the JPEG decoder wrapper: broken JPEGs must end in EJpegError, with every
// libjpeg structure released, never a crash or a jump over live C++ objects.
#include "formats/core/JpegCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const QImage picture = lumivo::formats::DecodeJpeg(data, size);
        if (picture.isNull())
            __builtin_trap();
    } catch (const lumivo::Error&) {
    }
    return 0;
}
