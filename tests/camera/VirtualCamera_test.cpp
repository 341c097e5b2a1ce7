/*
 * Exercises VirtualCamera directly, covering: file numbering and erasing on its card, free-space
 * accounting, picture sizes and formats per quality code, and the EXIF in every file. It also
 * checks how the generated scene follows zoom, focus, white balance, bias, exposure and flash, and
 * that grain grows with sensitivity. The rest covers record modes, faults and latency set by a
 * configuration text, chunked transfers and the live picture. Connected prepares a camera on
 * device 0 at the kSQ2 quality, and tests inspect Card() directly. MeanLuma, Detail and
 * ChannelMean turn pictures into numbers, compared with relative thresholds.
 */
#include "camera/core/VirtualCamera.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace lumivo::camera {
namespace {

constexpr int kSQ2 = 5;  // K-120 codes: SHQ 14, HQ 13, SQ1 9, SQ2 5, TIFF 38
constexpr int kSHQ = 14;
constexpr int kTIFF = 38;

// Its constructor makes three camera calls (InitControl, Connect, SetPropResolution), which count
// toward an unplug_after limit.
struct Connected {
    VirtualCamera camera;
    explicit Connected(TVirtualCameraConfig config = {}, int type = 0) : camera(config, [type] { return type; })
    {
        camera.InitControl();
        camera.Connect(0);
        camera.SetPropResolution(0, kSQ2);
    }
    // Shoot captures and decodes the newest card file, letting QImage detect the format.
    QImage Shoot()
    {
        camera.Capture(0, 0);
        return QImage::fromData(camera.Card().back().Bytes);
    }
};

double MeanLuma(const QImage& image)
{
    double sum = 0;
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            sum += g.constScanLine(y)[x];
    return sum / (g.width() * g.height());
}

// Sum of absolute differences between horizontal neighbours in the centre: high for fine detail.
double Detail(const QImage& image)
{
    // Only the central half in each direction is scanned. x stays below 3w/4, so x + 1 is always
    // inside the row. The divisor w * h / 4 is that region's area: for 640x480 it is 320 * 240 =
    // 76800.
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    const int w = g.width(), h = g.height();
    for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x)
            sum += std::abs(g.constScanLine(y)[x + 1] - g.constScanLine(y)[x]);
    return sum / (w * h / 4.0);
}

double ChannelMean(const QImage& image, int channel)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            sum += rgb.constScanLine(y)[x * 3 + channel];
    return sum / (rgb.width() * rgb.height());
}

TEST(VirtualCamera, FilesAreNumberedLikeTheCameraAndOnlyTheNewestGivesItsNumberBack)
{
    Connected c;
    c.camera.Capture(0, 0);
    c.camera.Capture(0, 0);
    ASSERT_EQ(c.camera.Card().size(), 2u);
    EXPECT_EQ(c.camera.Card()[0].Name, "P1010001.JPG");
    EXPECT_EQ(c.camera.Card()[1].Name, "P1010002.JPG");
    // A profile's test shot is erased at once: the next picture takes its number.
    c.camera.EraseLast(0);
    c.camera.SetPropResolution(0, kTIFF);
    c.camera.Capture(0, 0);
    EXPECT_EQ(c.camera.Card().back().Name, "P1010002.TIF");
    EXPECT_EQ(c.camera.GetPropPicCount(0), 2);
    // Pictures are numbered from 1 in card order, so picture 1 here is P1010001.JPG. Erasing it
    // leaves P1010002.TIF as picture 1.
    c.camera.SetPropCurrentPicture(0, 1);
    c.camera.ErasePicture(0);
    ASSERT_EQ(c.camera.GetPropPicCount(0), 1);
    c.camera.SetPropCurrentPicture(0, 1);
    EXPECT_STREQ(c.camera.GetPropFileName(0), "P1010002.TIF");
    // Erasing an older picture does not roll the counter back: the next file is 0003.
    c.camera.Capture(0, 0);
    EXPECT_EQ(c.camera.Card().back().Name, "P1010003.TIF") << "an older picture's number is not reused";
    c.camera.EraseAll(0);
    EXPECT_EQ(c.camera.GetPropPicCount(0), 0);
    // Once the card is empty, selecting picture 1 throws EZephError.
    EXPECT_THROW(c.camera.SetPropCurrentPicture(0, 1), EZephError);
}

