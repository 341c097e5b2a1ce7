#include "formats/core/JpegCodec.h"
#include "formats/core/PictureFile.h"
#include "formats/core/gfx_tiff.h"
#include "tests/formats/TiffBuilder.h"
#include "tests/support/TempHome.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace lumivo::formats {
namespace {

TEST(PictureFile, OpensByExtensionInAnyCaseAndRefusesOthers)
{
    lumivo::test::TTempHome home;
    QImage picture(4, 3, QImage::Format_BGR888);
    picture.fill(QColor(10, 200, 30));
    const QByteArray jpeg = EncodeJpeg(picture, 100);
    test::TPicture p{4, 3};
    QByteArray raw;
    for (int i = 0; i < 12; ++i)
        raw.append("\x0A\xC8\x1E", 3);
    const QByteArray tiff = test::PictureTiff(p, raw);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");

    for (const char* name : {"a.jpg", "b.JPEG", "c.tif", "d.TIFF", "e.bmp", "f.Bmp", "g.x.Tif"}) {
        SCOPED_TRACE(name);
        const QString n = QString::fromLatin1(name).toLower();
        const QByteArray& bytes = n.endsWith("jpg") || n.endsWith("jpeg") ? jpeg : n.endsWith("bmp") ? bmp : tiff;
        const QImage loaded = LoadPictureFile(home.write(QString::fromLatin1(name), bytes));
        ASSERT_EQ(loaded.format(), QImage::Format_BGR888);
        ASSERT_EQ(loaded.size(), QSize(4, 3));
        const QColor c = loaded.pixelColor(2, 1);
        EXPECT_NEAR(c.red(), 10, 2);
        EXPECT_NEAR(c.green(), 200, 2);
        EXPECT_NEAR(c.blue(), 30, 2);
    }

    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;
    } failures[] = {
        {"h.png", jpeg, "Unknown picture file extension (.png)"},
        {"noextension", jpeg, "Unknown picture file extension ()"},
        {"i.bmp", QByteArray("BM broken"), "Bitmap image is not valid"},
        {"j.tif", jpeg, "TIFF: Unsupported version"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        try {
            LoadPictureFile(home.write(QString::fromLatin1(f.name), f.bytes));
            ADD_FAILURE() << "no error";
        } catch (const lumivo::Error& e) {
            EXPECT_EQ(e.text(), f.error);
        }
    }

    // Downloads: TIFF by its first two bytes, JPEG otherwise.
    EXPECT_EQ(DecodePictureBytes(tiff).pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(DecodePictureBytes(jpeg).size(), QSize(4, 3));
    EXPECT_THROW(DecodePictureBytes(QByteArray("MM\x00\x2B\x00\x00\x00\x08", 8)), EGraphicFormat);
    EXPECT_THROW(DecodePictureBytes(bmp), EJpegError);
}

} // namespace
} // namespace lumivo::formats
