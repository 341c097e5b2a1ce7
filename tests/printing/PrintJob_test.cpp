/*
 * Tests how a print job becomes PDF pages. DateTimeText and AnnotationTexts produce the annotation
 * lines. PrintPicture draws one page per copy with the picture embedded once, refuses bad jobs
 * before any page is written, reduces larger pictures to the printed rectangle, and draws a scale
 * bar only when asked and calibrated. ReduceByWholeFactors and ReduceLinear are checked pixel by
 * pixel. TPdf writes A4 with no margins into memory so its bytes can be searched, and
 * RasterisedPage uses pdftoppm, when it can run, to look at the drawn result.
 */
#include "printing/core/PrintJob.h"

#include "platform/core/Error.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lumivo::printing {
namespace {

using config::PrintDateTime;
using config::PrintFitToPage;
using config::PrintImageName;

// A picture of one colour, with three bytes per pixel in BGR order.
QImage Solid(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    picture.fill(QColor(20, 40, 200));
    return picture;
}

// Members are constructed in declaration order: Bytes exists before Buffer wraps it, and Buffer
// exists before Writer is given it.
struct TPdf {
    QByteArray Bytes;
    QBuffer Buffer{&Bytes};
    QPdfWriter Writer{&Buffer};
    explicit TPdf(int dpi)
    {
        // The buffer must be open before the writer writes anything into it.
        Buffer.open(QIODevice::WriteOnly);
        Writer.setResolution(dpi);
        Writer.setPageSize(QPageSize(QPageSize::A4));
        Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    // The bytes are read as Latin-1, so binary streams map one byte to one character and the
    // search over them still works.
    int Count(const char* pattern) const { return int(QString::fromLatin1(Bytes).count(QRegularExpression(pattern))); }
};

TEST(DateTimeText, ShortDateAndTimeWithSecondsWithoutZone)
{
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 4, 7));
    // The Czech form has a two-digit year and an hour without padding, while the UK form has a
    // four-digit year and a padded hour; neither includes a time zone.
    EXPECT_EQ(DateTimeText(when, QLocale(QLocale::Czech, QLocale::Czechia)), QStringLiteral("05.03.26 9:04:07"));
    EXPECT_EQ(DateTimeText(when, QLocale(QLocale::English, QLocale::UnitedKingdom)), QStringLiteral("05/03/2026 09:04:07"));
}

TEST(AnnotationTexts, NameFirstThenDateEachWhenAsked)
{
    TPrintJob job;
    job.FileName = QStringLiteral("P1010001.jpg");
    job.Printed = QDateTime(QDate(2026, 3, 5), QTime(9, 4, 7));
    const QLocale czech(QLocale::Czech, QLocale::Czechia);
    // With no annotation options chosen, there are no lines.
    EXPECT_TRUE(AnnotationTexts(job, czech).isEmpty());
    job.Settings.Options = {PrintDateTime, PrintImageName};
    // The file name comes before the date, whatever the order of the options.
    EXPECT_EQ(AnnotationTexts(job, czech), (QStringList{"P1010001.jpg", "05.03.26 9:04:07"}));
    job.Settings.Options = {PrintDateTime};
    EXPECT_EQ(AnnotationTexts(job, czech), QStringList{"05.03.26 9:04:07"});
}

