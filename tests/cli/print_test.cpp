// lumivo-cli print, run as the built program; its PDF is rasterised with pdftoppm at the print's resolution and
// the picture is looked for where the layout put it.
#include "printing/core/PageLayout.h"
#include "tests/cli/CliRun.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace lumivo {
namespace {

using TRun = test::TCliRun;

TRun RunCli(const QStringList& args) { return test::RunCliProcess(QStringList{QStringLiteral("print")} + args); }

// What the command says it printed.
struct TReport {
    int PageWidth = 0;
    int PageHeight = 0;
    QRect Picture;
    int AnnotationHeight = -1;
    int Pages = 0;
};

TReport ParseReport(const QString& out)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("page (\\d+)x(\\d+) dots at 300 dpi; picture at (\\d+),(\\d+) size "
                                          "(\\d+)x(\\d+); annotations (\\d+) dots; pages (\\d+)"))
            .match(out);
    EXPECT_TRUE(m.hasMatch()) << out.toStdString();
    TReport report;
    if (!m.hasMatch())
        return report;
    auto n = [&m](int k) { return m.captured(k).toInt(); };
    report.PageWidth = n(1);
    report.PageHeight = n(2);
    report.Picture = QRect(n(3), n(4), n(5), n(6));
    report.AnnotationHeight = n(7);
    report.Pages = n(8);
    return report;
}

// The pages of a PDF as pictures at 300 dpi.
std::vector<QImage> Rasterise(const QString& pdf)
{
    const QString prefix = QFileInfo(pdf).absolutePath() + QStringLiteral("/raster");
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), pdf, prefix});
    EXPECT_TRUE(pdftoppm.waitForFinished(120000));
    EXPECT_EQ(pdftoppm.exitCode(), 0) << pdftoppm.readAllStandardError().toStdString();
    QStringList files = QDir(QFileInfo(pdf).absolutePath()).entryList({QStringLiteral("raster-*.ppm")}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.section('-', -1).section('.', 0, 0).toInt() < b.section('-', -1).section('.', 0, 0).toInt();
    });
    std::vector<QImage> pages;
    for (const QString& file : files) {
        pages.emplace_back(QFileInfo(pdf).absolutePath() + '/' + file);
        QFile::remove(QFileInfo(pdf).absolutePath() + '/' + file);
    }
    return pages;
}

// The picture is printed in this blue; the annotation lines in black.
bool IsPicture(QRgb p) { return qBlue(p) > 150 && qRed(p) < 100; }
bool IsText(QRgb p) { return qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128; }

