/*
 * Captures with the virtual camera at several model and quality pairs. Each file must decode
 * through formats::DecodePictureBytes at the expected size, in BGR888. Files starting with "II"
 * are uncompressed TIFF; for those, the decoded pixels must match an independent libtiff read from
 * ReadWithLibtiff exactly.
 */
#include "camera/core/VirtualCamera.h"
#include "formats/core/PictureFile.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>

namespace lumivo::camera {
namespace {

// TIFFOpen needs a path, so the bytes go to a file in a temporary folder. Any failure returns a
// null QImage, which then fails the size assertion in the caller.
QImage ReadWithLibtiff(const QByteArray& bytes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("shot.tif"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    // Silences libtiff's warning output; the handler is process-wide.
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(file.fileName().toLocal8Bit().constData(), "r");
    if (!tiff)
        return {};
    uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    // w is widened to size_t before the multiplication, so the pixel count cannot overflow a
    // 32-bit product.
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // libtiff delivers one packed RGBA value per pixel, top row first. These are unpacked with
    // TIFFGetR/G/B into BGR888, so the QImage comparison matches formats and not only colours.
    const bool ok = TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    TIFFClose(tiff);
    if (!ok)
        return {};
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_BGR888);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = raster[static_cast<size_t>(y) * w + x];
            image.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
        }
    return image;
}

// The program's own decoders take every picture the virtual camera writes, EXIF included.
TEST(VirtualCameraFiles, TheProgramsDecodersReadEveryQuality)
{
    struct Case {
        int type, code, width, height;
    };
    const Case cases[] = {{0, 38, 1600, 1200}, {0, 14, 1600, 1200}, {0, 5, 640, 480}, {7, 48, 3264, 2448}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The lambda fixes the model the camera reports; type is captured by value, so each case
        // keeps its own.
        VirtualCamera camera({}, [type = c.type] { return type; });
        camera.InitControl();
        camera.Connect(0);
        camera.SetPropResolution(0, c.code);
        camera.Capture(0, 0);
        // Card().back() is the picture this capture just added.
        const QByteArray bytes = camera.Card().back().Bytes;
        const QImage decoded = formats::DecodePictureBytes(bytes);
        ASSERT_EQ(decoded.size(), QSize(c.width, c.height));
        EXPECT_EQ(decoded.format(), QImage::Format_BGR888);
        if (bytes.startsWith("II")) {
            // Uncompressed: the reader's pixels are exactly libtiff's.
            const QImage reference = ReadWithLibtiff(bytes);
            ASSERT_EQ(reference.size(), decoded.size());
            EXPECT_EQ(reference, decoded);
            const QRgb centre = decoded.pixel(c.width / 2, c.height / 2);
            // A bright centre rules out both readers agreeing on an all-black frame.
            EXPECT_GT(qRed(centre) + qGreen(centre) + qBlue(centre), 60);
        }
    }
}

} // namespace
} // namespace lumivo::camera
