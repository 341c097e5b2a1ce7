// lumivo-cli convert with a pixel size and a scale bar, and info printing the pixel size, run as the built program.
#include "formats/core/JpegCodec.h"
#include "formats/core/PixelDensity.h"
#include "formats/core/gfx_tiff.h"
#include "tests/cli/CliRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

using test::RunCliProcess;

// Input fill colour far from white, so the white pixels the tests look for in the output come from
// what convert draws and not from the picture.
const QColor kBackground(60, 90, 120);

// Writes a uniform picture of the given size as a JPEG of quality 95 and returns its path; a file
// that cannot be opened fails the test, but the path is still returned.
QString WriteJpeg(const QTemporaryDir& dir, const QString& name, int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    picture.fill(kBackground);
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(formats::EncodeJpeg(picture, 95));
    return file.fileName();
}

// The longest horizontal run of white pixels in the picture, where it starts and on which row.
struct TRun {
    int Length = 0;
    QPoint Start;
};
// Keeps the longest run over all rows; with the strict comparison below, an equally long run found
// later does not replace the first.
TRun LongestWhiteRun(const QImage& picture)
{
    TRun best;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* row = picture.constScanLine(y);
        int length = 0;
        // x runs one past the last column so a run touching the right edge is still closed: with
        // width 4 and columns 2 and 3 white, x = 4 counts as not white, length is 2 and the start
        // is 4 - 2 = 2.
        for (int x = 0; x <= picture.width(); ++x) {
            // Reads three bytes per pixel, so the picture needs a 24-bit layout; their order does
            // not matter because all three must be 255.
            const bool white = x < picture.width() && row[3 * x] == 255 && row[3 * x + 1] == 255 && row[3 * x + 2] == 255;
            if (white) {
                ++length;
            } else {
                if (length > best.Length)
                    best = {length, QPoint(x - length, y)};
                length = 0;
            }
        }
    }
    return best;
}

