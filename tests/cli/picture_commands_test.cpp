// lumivo-cli info and convert, run as the built program.
#include "formats/core/ExifCopy.h"
#include "formats/core/JpegCodec.h"
#include "formats/core/JPEG_IO.h"
#include "formats/core/gfx_tiff.h"
#include "formats/ui/uCompress.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Orientation.h"
#include "tests/support/TempHome.h"
#include "workspace/io/PictureIO.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace lumivo {
namespace {

using TRun = test::TCliRun;

// Runs the built program with the environment RunCliProcess gives when no environment is passed.
TRun RunCli(const QStringList& args) { return test::RunCliProcess(args); }

TEST(CliOutput, QtsOwnWarningsStayOffStandardError)
{
    // Without XDG_RUNTIME_DIR Qt notes that it picks a folder of its own: that is not the command's message.
    QTemporaryDir folder;
    // This file is never created, so info must fail with exit code 1 and name the file.
    const QString missing = folder.filePath(QStringLiteral("missing.jpg"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing XDG_RUNTIME_DIR makes Qt print its own note about the runtime folder; standard
    // error must still hold only the command's message.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMIVO_CLI_PATH), {QStringLiteral("info"), missing});
    // ASSERT here, because the output of a process that has not finished cannot be checked.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_FALSE(err.contains(QStringLiteral("QStandardPaths"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("missing.jpg"))) << err.toStdString();
}

// Each channel follows a different formula in x and y. For example, pixel (2, 1) is red 2*7+1*3 =
// 17, green 2*2+1 = 5 and blue 11. So any turn, mirror or resize changes the pixels.
QImage Scene(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor((x * 7 + y * 3) % 256, (x * x + y) % 256, (y * 11) % 256));
    return picture;
}

// Encodes the picture as BMP into memory through a QBuffer, without touching the disk. The result
// of save is not checked, so a failed encode gives empty bytes.
QByteArray BmpBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

// A JPEG whose EXIF block holds Make (with a tab and a line break in it) and Model.
QByteArray JpegWithExif(const QImage& picture)
{
    // The EXIF APP1 segment built below is spliced into this encoded JPEG.
    const QByteArray jpeg = formats::EncodeJpeg(picture, 85);
    // Little-endian TIFF header, "II" then the magic 42 ('*'), with the first IFD at offset 8,
    // right after the header.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // Both writers append in little-endian order to match the "II" header; put32 writes the low
    // half first.
    auto put16 = [&tiff](quint16 v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); };
    // The tag counts include the terminating NUL, as EXIF ASCII values require: the 18 characters
    // of the Make text plus NUL make 19, and "VX-100" plus NUL makes 7.
    const QByteArray make("Velura\tOptic\nWorks", 19);
    const QByteArray model("VX-100", 7);
    // The values come right after the IFD: 8 header bytes + 2 for the entry count + 2 entries of
    // 12 bytes + 4 for the next-IFD offset = 38. So Make starts at 38 and Model at 38 + 19 = 57.
    const quint32 dataAt = 8 + 2 + 2 * 12 + 4;
    // The entry count is 2. Each entry is tag, type 2 (ASCII), count, then the value's offset,
    // because both values are longer than the four bytes an entry can hold inline.
    put16(2);
    put16(0x010F);
    put16(2);
    put32(quint32(make.size()));
    put32(dataAt);
    put16(0x0110);
    put16(2);
    put32(quint32(model.size()));
    put32(dataAt + quint32(make.size()));
    // A next-IFD offset of 0 ends the chain, so there is only one IFD.
    put32(0);
    tiff += make + model;
    // An EXIF APP1 payload starts with "Exif" and two NUL bytes before the TIFF data.
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The big-endian segment length counts its own two bytes and the payload, but not the FF E1
    // marker.
    const int length = body.size() + 2;
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    // The APP1 goes right after the two-byte SOI marker, ahead of every segment of the encoded
    // JPEG.
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

TEST(CliInfoTest, PrintsNameSizeDimensionsAndOneLinePerTag)
{
    test::TTempHome home;
    const QByteArray bytes = JpegWithExif(Scene(33, 21));
    // The file is written under a camera-style name, which the first output line must repeat
    // without its folder.
    const TRun run = RunCli({"info", home.write("P1010001.JPG", bytes)});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << run.Out.toStdString();
    EXPECT_EQ(lines[0], "name: P1010001.JPG");
    // Below 1 MB the size is bytes / 1024 with two decimals and "KB".
    EXPECT_EQ(lines[1], "size: " + QString::asprintf("%.2f KB", bytes.size() / 1024.0));
    EXPECT_EQ(lines[2], "width: 33");
    EXPECT_EQ(lines[3], "height: 21");
    // A tag line is the tag name, a tab and the value. Splitting into exactly two parts, within
    // exactly six lines, shows the value's own tab and line break were printed as spaces.
    const QStringList make = lines[4].split('\t');
    ASSERT_EQ(make.size(), 2) << "the value's own tab and line break became spaces";
    EXPECT_FALSE(make[0].isEmpty());
    EXPECT_EQ(make[1], "Velura Optic Works");
    EXPECT_TRUE(lines[5].endsWith("\tVX-100"));
}

TEST(CliInfoTest, PictureWithoutMetadataAndTheOtherReaders)
{
    test::TTempHome home;
    // A BMP has no tags, so the whole output is exactly the four base lines.
    const QByteArray bmp = BmpBytes(Scene(5, 4));
    TRun run = RunCli({"info", home.write("a.bmp", bmp)});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, QString("name: a.bmp\nsize: %1\nwidth: 5\nheight: 4\n").arg(QString::asprintf("%.2f KB", bmp.size() / 1024.0)));

    // Quality 100 on the 1200 x 1000 gradient gives over 1 MB; the ASSERT keeps the MB check from
    // passing vacuously if the encoding shrinks.
    const QByteArray big = formats::EncodeJpeg(Scene(1200, 1000), 100);
    ASSERT_GT(big.size(), 1024 * 1024) << "the MB form needs a file over 1 MB";
    run = RunCli({"info", home.write("big.jpeg", big)});
    EXPECT_EQ(run.ExitCode, 0);
    // The MB form divides by 1048576, again with two decimals.
    EXPECT_TRUE(run.Out.contains(QString("size: %1\n").arg(QString::asprintf("%.2f MB", big.size() / 1048576.0))));
}

TEST(CliInfoTest, UnreadableFilesExitOneAndBadArgumentsTwo)
{
    test::TTempHome home;
    struct Case {
        QStringList args;
        int exitCode;
        QString errPart;
    };
    const QByteArray jpeg = formats::EncodeJpeg(Scene(8, 8), 90);
    // The empty errPart is contained in any text, so those two cases only require some message on
    // standard error.
    for (const Case& c : {Case{{"info", home.file("missing.jpg")}, 1, "missing.jpg"},
                          Case{{"info", home.write("cut.jpg", jpeg.left(jpeg.size() / 2))}, 1, ""},
                          Case{{"info", home.write("a.png", jpeg)}, 1, "a.png"},
                          Case{{"info", home.write("bad.tif", "II*\0\xff\xff\xff\x7f")}, 1, ""},
                          Case{{"info"}, 2, "Použití"},
                          Case{{"info", "a.jpg", "b.jpg"}, 2, "Použití"}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TRun run = RunCli(c.args);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        // No failure may print partial output to standard output.
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_FALSE(run.Err.trimmed().isEmpty());
        EXPECT_TRUE(run.Err.contains(c.errPart)) << run.Err.toStdString();
    }
}

// The JPEG that convert writes is the one the quality dialog computes for the same picture and quality.
TEST(CliConvertTest, JpegEqualsTheQualityDialogsComputation)
{
    test::TTempHome home;
    const QString input = home.write("in.bmp", BmpBytes(Scene(61, 47)));
    // The picture is loaded as the application loads it, so the dialog and the program start from
    // the same pixels.
    const QImage document = workspace::LoadPictureFile(input).Picture;
    formats::TfrmCompress dialog;
    dialog.AssignPicture(document);
    for (int quality : {10, 57, 95, 100}) {
        SCOPED_TRACE(quality);
        const QString output = home.file(QString("out%1.jpg").arg(quality));
        QStringList args{"convert", input, output};
        // 95 is left out rather than passed, so the default itself is tested.
        if (quality != 95)
            args << "--quality" << QString::number(quality); // 95 is the default
        const TRun run = RunCli(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QByteArray written = home.read(QString("out%1.jpg").arg(quality));
        EXPECT_EQ(formats::DecodeJpeg(written).size(), QSize(61, 47));

        // This drives the dialog as a user would, setting the slider and pressing the size button.
        // That fills CompressedPicture and the size label, which must use the system locale's
        // decimal point.
        dialog.tbCompress->setValue(quality);
        dialog.btnSizeClick();
        EXPECT_EQ(written.size(), dialog.CompressedPicture.size());
        EXPECT_EQ(dialog.lbSize->text(),
                  formats::CompressedSizeText(written.size(), QLocale::system().decimalPoint().at(0)));
        // The two results must be the same file byte for byte, not just the same size.
        EXPECT_EQ(written, dialog.CompressedPicture);
    }
}

TEST(CliConvertTest, UncompressedOutputsKeepEveryPixel)
{
    test::TTempHome home;
    const QImage scene = Scene(9, 5);
    const QString input = home.write("in.bmp", BmpBytes(scene));
    for (const QString& name : {QStringLiteral("out.bmp"), QStringLiteral("out.PPM")}) {
        SCOPED_TRACE(name.toStdString());
        const TRun run = RunCli({"convert", input, home.file(name)});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // The format is named explicitly, so the upper-case "PPM" extension does not affect
        // reading.
        const QImage back(home.file(name), name.endsWith("bmp") ? "bmp" : "ppm");
        ASSERT_FALSE(back.isNull());
        // Both outputs are lossless, so after converting to the scene's format every pixel must
        // match.
        EXPECT_EQ(back.convertToFormat(QImage::Format_BGR888), scene);
    }
    const QByteArray bmp = home.read("out.bmp");
    ASSERT_GT(bmp.size(), 30);
    // In a BMP with the usual info header, byte 28 is the bit count and byte 30 is the low byte of
    // the compression field.
    EXPECT_EQ(int(uchar(bmp[28])), 24) << "24 bits per pixel";
    EXPECT_EQ(int(uchar(bmp[30])), 0) << "no compression";
    // "P6" is the binary PPM magic.
    EXPECT_TRUE(home.read("out.PPM").startsWith("P6"));
}

TEST(CliConvertTest, TiffOutputKeepsEveryEditedPixelAndJpegOrTiffKeepTheSourceTags)
{
    test::TTempHome home;
    const QString input = home.write("in.jpg", JpegWithExif(Scene(9, 5)));
    const QImage decoded = workspace::LoadPictureFile(input).Picture;
    for (const QString& name : {QStringLiteral("out.tif"), QStringLiteral("out.TIFF"), QStringLiteral("out.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        // --rotate-right corresponds to QTransform().rotate(90), which turns clockwise in image
        // coordinates where y points down.
        const TRun run = RunCli({"convert", input, home.file(name), "--rotate-right"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // Only the lossless TIFF outputs are compared pixel for pixel; the JPEG output is checked
        // only through its tags.
        if (!name.endsWith("jpg")) {
            EXPECT_EQ(formats::ReadTiff(home.read(name)), decoded.transformed(QTransform().rotate(90)));
        }
        const TRun info = RunCli({"info", home.file(name)});
        ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
        EXPECT_TRUE(info.Out.contains("VX-100")) << info.Out.toStdString();
        // The 9 x 5 source turned right is 5 x 9. A Pixel X Dimension of 5 shows the dimension
        // tags follow the written picture, since the source block holds only Make and Model.
        EXPECT_TRUE(info.Out.contains("Pixel X Dimension\t5")) << info.Out.toStdString();
    }
    // A source without tags gives a file without them.
    const QString plain = home.write("plain.bmp", BmpBytes(Scene(4, 4)));
    ASSERT_EQ(RunCli({"convert", plain, home.file("plain.tif")}).ExitCode, 0);
    // The BMP carries no tags, so the TIFF must not gain dimension tags either.
    EXPECT_FALSE(RunCli({"info", home.file("plain.tif")}).Out.contains("Pixel X Dimension"));
}

// Four flat quarters of different colours, twice as wide as high, so every turn and mirror shows.
QImage Quarters(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    const QColor colours[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 210), QColor(240, 240, 240)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    return picture;
}

// The colours at the middles of the four quarters, which survive JPEG and resampling.
std::vector<QColor> QuarterColours(const QImage& picture)
{
    std::vector<QColor> colours;
    for (int qy : {1, 3})
        for (int qx : {1, 3})
            colours.push_back(picture.pixelColor(picture.width() * qx / 4, picture.height() * qy / 4));
    return colours;
}

void ExpectSameView(const QImage& expected, const QImage& actual)
{
    // Cross-multiplying compares shapes, not sizes, so the resized 16 x 8 output matches a 32 x 16
    // view (16*16 = 8*32).
    ASSERT_EQ(actual.width() * expected.height(), actual.height() * expected.width()) << "the same shape";
    const std::vector<QColor> want = QuarterColours(expected), got = QuarterColours(actual);
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // A tolerance of 12 per channel absorbs JPEG and resampling error at flat centres, yet no
        // two quarter colours are that close.
        EXPECT_NEAR(got[i].red(), want[i].red(), 12);
        EXPECT_NEAR(got[i].green(), want[i].green(), 12);
        EXPECT_NEAR(got[i].blue(), want[i].blue(), 12);
    }
}

TEST(CliConvertTest, ATurnedCameraPictureLooksTheSameAfterConversion)
{
    // What a viewer shows (the stored pixels turned by the Orientation tag) is the same before and after, for
    // every tag and every way convert writes: lossless TIFF, JPEG, and the JPEG resized straight from its rows.
    test::TTempHome home;
    // Orientation values 1 to 8 cover every turn and mirror.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString input =
            home.write("in.jpg", test::WithOrientation(formats::EncodeJpeg(Quarters(32, 16), 100), orientation));
        const QImage shown = test::AsViewed(workspace::LoadPictureFile(input).Picture, orientation);
        struct Case {
            QString name;
            QStringList edits;
        };
        for (const Case& c : {Case{"out.tif", {}}, Case{"out.jpg", {}}, Case{"small.jpg", {"--resize", "16x8"}}}) {
            SCOPED_TRACE(c.name.toStdString());
            const TRun run = RunCli(QStringList{"convert", input, home.file(c.name)} + c.edits);
            ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            const QByteArray written = home.read(c.name);
            // The output's own tag is read back, because the written pixels and tag may differ
            // from the input's; only their combined view must match.
            const int tag = test::OrientationOf(written);
            const QImage stored = workspace::LoadPictureFile(home.file(c.name)).Picture;
            // TIFF is lossless, so the viewed picture must match exactly; every output also gets
            // the near-colour check.
            if (c.name.endsWith("tif")) {
                EXPECT_EQ(test::AsViewed(stored, tag), shown) << "every pixel where the viewer shows it";
            }
            ExpectSameView(shown, test::AsViewed(stored, tag));
        }
    }
}

TEST(CliConvertTest, EditsRunInTheGivenOrderBeforeWriting)
{
    test::TTempHome home;
    const QString input = home.write("in.bmp", BmpBytes(Scene(9, 5)));
    const TRun run = RunCli({"convert", input, home.file("out.bmp"), "--rotate-left", "--mirror"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QImage back(home.file("out.bmp"), "bmp");
    // rotate-left is applied first, then the horizontal mirror; on the 9 x 5 scene the reverse
    // order gives a different picture.
    const QImage expected = Scene(9, 5).transformed(QTransform().rotate(-90)).mirrored(true, false);
    EXPECT_EQ(back.convertToFormat(QImage::Format_BGR888), expected.convertToFormat(QImage::Format_BGR888));
}

TEST(CliConvertTest, AJpegResizedFirstGivesTheBytesOfTheWholePictureResized)
{
    // A JPEG resized first is resampled from its rows as they are decoded: the output must be the file
    // that decoding it whole, resampling and encoding gives, for a shrink, an enlargement and a later edit.
    // A JPEG only resized into a JPEG is also encoded row by row as the rows are made, with the source's tags.
    test::TTempHome home;
    // Odd sizes keep the resampling weights uneven.
    const QByteArray jpeg = formats::EncodeJpeg(Scene(301, 203), 90);
    const QByteArray tall = JpegWithExif(Scene(97, 900)); // more rows than the resampler keeps at once
    const QString input = home.write("in.jpg", jpeg);
    const QString tallInput = home.write("tall.jpg", tall);
    struct Case {
        QString input;
        QStringList edits;
        QSize size;
        bool mirrorAfter;
    };
    // LUMIVO_KERNEL_THREADS set to 1 and to 2 must give the same bytes.
    for (const char* threads : {"1", "2"})
    for (const Case& c : {Case{input, {"--resize", "150x101"}, {150, 101}, false},
                          Case{input, {"--resize", "640x333", "--kernel", "Mitchell"}, {640, 333}, false},
                          Case{input, {"--resize", "77x200", "--mirror"}, {77, 200}, true},
                          Case{tallInput, {"--resize", "40x130"}, {40, 130}, false}}) {
        SCOPED_TRACE(c.edits.join(' ').toStdString() + " on threads " + threads);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LUMIVO_KERNEL_THREADS", threads);
        const TRun run = test::RunCliProcess(QStringList{"convert", c.input, home.file("out.jpg")} + c.edits, environment);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QByteArray file = c.input == input ? jpeg : tall;
        QImage source = formats::DecodeJpeg(file);
        QImage expected(c.size, QImage::Format_BGR888);
        // The filter named by --kernel, or the default one, with the same radius the program would
        // use.
        const auto& filter = c.edits.contains("Mitchell") ? *imaging::FindResampleFilter("Mitchell")
                                                          : imaging::DefaultResampleFilter();
        // The reference decodes the source whole and resamples it in one pass to the target size.
        imaging::ResampleBitmap(source, expected, filter.Filter, filter.Radius);
        if (c.mirrorAfter)
            expected = expected.mirrored(true, false);
        // The expected file is the resampled picture encoded at the default quality 95, with the
        // source's EXIF block given the new width and height.
        EXPECT_EQ(home.read("out.jpg"), formats::EmbedExif(formats::EncodeJpeg(expected, 95),
                                                           formats::ReadExifBlock(file), c.size.width(),
                                                           c.size.height()));
    }
    // A damaged source or a folder that cannot be written: exit 1, and no file is left behind.
    QByteArray cut = tall.left(tall.size() / 2);
    // The first pair has half a JPEG as its source. The second writes into a folder that does not
    // exist.
    for (const auto& [from, to] : {std::pair{home.write("cut.jpg", cut), home.file("none.jpg")},
                                   std::pair{tallInput, home.file("missing/none.jpg")}}) {
        SCOPED_TRACE(to.toStdString());
        const TRun run = RunCli({"convert", from, to, "--resize", "40x130"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_FALSE(run.Err.trimmed().isEmpty());
        // Neither failure may leave a partial or empty output file.
        EXPECT_FALSE(QFile::exists(to));
    }
}

TEST(CliConvertTest, BadArgumentsExitTwoAndReadErrorsExitOneWithoutWritingAnything)
{
    test::TTempHome home;
    const QString input = home.write("in.jpg", formats::EncodeJpeg(Scene(8, 8), 90));
    const QString out = home.file("out.jpg");
    struct Case {
        QStringList args;
        int exitCode;
    };
    // Exit 2 covers usage errors: missing or extra paths, --quality missing, out of range (9, 101)
    // or not a number, an unknown option, an unsupported or missing extension, and a crop with two
    // numbers. Exit 1 covers a missing source, a non-JPEG named .jpg, and a crop the 8 x 8 picture
    // cannot give.
    for (const Case& c : {Case{{"convert"}, 2}, Case{{"convert", input}, 2}, Case{{"convert", input, out, "extra.jpg"}, 2},
                          Case{{"convert", input, out, "--quality"}, 2}, Case{{"convert", input, out, "--quality", "9"}, 2},
                          Case{{"convert", input, out, "--quality", "101"}, 2},
                          Case{{"convert", input, out, "--quality", "high"}, 2},
                          Case{{"convert", input, out, "--sharpen"}, 2}, Case{{"convert", input, home.file("out.png")}, 2},
                          Case{{"convert", input, home.file("out")}, 2}, Case{{"convert", input, out, "--crop", "1,2"}, 2},
                          Case{{"convert", home.file("none.jpg"), out}, 1},
                          Case{{"convert", home.write("bad.jpg", "not a jpeg"), out}, 1},
                          Case{{"convert", input, out, "--crop", "4,4,8,8"}, 1}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TRun run = RunCli(c.args);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_FALSE(run.Err.trimmed().isEmpty());
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.Err.contains("Použití")) << run.Err.toStdString();
        }
        // Neither output path may exist after any case, including the .png one.
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_FALSE(QFile::exists(home.file("out.png")));
    }
}

TEST(CliConvertTest, FailedWriteKeepsTheOldFile)
{
    test::TTempHome home;
    const QString input = home.write("in.bmp", BmpBytes(Scene(4, 4)));
    // "keep" is a regular file, so keep/out.jpg lies in a folder that cannot exist and the write
    // must fail.
    home.write("keep", "old");
    const TRun run = RunCli({"convert", input, home.file("keep") + "/out.jpg"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("out.jpg")) << run.Err.toStdString();
    // The file standing where the folder would be keeps its contents.
    EXPECT_EQ(home.read("keep"), "old");
}

} // namespace
} // namespace lumivo
