/*
 * Chooses a decoder for picture bytes in memory: the TIFF reader when LooksLikeTiff accepts them,
 * otherwise the JPEG decoder.
 */
#include "formats/core/PictureFile.h"

#include "formats/core/JpegCodec.h"
#include "formats/core/gfx_tiff.h"

namespace lumivo::formats {

QImage DecodePictureBytes(const QByteArray& bytes)
{
    return LooksLikeTiff(bytes) ? ReadTiff(bytes) : DecodeJpeg(bytes);
}

} // namespace lumivo::formats