TEST(CliScale, ConvertBurnsAnExactBarIntoTheBottomRightAndWritesThePixelSize)
{
    QTemporaryDir dir;
    // 4000 pixels at 0.5 µm: 2000 µm wide, so the bar is 200 µm, 400 pixels.
    const QString in = WriteJpeg(dir, QStringLiteral("in.jpg"), 4000, 3000);
    const QString out = dir.filePath(QStringLiteral("out.tif"));
    const auto run = RunCliProcess({QStringLiteral("convert"), in, out, QStringLiteral("--pixel-size"),
                                    QStringLiteral("0.5"), QStringLiteral("--scale-bar")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QImage picture = formats::ReadTiffFile(out);
    const TRun bar = LongestWhiteRun(picture);
    // One pixel either way allows for rounding in the drawn bar.
    EXPECT_NEAR(bar.Length, 400, 1);
    // A start past column 3000 of 4000 and row 2500 of 3000 puts the bar in the bottom-right part,
    // and ending before column 4000 keeps it short of the right edge.
    EXPECT_GT(bar.Start.x(), 3000);
    EXPECT_GT(bar.Start.y(), 2500);
    EXPECT_LT(bar.Start.x() + bar.Length, 4000);

    const formats::TPixelDensity density = formats::ReadPixelDensityFromFile(out);
    // The density is per centimetre: 10000 µm per cm at 0.5 µm per pixel gives 20000 pixels per
    // cm.
    EXPECT_DOUBLE_EQ(density.XPerCm, 20000);
    const auto info = RunCliProcess({QStringLiteral("info"), out});
    ASSERT_EQ(info.ExitCode, 0);
    // The newlines on both sides make the pixel size a line of its own in info's output.
    EXPECT_TRUE(info.Out.contains(QStringLiteral("\npixel size: 0.5 µm\n"))) << info.Out.toStdString();
}

TEST(CliScale, TheBarGoesIntoTheCornerAsked)
{
    QTemporaryDir dir;
    const QString in = WriteJpeg(dir, QStringLiteral("in.jpg"), 1000, 800);
    struct Case {
        const char* Corner;
        bool Right;
        bool Bottom;
    };
    // Each case pairs the corner argument with where the bar should start; bottom-right is covered
    // by the test above.
    for (const Case& c : {Case{"bl", false, true}, Case{"tr", true, false}, Case{"tl", false, false}}) {
        SCOPED_TRACE(c.Corner);
        const QString out = dir.filePath(QStringLiteral("out-%1.tif").arg(QLatin1String(c.Corner)));
        const auto run = RunCliProcess({QStringLiteral("convert"), in, out, QStringLiteral("--scale-bar"),
                                        QString::fromLatin1(c.Corner), QStringLiteral("--pixel-size"),
                                        QStringLiteral("1,5")});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // 1500 µm wide: a fifth is 300, so 200 µm, 133 pixels.
        const TRun bar = LongestWhiteRun(formats::ReadTiffFile(out));
        // 200 µm at 1.5 µm per pixel is 133.3 pixels.
        EXPECT_NEAR(bar.Length, 133, 1);
        // The halves of the 1000 by 800 picture tell the corners apart: x past 500 is the right
        // side, y past 400 the bottom.
        EXPECT_EQ(c.Right, bar.Start.x() > 500);
        EXPECT_EQ(c.Bottom, bar.Start.y() > 400);
    }
}

TEST(CliScale, ThePixelSizeFollowsTheEditsAndTheFile)
{
    QTemporaryDir dir;
    const QString in = WriteJpeg(dir, QStringLiteral("in.jpg"), 40, 30);
    // The edited copy is a JPEG, so the pixel size has to survive in that format for info to find
    // it.
    const QString edited = dir.filePath(QStringLiteral("edited.jpg"));
    // Half the width: pixels twice as wide; a quarter turn then swaps the axes; a crop keeps them.
    const auto run = RunCliProcess({QStringLiteral("convert"), in, edited, QStringLiteral("--pixel-size"),
                                    QStringLiteral("0.5"), QStringLiteral("--resize"), QStringLiteral("20x30"),
                                    QStringLiteral("--rotate-left"), QStringLiteral("--crop"),
                                    QStringLiteral("0,0,10,10")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(RunCliProcess({QStringLiteral("info"), edited}).Out.contains(QStringLiteral("pixel size: 0.5 x 1 µm")));

    // Without --pixel-size the input file's own scale goes on, through a resize too.
    const QString again = dir.filePath(QStringLiteral("again.tif"));
    // edited is 10 by 10 with 0.5 x 1 µm pixels; resizing to 20x20 doubles both counts and halves
    // both sizes to 0.25 x 0.5 µm.
    ASSERT_EQ(RunCliProcess({QStringLiteral("convert"), edited, again, QStringLiteral("--resize"),
                             QStringLiteral("20x20")})
                  .ExitCode,
              0);
    EXPECT_TRUE(RunCliProcess({QStringLiteral("info"), again}).Out.contains(QStringLiteral("pixel size: 0.25 x 0.5 µm")));

    // The input written by WriteJpeg carries no pixel size, so info prints no such line for it.
    const auto plain = RunCliProcess({QStringLiteral("info"), in});
    ASSERT_EQ(plain.ExitCode, 0);
    EXPECT_FALSE(plain.Out.contains(QStringLiteral("pixel size")));
}

TEST(CliScale, RefusesWhatCannotBeDone)
{
    QTemporaryDir dir;
    const QString in = WriteJpeg(dir, QStringLiteral("in.jpg"), 400, 300);
    const QString tiny = WriteJpeg(dir, QStringLiteral("tiny.jpg"), 30, 20);
    const QString out = dir.filePath(QStringLiteral("out.tif"));
    struct Case {
        QStringList Args;
        int ExitCode;
        QString Message;
    };
    // Exit code 2 goes with arguments that are wrong in themselves, 1 with valid arguments that
    // cannot be carried out on this picture.
    const Case cases[] = {
        {{in, out, QStringLiteral("--pixel-size"), QStringLiteral("0")}, 2,
         QStringLiteral("Velikost pixelu musí být větší než nula.")},
        {{in, out, QStringLiteral("--pixel-size"), QStringLiteral("abc")}, 2,
         QStringLiteral("Velikost pixelu musí být číslo v µm, ne „abc“.")},
        {{in, out, QStringLiteral("--pixel-size")}, 2, QStringLiteral("Za --pixel-size chybí hodnota.")},
        {{in, dir.filePath(QStringLiteral("out.bmp")), QStringLiteral("--pixel-size"), QStringLiteral("0.5")}, 2,
         QStringLiteral("Soubor .bmp ani .ppm velikost pixelu nenese")},
        {{in, out, QStringLiteral("--scale-bar")}, 1,
         QStringLiteral("Měřítko nelze vložit: obrázek nemá velikost pixelu (zadejte --pixel-size).")},
        {{tiny, out, QStringLiteral("--scale-bar"), QStringLiteral("--pixel-size"), QStringLiteral("1")}, 1,
         QStringLiteral("Měřítko se do obrázku nevejde: obrázek je příliš malý.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(QLatin1Char(' ')).toStdString());
        const auto run = RunCliProcess(QStringList{QStringLiteral("convert")} + c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
        // A refused run leaves no output file behind.
        EXPECT_FALSE(QFile::exists(out));
    }
}

} // namespace
} // namespace lumivo
