/*
 * Checks that DecodePictureBytes picks its decoder from the first two bytes: data starting with a
 * TIFF byte-order mark goes to the TIFF reader, and anything else, a BMP included, goes to the
 * JPEG decoder and fails with that decoder's own error.
 */
#include "formats/core/JpegCodec.h"
#include "formats/core/PictureFile.h"
#include "formats/core/gfx_tiff.h"
#include "tests/formats/TiffBuilder.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace lumivo::formats {
namespace {

TEST(PictureFile, DownloadsAreTiffByTheirFirstTwoBytesAndJpegOtherwise)
{
    QImage picture(4, 3, QImage::Format_BGR888);
    picture.fill(QColor(10, 200, 30));
    const QByteArray jpeg = EncodeJpeg(picture, 100);
    test::TPicture p{4, 3};
    QByteArray raw;
    // Twelve pixels for the 4 x 3 picture, each the bytes 10, 200, 30, so the TIFF decodes to the
    // colour checked below.
    for (int i = 0; i < 12; ++i)
        raw.append("\x0A\xC8\x1E", 3);
    const QByteArray tiff = test::PictureTiff(p, raw);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");

    EXPECT_EQ(DecodePictureBytes(tiff).pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(DecodePictureBytes(jpeg).size(), QSize(4, 3));
    EXPECT_THROW(DecodePictureBytes(QByteArray("MM\x00\x2B\x00\x00\x00\x08", 8)), EGraphicFormat);
    EXPECT_THROW(DecodePictureBytes(bmp), EJpegError);
}

} // namespace
} // namespace lumivo::formats