TEST(VirtualCamera, RemainCountFallsAsTheCardFillsAndAFullCardRefusesToCapture)
{
    TVirtualCameraConfig config;
    // A 600 KiB card fills after a few shots. The loop stops at 200 captures, so a count that
    // never reaches zero cannot hang the test.
    config.CardCapacity = 600 * 1024;
    Connected c(config);
    const int first = c.camera.GetRemainCount(0);
    ASSERT_GT(first, 0);
    int previous = first;
    for (int i = 0; i < 200 && c.camera.GetRemainCount(0) > 0; ++i) {
        c.camera.Capture(0, 0);
        const int now = c.camera.GetRemainCount(0);
        // JPEG sizes vary from shot to shot, so the count is only required never to rise.
        EXPECT_LE(now, previous);
        previous = now;
    }
    EXPECT_EQ(c.camera.GetRemainCount(0), 0);
    EXPECT_LT(previous, first);
    EXPECT_THROW(c.camera.Capture(0, 0), EZephError);
    c.camera.EraseAll(0);
    // EraseAll must give back exactly the first count.
    EXPECT_EQ(c.camera.GetRemainCount(0), first);
    // SetCardFull forces a zero count and a refused capture whatever the card holds.
    c.camera.SetCardFull(true);
    EXPECT_EQ(c.camera.GetRemainCount(0), 0);
    EXPECT_THROW(c.camera.Capture(0, 0), EZephError);
}

TEST(VirtualCamera, QualityCodesGiveTheModelsSizesAndFormats)
{
    struct Case {
        int type, code, width, height;
        bool tiff;
    };
    // Each case pairs a model type with a quality code, the expected size and whether the file is
    // TIFF. Code 1 on type 0 gives 640x480, the same as kSQ2.
    const Case cases[] = {
        {0, kSHQ, 1600, 1200, false}, {0, 9, 1280, 960, false}, {0, kSQ2, 640, 480, false},
        {5, 16, 2272, 1704, false},   {7, 20, 3264, 2448, false}, {0, 1, 640, 480, false},
        {0, kTIFF, 1600, 1200, true},
    };
    QTemporaryDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        Connected c({}, k.type);
        c.camera.SetPropResolution(0, k.code);
        c.camera.Capture(0, 0);
        const QByteArray bytes = c.camera.Card().back().Bytes;
        if (!k.tiff) {
            // 0xFF 0xD8 is the JPEG start-of-image marker. "II*" is the little-endian TIFF header.
            EXPECT_TRUE(bytes.startsWith("\xFF\xD8"));
            const QImage image = QImage::fromData(bytes, "JPEG");
            EXPECT_EQ(image.size(), QSize(k.width, k.height));
            continue;
        }
        EXPECT_TRUE(bytes.startsWith("II*"));
        const QString path = dir.filePath("shot.tif");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The TIFF must be uncompressed 8-bit RGB with three samples per pixel and 1600x1200
        // pixels.
        TIFFSetWarningHandler(nullptr);
        TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "r");
        ASSERT_NE(tiff, nullptr);
        uint32_t w = 0, h = 0;
        uint16_t compression = 0, photometric = 0, samples = 0, bits = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        EXPECT_EQ(w, 1600u);
        EXPECT_EQ(h, 1200u);
        EXPECT_EQ(compression, COMPRESSION_NONE);
        EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(samples, 3);
        EXPECT_EQ(bits, 8);
        std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
        EXPECT_EQ(TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
        // The centre of the slide is lit: not black.
        const uint32_t centre = raster[static_cast<size_t>(h / 2) * w + w / 2];
        EXPECT_GT(TIFFGetR(centre) + TIFFGetG(centre) + TIFFGetB(centre), 60u);
        TIFFClose(tiff);
    }
}

