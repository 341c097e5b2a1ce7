/*
 * Checks FrameConverter, which turns V4L2 frames into BGR888 pictures. SetFormat comes first with
 * the fourcc, size and an optional pitch; after that, Convert takes each frame and
 * MinimumFrameBytes tells how many bytes a frame must have. YUV results are compared with BT.601
 * values worked out here, the vector and plain packed-YUV paths with each other, and MJPEG with
 * libjpeg's own output. Guard pages catch any read past the minimum frame, and the last tests
 * cover the formats, sizes and frames that are refused.
 */
#include "video/core/FrameConverter.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstring>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace lumivo::video {
namespace {

// BT.601 limited range, worked out by hand from the standard's equations.
struct TYuv {
    // Kept as int so rounding happens once, before narrowing to a byte.
    int Y, U, V;
};
// Rounded to the nearest value: white (255, 255, 255) gives Y = 16 + 0.8588 × 255 ≈ 235 and U = V
// = 128, and black gives 16, 128, 128.
TYuv ToYuv(int r, int g, int b)
{
    return {int(std::lround(16 + 0.2568 * r + 0.5041 * g + 0.0979 * b)),
            int(std::lround(128 - 0.1482 * r - 0.2910 * g + 0.4392 * b)),
            int(std::lround(128 + 0.4392 * r - 0.3678 * g - 0.0714 * b))};
}

// The extremes, the three primaries, a mid grey and a mixed colour, one per row in the packed
// test.
const QColor kColours[] = {Qt::black, Qt::white, Qt::red, Qt::green, Qt::blue, QColor(128, 128, 128), QColor(200, 150, 30)};

// Converted pixels are stored blue, green, red, so byte 0 is compared with blue.
void ExpectNear(const std::uint8_t* bgr, const QColor& colour, int tolerance)
{
    EXPECT_NEAR(bgr[0], colour.blue(), tolerance);
    EXPECT_NEAR(bgr[1], colour.green(), tolerance);
    EXPECT_NEAR(bgr[2], colour.red(), tolerance);
}

TEST(FrameConverter, PackedYuvOrdersGiveTheColourBack)
{
    // The positions of Y0, U, Y1 and V within each four-byte pixel pair; UYVY, for example, puts U
    // at 0, Y0 at 1, V at 2 and Y1 at 3.
    struct TOrder {
        std::uint32_t Fourcc;
        int Y0, U, Y1, V;
    } orders[] = {{V4L2_PIX_FMT_YUYV, 0, 1, 2, 3}, {V4L2_PIX_FMT_UYVY, 1, 0, 3, 2}, {V4L2_PIX_FMT_YVYU, 0, 3, 2, 1}};
    for (const TOrder& order : orders) {
        SCOPED_TRACE(FourccText(order.Fourcc).toStdString());
        // One pixel pair per colour, rows padded to 40 bytes (the driver's bytesperline).
        const int width = 2, height = int(std::size(kColours)), pitch = 40;
        // The padding after the four pixel bytes is 0xEE, so a converter that read the padding as
        // pixels would give a wrong colour.
        std::vector<std::uint8_t> frame(std::size_t(pitch) * height, 0xEE);
        for (int row = 0; row < height; ++row) {
            const QColor& c = kColours[row];
            const TYuv yuv = ToYuv(c.red(), c.green(), c.blue());
            std::uint8_t* p = frame.data() + row * pitch;
            // Both pixels of a pair get the same luma, so both must come out as the row's colour.
            p[order.Y0] = std::uint8_t(yuv.Y), p[order.Y1] = std::uint8_t(yuv.Y);
            p[order.U] = std::uint8_t(yuv.U), p[order.V] = std::uint8_t(yuv.V);
        }
        FrameConverter converter;
        ASSERT_TRUE(converter.SetFormat(order.Fourcc, width, height, pitch));
        QImage picture;
        ASSERT_TRUE(converter.Convert(frame.data(), frame.size(), picture));
        ASSERT_EQ(picture.format(), QImage::Format_BGR888);
        for (int row = 0; row < height; ++row) {
            ExpectNear(picture.constScanLine(row), kColours[row], 2);
            ExpectNear(picture.constScanLine(row) + 3, kColours[row], 2);
        }
    }
}

TEST(FrameConverter, VectorAndPlainCodeAgreeOnEveryByte)
{
    // Every Y, U and V value occurs; widths with and without a tail of fewer than sixteen pixels.
    for (const int width : {16, 35, 720}) {
        // Enough rows to fill at least 3 × 65536 bytes: for width 16 the pitch is 32 and the
        // height is 196608 / 32 + 1 = 6145 rows.
        const int height = 3 * 256 * 256 / (2 * width) + 1;
        // An odd width still takes whole pixel pairs: 36 pixels' worth of bytes for 35.
        const int pitch = (width + 1) / 2 * 4;
        std::vector<std::uint8_t> frame(std::size_t(pitch) * height);
        std::uint32_t state = 12345;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            state = state * 1103515245u + 12345u;
            // The first 196608 bytes follow a fixed pattern: every fourth byte counts upward and
            // the others step every 1024 bytes. After that, a linear congruential generator seeded
            // with 12345 fills the frame, so every run sees the same bytes.
            frame[i] = i < 3 * 65536 ? std::uint8_t(i % 4 == 0 ? i / 4 % 256 : i / 1024 % 256) : std::uint8_t(state >> 24);
        }
        for (std::uint32_t fourcc : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_YVYU}) {
            std::vector<std::uint8_t> fast(std::size_t(width) * height * 3), plain(fast.size());
            // The last argument picks the vector code (true) or the plain code (false), which
            // write into separate outputs.
            ConvertPackedYuv(fourcc, frame.data(), pitch, width, height, fast.data(), width * 3, true);
            ConvertPackedYuv(fourcc, frame.data(), pitch, width, height, plain.data(), width * 3, false);
            int worst = 0;
            for (std::size_t i = 0; i < fast.size(); ++i)
                worst = std::max(worst, std::abs(int(fast[i]) - int(plain[i])));
            // The two paths may differ by at most 1 in any byte.
            EXPECT_LE(worst, 1) << FourccText(fourcc).toStdString() << " width " << width;
        }
    }
}