QRect BoundingBox(const QImage& page, bool (*test)(QRgb), int fromRow = 0, int toRow = -1)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = std::max(0, fromRow); y < (toRow < 0 ? rgb.height() : std::min(toRow, rgb.height())); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (test(row[x]))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// Rows holding text between two rows, as runs of consecutive rows.
std::vector<std::pair<int, int>> TextRowRuns(const QImage& page, int fromRow, int toRow)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    std::vector<std::pair<int, int>> runs;
    for (int y = fromRow; y < toRow; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        if (!std::any_of(row, row + rgb.width(), IsText))
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

void ExpectWithinOneDot(const QRect& found, const QRect& expected)
{
    EXPECT_LE(std::abs(found.left() - expected.left()), 1) << found.left() << " vs " << expected.left();
    EXPECT_LE(std::abs(found.top() - expected.top()), 1) << found.top() << " vs " << expected.top();
    EXPECT_LE(std::abs(found.right() - expected.right()), 1) << found.right() << " vs " << expected.right();
    EXPECT_LE(std::abs(found.bottom() - expected.bottom()), 1) << found.bottom() << " vs " << expected.bottom();
}

QString BluePicture(const test::TTempHome& home, int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    picture.fill(QColor(20, 40, 200));
    const QString path = home.file(QStringLiteral("P1010001.bmp"));
    EXPECT_TRUE(picture.save(path, "BMP"));
    return path;
}

TEST(CliPrintTest, RasterisedPageShowsThePictureWhereTheLayoutPutsIt)
{
    test::TTempHome home;
    const QString pdf = home.file(QStringLiteral("out.pdf"));
    struct Case {
        const char* Name;
        int W;
        int H;
        QStringList Args;
        // Worked out by hand on the 2479 x 3508 dots of an A4 page at 300 dpi (3508 x 2479 when landscape),
        // each length in millimetres x 300 / 25.4 rounded: 5 mm is 59 dots, 10 mm 118, 20 mm 236, 50 mm 591,
        // 100 mm 1181; the top moves down by the annotation height.
        QRect Expected;
        int Lines;
    };
    const Case cases[] = {
        {"original", 600, 400, {"--mode", "original", "--margins", "10,10,10,10"}, {118, 118, 600, 400}, 0},
        // area 2243 x 3272; 1.5 > 2243 / 3272 so the width fills it and the height is round(2243 / 1.5) = 1495
        {"fit", 600, 400, {"--mode", "fit", "--margins", "10,10,10,10"}, {118, 118, 2243, 1495}, 0},
        // 3000 > 2243: fitted, the same rectangle as above
        {"original too large", 3000, 2000, {"--mode", "original", "--margins", "10,10,10,10"}, {118, 118, 2243, 1495}, 0},
        {"custom", 600, 400, {"--mode", "custom", "--size", "100x50", "--margins", "5,20,0,0"}, {59, 236, 1181, 591}, 0},
        // landscape: the area is 3508 - 236 = 3272 wide and 2479 - 236 = 2243 high; 1.5 > 3272 / 2243, so the
        // width fills it and the height is round(3272 / 1.5) = 2181
        {"fit landscape", 600, 400, {"--landscape", "--margins", "0,0,20,20"}, {0, 0, 3272, 2181}, 0},
        {"original with both lines", 600, 400, {"--mode", "original", "--margins", "10,10,10,10", "--name", "--date"},
         {118, 118, 600, 400}, 2},
        {"fit with the name", 600, 400, {"--margins", "10,10,10,10", "--name"}, {118, 118, 2243, 1495}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString input = BluePicture(home, c.W, c.H);
        const TRun run = RunCli(QStringList{input, "--pdf", pdf} + c.Args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const TReport report = ParseReport(run.Out);
        const std::vector<QImage> pages = Rasterise(pdf);
        ASSERT_EQ(pages.size(), 1u);
        const QImage& page = pages[0];
        EXPECT_LE(std::abs(page.width() - report.PageWidth), 1);
        EXPECT_LE(std::abs(page.height() - report.PageHeight), 1);

        QRect expected = c.Expected;
        if (c.Lines == 0) {
            EXPECT_EQ(report.AnnotationHeight, 0);
        } else {
            // Each 8-point line at 300 dpi is some 30 to 45 dots high, with 5 dots under it.
            EXPECT_GT(report.AnnotationHeight, c.Lines * (30 + 5));
            EXPECT_LT(report.AnnotationHeight, c.Lines * (45 + 5));
            expected.translate(0, report.AnnotationHeight);
        }
        EXPECT_EQ(report.Picture, expected);
        ExpectWithinOneDot(BoundingBox(page, IsPicture), expected);

        // The annotation lines: nothing dark outside the band above the picture, one run of rows per line,
        // centred on the page.
        const int marginTop = c.Expected.top();
        EXPECT_TRUE(BoundingBox(page, IsText, 0, marginTop).isEmpty());
        EXPECT_TRUE(BoundingBox(page, IsText, expected.top(), page.height()).isEmpty());
        const std::vector<std::pair<int, int>> runs = TextRowRuns(page, marginTop, expected.top());
        ASSERT_EQ(int(runs.size()), c.Lines);
        if (c.Lines > 0) {
            const QRect text = BoundingBox(page, IsText, marginTop, expected.top());
            EXPECT_LE(std::abs((text.left() + text.right()) / 2 - page.width() / 2), 3);
            EXPECT_LT(runs.back().second, expected.top() - 5 + 1);
        }
    }
}

TEST(CliPrintTest, EachCopyIsAPageWithLinesAndPicture)
{
    test::TTempHome home;
    const QString pdf = home.file(QStringLiteral("copies.pdf"));
    const TRun run = RunCli({BluePicture(home, 300, 200), "--pdf", pdf, "--mode", "original", "--name", "--date",
                             "--copies", "3"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const TReport report = ParseReport(run.Out);
    EXPECT_EQ(report.Pages, 3);
    const std::vector<QImage> pages = Rasterise(pdf);
    ASSERT_EQ(pages.size(), 3u);
    for (const QImage& page : pages) {
        ExpectWithinOneDot(BoundingBox(page, IsPicture), report.Picture);
        EXPECT_EQ(TextRowRuns(page, 0, report.Picture.top()).size(), 2u);
    }
}

TEST(CliPrintTest, BadArgumentsExitTwoAndFailuresOneWithoutAFile)
{
    test::TTempHome home;
    const QString input = BluePicture(home, 64, 48);
    const QString pdf = home.file(QStringLiteral("bad.pdf"));
    struct Case {
        QStringList Args;
        int Exit;
        const char* Message;
    };
    const Case cases[] = {
        {{input}, 2, "Chybí --pdf"},
        {{"--pdf", pdf}, 2, "Zadejte právě jeden"},
        {{input, "--pdf", pdf, "--mode", "stretch"}, 2, "Režim"},
        {{input, "--pdf", pdf, "--mode", "custom"}, 2, "Režim custom potřebuje"},
        {{input, "--pdf", pdf, "--size", "100"}, 2, "Velikost"},
        {{input, "--pdf", pdf, "--margins", "1,2,3"}, 2, "Okraje"},
        {{input, "--pdf", pdf, "--margins", "1,2,-3,4"}, 2, "Okraje"},
        {{input, "--pdf", pdf, "--copies", "0"}, 2, "Počet kopií"},
        {{input, "--pdf", pdf, "--copies", "5000"}, 2, "Počet kopií"},
        {{input, "--pdf", pdf, "--resolution", "10"}, 2, "Rozlišení"},
        {{input, "--pdf", pdf, "--stretch"}, 2, "Neznámá volba"},
        {{input, "--pdf", pdf, "--margins", "150,0,150,0"}, 1, "Okraje jsou větší"},
        // 295 mm of the 3508 dots' height leaves 3508 - 3484 = 24 dots, less than the name's line takes
        {{input, "--pdf", pdf, "--mode", "original", "--name", "--margins", "0,295,0,0"}, 1, "Okraje jsou větší"},
        {{input, "--pdf", pdf, "--mode", "custom", "--size", "0x40"}, 1, "Vlastní velikost"},
        {{home.file("missing.bmp"), "--pdf", pdf}, 1, ""},
        {{input, "--pdf", home.file("no/such/folder/out.pdf")}, 1, "Složka"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, c.Exit);
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Message))) << run.Err.toStdString();
        EXPECT_FALSE(run.Err.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    // A failed print leaves an existing file as it was and nothing else beside it.
    home.write(QStringLiteral("bad.pdf"), "old");
    EXPECT_EQ(RunCli({input, "--pdf", pdf, "--margins", "150,0,150,0"}).ExitCode, 1);
    EXPECT_EQ(home.read(QStringLiteral("bad.pdf")), QByteArray("old"));
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*.part")}, QDir::Files).size(), 0);
}

TEST(CliPrintTest, ExtremePicturesPrintOnOnePage)
{
    test::TTempHome home;
    const QString pdf = home.file(QStringLiteral("extreme.pdf"));
    struct Case {
        int W;
        int H;
        QStringList Args;
        QRect Expected;
    };
    // 1 x 1 fitted: 2479 x round(2479 / 1); a custom size far larger than the page is cut at the page's edge
    const Case cases[] = {
        {1, 1, {}, {0, 0, 2479, 2479}},
        {64, 48, {"--mode", "custom", "--size", "1000x1000"}, {0, 0, 11811, 11811}},
    };
    for (const Case& c : cases) {
        const TRun run = RunCli(QStringList{BluePicture(home, c.W, c.H), "--pdf", pdf} + c.Args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(ParseReport(run.Out).Picture, c.Expected);
        const std::vector<QImage> pages = Rasterise(pdf);
        ASSERT_EQ(pages.size(), 1u);
        ExpectWithinOneDot(BoundingBox(pages[0], IsPicture), c.Expected & QRect(QPoint(0, 0), pages[0].size()));
    }
}

} // namespace
} // namespace lumivo