TEST(VirtualCamera, EveryPictureCarriesItsExif)
{
    Connected c({}, 7);
    // A fixed clock makes DateTimeOriginal predictable.
    c.camera.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12)); });
    c.camera.SetPropResolution(0, 7); // SQ2 on the K-210W
    // From the checks below: ISO code 3 becomes 400 and zoom 213 becomes a focal length of 213/10.
    // The exposure time 8000 becomes 8000/1000000 s, and aperture 28 with scale 10 becomes 28/10.
    c.camera.SetPropIsoSpeed(0, 3);
    c.camera.SetPropFlash(0, 1);
    c.camera.SetPropWhiteBalance(0, 1);
    c.camera.SetPropOpticalZoom(0, 213);
    const TExposureProp manual{1, 28, 10, 8000, 0};
    c.camera.SetExposureProp(0, &manual);
    // The same settings are checked on one JPEG shot and then one TIFF shot (code 48), so both
    // formats must carry the EXIF.
    for (int tiff = 0; tiff < 2; ++tiff) {
        SCOPED_TRACE(tiff);
        if (tiff)
            c.camera.SetPropResolution(0, 48);
        c.camera.Capture(0, 0);
        const QByteArray bytes = c.camera.Card().back().Bytes;
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                               static_cast<long>(bytes.size()));
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        EXPECT_EQ(exif["Exif.Image.Make"].toString(), "Velura");
        EXPECT_EQ(exif["Exif.Image.Model"].toString(), "K-210W");
        EXPECT_EQ(exif["Exif.Photo.DateTimeOriginal"].toString(), "2026:03:04 10:11:12");
        EXPECT_EQ(exif["Exif.Photo.ISOSpeedRatings"].toLong(), 400);
        // Only bit 0 of Flash is checked: the flash fired.
        EXPECT_EQ(exif["Exif.Photo.Flash"].toLong() & 1, 1);
        EXPECT_EQ(exif["Exif.Photo.WhiteBalance"].toLong(), 1);
        EXPECT_EQ(exif["Exif.Photo.FocalLength"].toRational(), Exiv2::Rational(213, 10));
        EXPECT_EQ(exif["Exif.Photo.ExposureTime"].toRational(), Exiv2::Rational(8000, 1000000));
        EXPECT_EQ(exif["Exif.Photo.FNumber"].toRational(), Exiv2::Rational(28, 10));
    }
    c.camera.SetPropResolution(0, 7);
    const TExposureProp programmed{2, 56, 10, 16667, 0};
    c.camera.SetExposureProp(0, &programmed);
    // -7 tenths of a stop must appear as the rational -7/10.
    c.camera.SetPropExpoBias(0, -7);
    c.camera.Capture(0, 0);
    const QByteArray bytes = c.camera.Card().back().Bytes;
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                           static_cast<long>(bytes.size()));
    image->readMetadata();
    EXPECT_EQ(image->exifData()["Exif.Photo.ExposureBiasValue"].toRational(), Exiv2::Rational(-7, 10));
}