TEST(FrameConverter, PlanarRgbAndGrey)
{
    const int w = 4, h = 2;
    // YU12 and YV12: a 4x2 picture of one colour.
    const QColor colour(200, 150, 30);
    const TYuv yuv = ToYuv(colour.red(), colour.green(), colour.blue());
    for (std::uint32_t fourcc : {V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_YVU420}) {
        // Planar layout: a 4x2 luma plane, then two 2x1 chroma planes. YUV420 puts U first and
        // YVU420 puts V first.
        std::vector<std::uint8_t> frame(w * h, std::uint8_t(yuv.Y));
        const std::uint8_t first = std::uint8_t(fourcc == V4L2_PIX_FMT_YUV420 ? yuv.U : yuv.V);
        const std::uint8_t second = std::uint8_t(fourcc == V4L2_PIX_FMT_YUV420 ? yuv.V : yuv.U);
        frame.insert(frame.end(), 2, first);
        frame.insert(frame.end(), 2, second);
        FrameConverter converter;
        ASSERT_TRUE(converter.SetFormat(fourcc, w, h));
        QImage picture;
        ASSERT_TRUE(converter.Convert(frame.data(), frame.size(), picture));
        // Offset 9 is the fourth pixel of row 1, the last pixel of the picture.
        ExpectNear(picture.constScanLine(1) + 9, colour, 2);
    }
    // RGB and BGR orders in 24 and 32 bits, and grey: the same red-ish pixel (10, 20, 30) each way.
    const std::pair<std::uint32_t, std::vector<std::uint8_t>> packed[] = {
        {V4L2_PIX_FMT_RGB24, {10, 20, 30}},       {V4L2_PIX_FMT_BGR24, {30, 20, 10}},
        {V4L2_PIX_FMT_XBGR32, {30, 20, 10, 0}},   {V4L2_PIX_FMT_BGR32, {30, 20, 10, 0}},
        {V4L2_PIX_FMT_XRGB32, {0, 10, 20, 30}},   {V4L2_PIX_FMT_RGB32, {0, 10, 20, 30}},
    };
    for (const auto& [fourcc, pixel] : packed) {
        FrameConverter converter;
        ASSERT_TRUE(converter.SetFormat(fourcc, 1, 1));
        QImage picture;
        ASSERT_TRUE(converter.Convert(pixel.data(), pixel.size(), picture));
        EXPECT_EQ(picture.pixel(0, 0), qRgb(10, 20, 30)) << FourccText(fourcc).toStdString();
    }
    FrameConverter grey;
    ASSERT_TRUE(grey.SetFormat(V4L2_PIX_FMT_GREY, 2, 1));
    const std::uint8_t g[] = {7, 250};
    QImage picture;
    ASSERT_TRUE(grey.Convert(g, 2, picture));
    // A grey byte is copied to all three channels.
    EXPECT_EQ(picture.pixel(1, 0), qRgb(250, 250, 250));
}