TEST(PrintPicture, OnePagePerCopyWithThePictureKeptOnce)
{
    TPdf pdf(300);
    TPrintJob job;
    job.Picture = Solid(600, 400);
    job.FileName = QStringLiteral("P1010001.jpg");
    job.Printed = QDateTime::currentDateTime();
    job.Settings = {{PrintImageName, PrintDateTime}, {10, 10, 10, 10}, 0, 0};
    // Three copies must give three pages in one job.
    job.Copies = 3;
    const TPrintedLayout layout = PrintPicture(pdf.Writer, job);
    pdf.Buffer.close();

    EXPECT_EQ(layout.Pages, 3);
    // The pattern matches /Type /Page but not /Pages, so the page tree node is not counted.
    EXPECT_EQ(pdf.Count("/Type\\s*/Page\\b(?!s)"), 3);
    // There is a single image object, so every page refers to the same picture data.
    EXPECT_EQ(pdf.Count("/Subtype\\s*/Image"), 1);
    // Two 8-point lines at 300 dpi are each some 40 dots high with 5 dots under each.
    EXPECT_EQ(layout.AnnotationHeight % 2, 0);
    EXPECT_GT(layout.AnnotationHeight, 2 * (25 + 5));
    EXPECT_LT(layout.AnnotationHeight, 2 * (60 + 5));
    // 10 mm margins at 300 dpi: 118.11 dots
    EXPECT_EQ(layout.PictureRect, QRect(118, 118 + layout.AnnotationHeight, 600, 400));
    // The page that comes back carries the writer's resolution.
    EXPECT_EQ(layout.Page.DpiX, 300);
}

TEST(PrintPicture, RefusesBeforeStartingAJob)
{
    struct Case {
        const char* Name;
        QImage Picture;
        TPrintSettings Settings;
        const char* Message;
    };
    const Case cases[] = {
        {"empty picture", QImage(), {}, "Není co tisknout"},
        {"margins cover the page", Solid(10, 10), {{PrintFitToPage}, {150, 10, 150, 10}, 0, 0}, "Okraje"},
        {"custom size of zero", Solid(10, 10), {{config::PrintCustomSize}, {}, 0, 40}, "Vlastní velikost"},
    };
    // Each job must throw an Error whose text starts with the given words. In the margins case,
    // 150 mm on each side is more than the 210 mm width of A4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPdf pdf(300);
        TPrintJob job;
        job.Picture = c.Picture;
        job.Settings = c.Settings;
        try {
            PrintPicture(pdf.Writer, job);
            ADD_FAILURE() << "printed";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.Message))) << e.what();
        }
        // Zero pages shows that the checks run before the first page is started.
        EXPECT_EQ(pdf.Count("/Type\\s*/Page\\b(?!s)"), 0);
    }
}

TEST(ReduceByWholeFactors, AveragesBlocksAndDropsTheRagged)
{
    // 5 x 3 picture, blue = x * 10 + y, green = 100 + x, red = 200; factors 2 x 2 give 2 x 1
    QImage picture(5, 3, QImage::Format_BGR888);
    // Pixels are set byte by byte; in Format_BGR888 the first byte of each pixel is blue.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            uchar* p = picture.scanLine(y) + x * 3;
            p[0] = uchar(x * 10 + y), p[1] = uchar(100 + x), p[2] = 200;
        }
    // 5 / 2 gives 2 blocks across and 3 / 2 gives 1 block down; the fifth column and the third row
    // do not fill a block and are dropped.
    const QImage reduced = ReduceByWholeFactors(picture, 2, 2);
    ASSERT_EQ(reduced.size(), QSize(2, 1));
    // The result comes back in Format_RGB32.
    EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
    // blue (0 + 10 + 1 + 11) / 4 = 5.5 rounds to 6; green (100 + 101 + 100 + 101) / 4 = 100.5 to 101
    EXPECT_EQ(reduced.pixel(0, 0), qRgb(200, 101, 6));
    // blue (20 + 30 + 21 + 31) / 4 = 25.5 to 26; green 102.5 to 103
    EXPECT_EQ(reduced.pixel(1, 0), qRgb(200, 103, 26));
    // 1 x 1 factors keep every pixel; a factor larger than the picture leaves nothing
    const QImage same = ReduceByWholeFactors(picture, 0, 1);
    // A factor of 0 acts as 1, so the picture is kept pixel for pixel; pixel (4, 2) has blue 4 x
    // 10 + 2 = 42 and green 104.
    ASSERT_EQ(same.size(), picture.size());
    EXPECT_EQ(same.pixel(4, 2), qRgb(200, 104, 42));
    // Six columns do not fit in five, so the result is a null image.
    EXPECT_TRUE(ReduceByWholeFactors(picture, 6, 1).isNull());
}