TEST(VirtualCamera, TheSceneFollowsTheSettings)
{
    Connected c;
    // base is taken at the starting settings and is the reference for every comparison below.
    const QImage base = c.Shoot();
    EXPECT_GT(Detail(base), 4.0) << "a specimen with fine detail, not a flat colour";

    c.camera.SetPropOpticalZoom(0, 213);
    const QImage zoomed = c.Shoot();
    // Zoom 213 shows the specimen larger, so neighbouring pixels differ less. Zoom is set back to
    // 71 before the next shots.
    EXPECT_LT(Detail(zoomed), Detail(base) * 0.8) << "a narrower field shows the structures larger";
    c.camera.SetPropOpticalZoom(0, 71);

    // With focus mode 3, the position sets sharpness: 180 gives the sharp shot and 20 the blurred
    // one, which must keep less than half the detail. Mode 2 is restored afterwards.
    c.camera.SetPropFocusMode(0, 3);
    c.camera.SetPropFocusPosition(0, 180);
    const QImage sharp = c.Shoot();
    c.camera.SetPropFocusPosition(0, 20);
    const QImage blurred = c.Shoot();
    EXPECT_LT(Detail(blurred), Detail(sharp) / 2);
    c.camera.SetPropFocusMode(0, 2);

    c.camera.SetPropWhiteBalance(0, 1);
    const QImage daylight = c.Shoot();
    c.camera.SetPropWhiteBalance(0, 0);
    // White balance 1 must raise the red-to-blue ratio to more than 1.3 times base's; setting 0 is
    // restored before the comparison.
    EXPECT_GT(ChannelMean(daylight, 0) / ChannelMean(daylight, 2), ChannelMean(base, 0) / ChannelMean(base, 2) * 1.3);

    c.camera.SetPropExpoBias(0, 20);
    const QImage bright = c.Shoot();
    c.camera.SetPropExpoBias(0, -20);
    const QImage dark = c.Shoot();
    c.camera.SetPropExpoBias(0, 0);
    // A bias of +20 tenths must brighten the mean by more than 30% over base, and -20 tenths must
    // darken it below 60%.
    EXPECT_GT(MeanLuma(bright), MeanLuma(base) * 1.3);
    EXPECT_LT(MeanLuma(dark), MeanLuma(base) * 0.6);

    // A 1000-microsecond exposure at aperture 5.6 with flash setting 2 must fall under 20% of
    // base. Flash setting 1 must lift the same exposure more than threefold.
    const TExposureProp shortTime{1, 56, 10, 1000, 0};
    c.camera.SetExposureProp(0, &shortTime);
    c.camera.SetPropFlash(0, 2);
    const QImage underexposed = c.Shoot();
    c.camera.SetPropFlash(0, 1);
    const QImage flashed = c.Shoot();
    EXPECT_LT(MeanLuma(underexposed), MeanLuma(base) * 0.2);
    EXPECT_GT(MeanLuma(flashed), MeanLuma(underexposed) * 3);
}

TEST(VirtualCamera, HigherSensitivityGivesMoreGrain)
{
    Connected c;
    c.camera.SetPropResolution(0, kTIFF); // uncompressed, so the grain is not smoothed away
    // Two shots with the same settings differ only by noise. The sum skips the 8-byte TIFF header
    // and covers 1600 * 3 * 400 = 1,920,000 bytes, the size of 400 rows of three-byte pixels.
    auto frameDifference = [&](int iso) {
        c.camera.SetPropIsoSpeed(0, iso);
        c.camera.Capture(0, 0);
        c.camera.Capture(0, 0);
        const auto& card = c.camera.Card();
        const QByteArray& a = card[card.size() - 2].Bytes;
        const QByteArray& b = card.back().Bytes;
        double sum = 0;
        for (qsizetype i = 8; i < 8 + 1600 * 3 * 400; ++i)
            sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
        return sum;
    };
    // ISO code 3 must give more than twice the frame-to-frame difference of code 1.
    EXPECT_GT(frameDifference(3), frameDifference(1) * 2);
}

TEST(VirtualCamera, APictureNotKeptOnTheCardIsTheOnlyOneShownUntilTheModeChanges)
{
    Connected c;
    c.camera.Capture(0, 0);
    TCaptureProp record;
    c.camera.GetCaptureProp(0, &record);
    record.Mode = 2;
    c.camera.SetCaptureProp(0, &record);
    // In Mode 2 the count hides the picture already on the card.
    EXPECT_EQ(c.camera.GetPropPicCount(0), 0);
    c.camera.Capture(0, 0);
    EXPECT_EQ(c.camera.GetPropPicCount(0), 1);
    c.camera.SetPropCurrentPicture(0, 1);
    // The Mode 2 shot takes the next number, 0002, but Card() still holds only the first file.
    EXPECT_STREQ(c.camera.GetPropFileName(0), "P1010002.JPG");
    EXPECT_EQ(c.camera.Card().size(), 1u);
    record.Mode = 1;
    c.camera.SetCaptureProp(0, &record);
    // Back in Mode 1, the card's own P1010001.JPG is shown again.
    EXPECT_EQ(c.camera.GetPropPicCount(0), 1);
    c.camera.SetPropCurrentPicture(0, 1);
    EXPECT_STREQ(c.camera.GetPropFileName(0), "P1010001.JPG");
}