// size bytes that end where an unreadable page begins, so reading one byte past the end faults at once.
class TGuardedBuffer {
public:
    // The length is the size rounded up to whole pages plus one guard page. For size 5000 and
    // 4096-byte pages: 8192 + 4096 = 12288, with the data at offset 3192 ending exactly at 8192.
    explicit TGuardedBuffer(std::size_t size)
    {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        m_length = (size + page - 1) / page * page + page;
        void* base = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::runtime_error("mmap");
        m_base = static_cast<std::uint8_t*>(base);
        // The last page gets no access at all, so any touch of it stops the process.
        if (::mprotect(m_base + m_length - page, page, PROT_NONE) != 0)
            throw std::runtime_error("mprotect");
        // The data is placed so that its last byte sits just before the guard page.
        m_data = m_base + m_length - page - size;
    }
    ~TGuardedBuffer() { ::munmap(m_base, m_length); }
    TGuardedBuffer(const TGuardedBuffer&) = delete;
    TGuardedBuffer& operator=(const TGuardedBuffer&) = delete;
    std::uint8_t* Data() const { return m_data; }

private:
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_length = 0;
};

// Every uncompressed format the converter takes; MJPEG is left out because its frames have no
// fixed size.
const std::uint32_t kRawFormats[] = {V4L2_PIX_FMT_YUYV,  V4L2_PIX_FMT_UYVY,  V4L2_PIX_FMT_YVYU,   V4L2_PIX_FMT_YUV420,
                                     V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24,  V4L2_PIX_FMT_BGR32,
                                     V4L2_PIX_FMT_XBGR32, V4L2_PIX_FMT_RGB32, V4L2_PIX_FMT_XRGB32, V4L2_PIX_FMT_GREY};