TEST(ReduceLinear, WorkedOutAcrossDownAndUnchangedSizes)
{
    // Builds a one-pixel-high row or a one-pixel-wide column from the given blue values, with
    // green 7 and red 9.
    auto row = [](std::initializer_list<int> blues, bool down) {
        QImage picture(down ? 1 : int(blues.size()), down ? int(blues.size()) : 1, QImage::Format_BGR888);
        int i = 0;
        for (int blue : blues) {
            uchar* p = down ? picture.scanLine(i) : picture.scanLine(0) + i * 3;
            p[0] = uchar(blue), p[1] = 7, p[2] = 9;
            ++i;
        }
        return picture;
    };
    struct Case {
        const char* Name;
        std::initializer_list<int> Blues;
        int NewSize;
        std::vector<int> Expected;
    };
    // Halving: centres at 0.5 and 2.5 take half of each neighbour. Two thirds: centres at 0.25 and 1.75.
    const Case cases[] = {
        {"half", {0, 100, 200, 40}, 2, {50, 120}},
        {"two thirds", {0, 100, 200}, 2, {25, 175}},
        {"same size", {0, 100, 200}, 3, {0, 100, 200}},
    };
    // For the half case, output 0 averages 0 and 100 to 50, and output 1 averages 200 and 40 to
    // 120. For two thirds, centre 0.25 gives 0.75 x 0 + 0.25 x 100 = 25, and centre 1.75 gives
    // 0.25 x 100 + 0.75 x 200 = 175.
    for (const Case& c : cases) {
        for (bool down : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (down ? " down" : " across"));
            // Each case runs both across a row and down a column, and both directions must give
            // the same values.
            const QImage reduced = ReduceLinear(row(c.Blues, down), down ? 1 : c.NewSize, down ? c.NewSize : 1);
            ASSERT_EQ(reduced.format(), QImage::Format_RGB32);
            // Only the reduced side changes; the other side stays 1.
            ASSERT_EQ(std::max(reduced.width(), reduced.height()), c.NewSize);
            for (int i = 0; i < c.NewSize; ++i)
                EXPECT_EQ(reduced.pixel(down ? 0 : i, down ? i : 0), qRgb(9, 7, c.Expected[size_t(i)])) << i;
        }
    }
    // A constant picture stays constant, from either form; the size never grows.
    QImage flat(7, 5, QImage::Format_RGB32);
    flat.fill(qRgb(10, 200, 30));
    for (const QImage& picture : {flat, flat.convertToFormat(QImage::Format_BGR888)}) {
        // Asking for 9 rows of a 5-row picture still gives 5 rows.
        const QImage reduced = ReduceLinear(picture, 4, 9);
        ASSERT_EQ(reduced.size(), QSize(4, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(reduced.pixel(x, y), qRgb(10, 200, 30));
    }
}

TEST(PrintPicture, LargerPictureIsBroughtDownToTheRectangleOnceForAllPages)
{
    struct Case {
        int W;
        int H;
        int Dpi;
    };
    // many times the page, a little more than the page, smaller than the page
    for (Case c : {Case{3000, 2000, 75}, Case{800, 600, 75}, Case{640, 480, 300}}) {
        SCOPED_TRACE(c.W);
        TPdf pdf(c.Dpi);
        TPrintJob job;
        job.Picture = Solid(c.W, c.H);
        // Fit mode with zero margins makes the picture as wide as the A4 page for all three
        // shapes, as the next assertion checks.
        job.Settings = {{PrintFitToPage}, {}, 0, 0};
        job.Copies = 2;
        const TPrintedLayout layout = PrintPicture(pdf.Writer, job);
        pdf.Buffer.close();
        ASSERT_EQ(layout.PictureRect.width(), layout.Page.Width);
        const QString text = QString::fromLatin1(pdf.Bytes);
        const QRegularExpressionMatch width = QRegularExpression("/Width\\s+(\\d+)").match(text);
        const QRegularExpressionMatch height = QRegularExpression("/Height\\s+(\\d+)").match(text);
        ASSERT_TRUE(width.hasMatch() && height.hasMatch());
        // The embedded image has the smaller of the source size and the printed rectangle: a
        // picture smaller than the rectangle is embedded as it is, and a larger one is reduced to
        // it.
        EXPECT_EQ(width.captured(1).toInt(), std::min(c.W, layout.PictureRect.width()));
        EXPECT_EQ(height.captured(1).toInt(), std::min(c.H, layout.PictureRect.height()));
        EXPECT_EQ(pdf.Count("/Subtype\\s*/Image"), 1);
    }
}

// The page rasterised by pdftoppm at the PDF's resolution; null when pdftoppm cannot run.
QImage RasterisedPage(const QByteArray& pdf, int dpi)
{
    // The folder and its files are removed when dir goes out of scope, after the returned image
    // has been loaded.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"),
                                                file.fileName(), dir.filePath(QStringLiteral("page"))});
    // The run is allowed two minutes; a failed start, a timeout or a non-zero exit gives a null
    // image.
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0)
        return {};
    // With -singlefile, pdftoppm names the output page.ppm with no page number added.
    return QImage(dir.filePath(QStringLiteral("page.ppm"))).convertToFormat(QImage::Format_RGB32);
}