TEST(VirtualCamera, FaultsOnDemand)
{
    {
        // With cameras=0, the count is 0 and Connect throws.
        VirtualCamera none(TVirtualCameraConfig::FromString("cameras=0"));
        none.InitControl();
        EXPECT_EQ(none.GetPropCameraCount(), 0);
        EXPECT_THROW(none.Connect(0), EZephError);
    }
    {
        // unplug_after=5 lets five calls succeed; the third GetRemainCount is the sixth call and
        // throws. From then on calls fail and the camera count reads 0.
        Connected c(TVirtualCameraConfig::FromString("unplug_after=5"));
        // InitControl, Connect and SetPropResolution used three of the five.
        EXPECT_NO_THROW(c.camera.GetRemainCount(0));
        EXPECT_NO_THROW(c.camera.GetRemainCount(0));
        EXPECT_THROW(c.camera.GetRemainCount(0), EZephError);
        EXPECT_THROW(c.camera.SetPropFlash(0, 1), EZephError);
        EXPECT_EQ(c.camera.GetPropCameraCount(), 0);
        // Failed calls are still recorded: three set-up calls, three GetRemainCount, SetPropFlash
        // and GetPropCameraCount make eight.
        EXPECT_EQ(c.camera.CallNames().size(), 8);
        // Replug ends the simulated unplug, so calls succeed again.
        c.camera.Replug();
        EXPECT_NO_THROW(c.camera.GetRemainCount(0));
    }
    {
        VirtualCamera camera;
        camera.InitControl();
        EXPECT_THROW(camera.GetRemainCount(0), EZephError) << "calls need a connection";
    }
}

TEST(VirtualCamera, ConfigurationText)
{
    // Spaces, commas and semicolons all separate options, and a leading space is ignored. Bare
    // words set flags, and card_mb is in MiB: 8 * 1024 * 1024 bytes.
    const TVirtualCameraConfig c = TVirtualCameraConfig::FromString(" cameras=2, unplug_after=7 card_full;slow_transfer card_mb=8");
    EXPECT_EQ(c.Cameras, 2);
    EXPECT_EQ(c.UnplugAfter, 7);
    EXPECT_TRUE(c.CardFull);
    EXPECT_TRUE(c.SlowTransfer);
    EXPECT_FALSE(c.InitFails);
    EXPECT_EQ(c.CardCapacity, 8ll * 1024 * 1024);
    // Unparsable, empty or negative values leave cameras at 1, unplug_after at -1, transfer_mbps
    // at 0.0 and call_ms at 0.
    const TVirtualCameraConfig d = TVirtualCameraConfig::FromString("cameras=x unplug_after= transfer_mbps=-3 call_ms=x");
    EXPECT_EQ(d.Cameras, 1);
    EXPECT_EQ(d.UnplugAfter, -1);
    EXPECT_EQ(d.TransferMBps, 0.0);
    EXPECT_EQ(d.CallDelayMs, 0);
    // Speeds may be fractional: 20.5 is kept as is.
    const TVirtualCameraConfig slow = TVirtualCameraConfig::FromString("call_ms=5,capture_ms=1500,transfer_mbps=20.5");
    EXPECT_EQ(slow.CallDelayMs, 5);
    EXPECT_EQ(slow.CaptureMs, 1500);
    EXPECT_EQ(slow.TransferMBps, 20.5);
}