TEST(FrameConverter, MinimumFrameHoldsEveryPixelAndChromaOfOddSizes)
{
    // Worked out by hand: packed 4:2:2 rows hold whole pixel pairs; 4:2:0 chroma planes are
    // ceil(w/2) x ceil(h/2), with a padded luma pitch halved and rounded up.
    struct TCase {
        // YUYV at 721 wide needs 361 pairs of 4 bytes, 1444 a row, and the given pitch of 1442 is
        // too short to be believed. YUV420 at 721x3 has 361x2 chroma planes. With a pitch of 724
        // the chroma pitch is 362. RGB24 rows are 721 × 3 = 2163 bytes.
        std::uint32_t Fourcc;
        int Width, Height, BytesPerLine;
        std::size_t Bytes;
    } cases[] = {
        {V4L2_PIX_FMT_YUYV, 720, 3, 0, 1440 * 3},
        {V4L2_PIX_FMT_YUYV, 721, 3, 0, 1444 * 3},
        {V4L2_PIX_FMT_UYVY, 721, 3, 1442, 1444 * 3}, // a pitch too short for the last pair is not believed
        {V4L2_PIX_FMT_YVYU, 1, 1, 0, 4},
        {V4L2_PIX_FMT_YUV420, 720, 3, 0, 720 * 3 + 2 * 360 * 2},
        {V4L2_PIX_FMT_YUV420, 721, 3, 0, 721 * 3 + 2 * 361 * 2},
        {V4L2_PIX_FMT_YVU420, 721, 4, 724, 724 * 4 + 2 * 362 * 2},
        {V4L2_PIX_FMT_YVU420, 1, 1, 0, 1 + 2},
        {V4L2_PIX_FMT_RGB24, 721, 3, 0, 2163 * 3},
        {V4L2_PIX_FMT_GREY, 721, 3, 0, 721 * 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(FourccText(c.Fourcc).toStdString() + " " + std::to_string(c.Width) + "x" + std::to_string(c.Height));
        FrameConverter converter;
        ASSERT_TRUE(converter.SetFormat(c.Fourcc, c.Width, c.Height, c.BytesPerLine));
        EXPECT_EQ(converter.MinimumFrameBytes(), c.Bytes);
    }
}

TEST(FrameConverter, ReadsNothingPastAFrameOfTheMinimumSize)
{
    // Odd and even widths and heights, widths around the sixteen pixels the vector code takes at once, and a
    // driver's padded pitch; each frame ends exactly where an unreadable page begins.
    const struct {
        int Width, Height, BytesPerLine;
    } sizes[] = {{1, 1, 0},  {2, 2, 0},  {3, 3, 0},  {15, 2, 0},  {16, 1, 0},   {17, 3, 0},
                 {31, 2, 0}, {32, 3, 0}, {33, 5, 0}, {720, 3, 0}, {721, 3, 0}, {721, 5, 1448}};
    // Each raw format is tried at each size; the pixel values (i × 7) do not matter, only which
    // bytes are read.
    for (const std::uint32_t fourcc : kRawFormats) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(FourccText(fourcc).toStdString() + " " + std::to_string(size.Width) + "x" +
                         std::to_string(size.Height) + " pitch " + std::to_string(size.BytesPerLine));
            FrameConverter converter;
            ASSERT_TRUE(converter.SetFormat(fourcc, size.Width, size.Height, size.BytesPerLine));
            const std::size_t bytes = converter.MinimumFrameBytes();
            // The frame has exactly the minimum bytes; reading past it crashes the test rather
            // than failing an expectation.
            TGuardedBuffer frame(bytes);
            for (std::size_t i = 0; i < bytes; ++i)
                frame.Data()[i] = std::uint8_t(i * 7);
            QImage picture;
            ASSERT_TRUE(converter.Convert(frame.Data(), bytes, picture)) << converter.Error().toStdString();
            // Odd sizes come out at the requested size, not rounded to pairs or blocks.
            EXPECT_EQ(picture.size(), QSize(size.Width, size.Height));
        }
    }
}

TEST(FrameConverter, OddSizedPlanarFramesTakeEachPixelsOwnChroma)
{
    // A 5x3 picture: luma 5x3, chroma 3x2 per plane. Every pixel must come out as the single pixel made of its
    // own luma and the chroma of its 2x2 block, also in the last column and row, which have blocks of their own.
    const int w = 5, h = 3;
    for (const std::uint32_t fourcc : {V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_YVU420}) {
        SCOPED_TRACE(FourccText(fourcc).toStdString());
        // 15 luma bytes plus two 3x2 chroma planes make 27 bytes; 40 + 9i wraps around as a byte.
        std::vector<std::uint8_t> frame(w * h + 2 * 3 * 2);
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = std::uint8_t(40 + i * 9);
        const std::uint8_t* first = frame.data() + w * h;
        const std::uint8_t* second = first + 3 * 2;
        const std::uint8_t* u = fourcc == V4L2_PIX_FMT_YUV420 ? first : second;
        const std::uint8_t* v = fourcc == V4L2_PIX_FMT_YUV420 ? second : first;
        FrameConverter converter;
        ASSERT_TRUE(converter.SetFormat(fourcc, w, h));
        ASSERT_EQ(converter.MinimumFrameBytes(), frame.size());
        QImage picture;
        ASSERT_TRUE(converter.Convert(frame.data(), frame.size(), picture));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // A pixel takes the chroma of its 2x2 block: pixel (4, 2) uses block (2, 1), index
                // 5, the last entry of each plane.
                const std::uint8_t luma = frame[std::size_t(y * w + x)], cu = u[y / 2 * 3 + x / 2], cv = v[y / 2 * 3 + x / 2];
                const std::uint8_t alone[3] = {luma, fourcc == V4L2_PIX_FMT_YUV420 ? cu : cv,
                                               fourcc == V4L2_PIX_FMT_YUV420 ? cv : cu};
                // The reference is a 1x1 frame of the same luma and chroma, converted on its own
                // by a fresh converter.
                FrameConverter one;
                ASSERT_TRUE(one.SetFormat(fourcc, 1, 1));
                QImage expected;
                ASSERT_TRUE(one.Convert(alone, 3, expected));
                EXPECT_EQ(picture.pixel(x, y), expected.pixel(0, 0)) << x << "," << y;
            }
        }
    }
}