// White pixels inside the printed picture (which is blue): the scale bar and its label.
QRect WhiteInside(const QImage& page, const QRect& picture)
{
    QRect box;
    // Coordinates past the edges of the rasterised page are skipped, in case the page comes out
    // smaller than the rectangle.
    for (int y = picture.top(); y <= picture.bottom() && y < page.height(); ++y)
        for (int x = picture.left(); x <= picture.right() && x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            // A threshold below 255 still counts pixels that the rasteriser made slightly
            // off-white.
            if (qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST(PrintPicture, ScaleBarSizedToThePrintedPictureOnlyWhenAskedAndCalibrated)
{
    constexpr int kDpi = 75;
    struct Case {
        const char* Name;
        bool ScaleBar;
        imaging::TPixelSize PixelSize;
        bool Drawn;
    };
    for (const Case& c : {Case{"asked, calibrated", true, imaging::TPixelSize::Square(1.0), true},
                          Case{"not asked", false, imaging::TPixelSize::Square(1.0), false},
                          Case{"uncalibrated", true, {}, false}}) {
        SCOPED_TRACE(c.Name);
        TPdf pdf(kDpi);
        TPrintJob job;
        job.Picture = Solid(1000, 500); // 1000 µm wide: the bar is 200 µm, a fifth of the printed width
        job.Settings = {{PrintFitToPage}, {}, 0, 0};
        // A default pixel size means uncalibrated, so no bar is drawn even when one is asked for.
        job.PixelSize = c.PixelSize;
        job.ScaleBar = c.ScaleBar;
        const TPrintedLayout layout = PrintPicture(pdf.Writer, job);
        pdf.Buffer.close();
        const QImage page = RasterisedPage(pdf.Bytes, kDpi);
        // Without a rasterised page the drawing cannot be checked, so the whole test is skipped.
        if (page.isNull())
            GTEST_SKIP() << "pdftoppm cannot rasterise the page";
        const QRect white = WhiteInside(page, layout.PictureRect);
        if (!c.Drawn) {
            EXPECT_TRUE(white.isEmpty());
            continue;
        }
        ASSERT_FALSE(white.isEmpty());
        // The bar (with the label above it, no wider) in the bottom right corner of the picture.
        EXPECT_NEAR(white.width(), layout.PictureRect.width() / 5.0, 3.0);
        // A left edge and a top edge past the centre put the white box in the bottom-right quarter
        // of the picture.
        EXPECT_GT(white.left(), layout.PictureRect.center().x());
        EXPECT_GT(white.top(), layout.PictureRect.center().y());
    }
}

} // namespace
} // namespace lumivo::printing