// The latency options are lower bounds: a capture takes at least its capture time, a transfer at least its bytes
// over the speed, every call at least the call delay.
TEST(VirtualCamera, LatencyOptionsSlowTheCallsDown)
{
    Connected c(TVirtualCameraConfig::FromString("call_ms=20 capture_ms=150 transfer_mbps=0.2"));
    QElapsedTimer clock;
    clock.start();
    c.camera.GetRemainCount(0);
    EXPECT_GE(clock.elapsed(), 20);
    clock.restart();
    c.camera.Capture(0, 0);
    // A capture pays both the 150 ms capture time and the 20 ms call delay, so at least 170 ms.
    EXPECT_GE(clock.elapsed(), 170);
    c.camera.SetPropCurrentPicture(0, 1);
    const int size = c.camera.GetPropPicSize(0);
    // Above 10000 bytes, the transfer bound is over 50 ms, well clear of timer granularity.
    ASSERT_GT(size, 10000);
    QByteArray buffer(size, '\0');
    clock.restart();
    c.camera.GetPicture(0, size, reinterpret_cast<std::uint8_t*>(buffer.data()), nullptr, nullptr);
    // At 0.2 MB/s the bound is 200 bytes per millisecond: a 20000-byte file must take at least 100
    // ms.
    EXPECT_GE(clock.elapsed(), static_cast<qint64>(size / 200.0));
    EXPECT_EQ(buffer, c.camera.Card()[0].Bytes);
}

TEST(VirtualCamera, TransferDeliversTheBytesInChunksAndFailsWhenUnpluggedMidway)
{
    Connected c(TVirtualCameraConfig::FromString("slow_transfer"));
    c.camera.SetPropResolution(0, kSHQ);
    c.camera.Capture(0, 0);
    c.camera.SetPropCurrentPicture(0, 1);
    const int size = c.camera.GetPropPicSize(0);
    QByteArray buffer(size, '\0');
    struct Seen {
        std::vector<int> received;
    } seen;
    // Records each reported Received count through the user pointer, and hands the report's Other
    // value back as the callback's result.
    auto callback = [](std::int32_t, const TTransferProgress* p, void* user) -> std::int32_t {
        static_cast<Seen*>(user)->received.push_back(p->Received);
        return p->Other;
    };
    c.camera.GetPicture(0, size, reinterpret_cast<std::uint8_t*>(buffer.data()), callback, &seen);
    EXPECT_EQ(buffer, c.camera.Card()[0].Bytes);
    // slow_transfer must deliver at least three chunks, and the last report must equal the full
    // size.
    ASSERT_GE(seen.received.size(), 3u);
    EXPECT_EQ(seen.received.back(), size);

    // UnplugAfter(0) makes the very next call fail, so the second transfer throws.
    c.camera.UnplugAfter(0);
    EXPECT_THROW(c.camera.GetPicture(0, size, reinterpret_cast<std::uint8_t*>(buffer.data()), callback, &seen),
                 EZephError);
}

TEST(VirtualCamera, LivePictureShowsTheSceneOnlyWhileTheLiveOutputIsOn)
{
    Connected c;
    const QImage off = c.camera.LivePicture(160, 120);
    EXPECT_EQ(off.size(), QSize(160, 120));
    // With the live output off, LivePicture still has the requested size but is entirely black.
    EXPECT_EQ(MeanLuma(off), 0.0);
    EXPECT_TRUE(c.camera.VideoOutput(160, 120).isNull()); // no signal on the video output
    // LCD mode 2 turns the live output on. The picture then shows the scene in BGR888, and the
    // video output carries the same image.
    c.camera.SetLcdMode(0, 2);
    const QImage on = c.camera.LivePicture(160, 120);
    EXPECT_EQ(on.format(), QImage::Format_BGR888);
    EXPECT_GT(MeanLuma(on), 40.0);
    EXPECT_EQ(c.camera.VideoOutput(160, 120), on);
}

} // namespace
} // namespace lumivo::camera