QByteArray Jpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded by Qt at quality 90, so the frame is a real JPEG made by other code.
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(picture);
    return bytes;
}

TEST(FrameConverter, MjpegDecodesLikeTheLibraryAndRefusesDamage)
{
    // A gradient, so a wrong row or column order would show in the comparison.
    QImage source(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            source.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    const QByteArray jpeg = Jpeg(source);
    FrameConverter converter;
    ASSERT_TRUE(converter.SetFormat(V4L2_PIX_FMT_MJPEG, 64, 48));
    QImage picture;
    ASSERT_TRUE(converter.Convert(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), std::size_t(jpeg.size()), picture));

    // The same bytes through libjpeg directly.
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Decodes straight to blue, green, red, the byte order of the converter's pictures.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    std::vector<std::uint8_t> expected(64 * 48 * 3);
    while (info.output_scanline < info.output_height) {
        // Each scanline goes into its own 192-byte row of expected.
        JSAMPROW row = expected.data() + info.output_scanline * 64 * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The converter's output must equal libjpeg's byte for byte, with no tolerance.
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(std::memcmp(picture.constScanLine(y), expected.data() + y * 64 * 3, 64 * 3), 0) << y;

    // Damaged, truncated and wrongly sized frames fail with a reason and leave the last picture alone.
    const QImage kept = picture.copy();
    QByteArray damaged = jpeg;
    // 200 bytes of 0x55 from offset 2 onward overwrite the JPEG header.
    std::memset(damaged.data() + 2, 0x55, 200);
    const QByteArray truncated = jpeg.left(30);
    // A valid JPEG, but 80 pixels wide where the format says 64.
    const QByteArray bigger = Jpeg(QImage(80, 48, QImage::Format_RGB888));
    for (const QByteArray& bad : {damaged, truncated, bigger, QByteArray("\xff")}) {
        EXPECT_FALSE(converter.Convert(reinterpret_cast<const std::uint8_t*>(bad.constData()), std::size_t(bad.size()), picture));
        EXPECT_FALSE(converter.Error().isEmpty());
        // A refused frame leaves the previous picture untouched.
        EXPECT_EQ(picture, kept);
    }
    // And the next good frame decodes again.
    EXPECT_TRUE(converter.Convert(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), std::size_t(jpeg.size()), picture));
}

TEST(FrameConverter, RefusesWhatItCannotDo)
{
    FrameConverter converter;
    QImage picture;
    const std::uint8_t data[16] = {};
    EXPECT_FALSE(converter.Convert(data, sizeof data, picture)); // no format yet
    // Refused: a Bayer format, zero width and an over-large width.
    EXPECT_FALSE(converter.SetFormat(V4L2_PIX_FMT_SBGGR8, 4, 4));
    EXPECT_FALSE(converter.SetFormat(V4L2_PIX_FMT_YUYV, 0, 4));
    EXPECT_FALSE(converter.SetFormat(V4L2_PIX_FMT_YUYV, 100000, 4));
    // A row of 4 YUYV pixels takes 8 bytes, so a pitch of 2 is replaced by 8 and 4 rows need 32
    // bytes.
    ASSERT_TRUE(converter.SetFormat(V4L2_PIX_FMT_YUYV, 4, 4, 2)); // a pitch shorter than a row is ignored
    EXPECT_EQ(converter.MinimumFrameBytes(), 32u);
    EXPECT_FALSE(converter.Convert(data, sizeof data, picture)); // 16 bytes of 32
    // The error text names the 16 bytes that were received.
    EXPECT_TRUE(converter.Error().contains("16"));
}

} // namespace
} // namespace lumivo::video
