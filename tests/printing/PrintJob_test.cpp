#include "printing/core/PrintJob.h"

#include "platform/core/Error.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lumivo::printing {
namespace {

using config::PrintDateTime;
using config::PrintFitToPage;
using config::PrintImageName;

QImage Solid(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    picture.fill(QColor(20, 40, 200));
    return picture;
}

struct TPdf {
    QByteArray Bytes;
    QBuffer Buffer{&Bytes};
    QPdfWriter Writer{&Buffer};
    explicit TPdf(int dpi)
    {
        Buffer.open(QIODevice::WriteOnly);
        Writer.setResolution(dpi);
        Writer.setPageSize(QPageSize(QPageSize::A4));
        Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    int Count(const char* pattern) const { return int(QString::fromLatin1(Bytes).count(QRegularExpression(pattern))); }
};

TEST(DateTimeText, ShortDateAndTimeWithSecondsWithoutZone)
{
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 4, 7));
    EXPECT_EQ(DateTimeText(when, QLocale(QLocale::Czech, QLocale::Czechia)), QStringLiteral("05.03.26 9:04:07"));
    EXPECT_EQ(DateTimeText(when, QLocale(QLocale::English, QLocale::UnitedKingdom)), QStringLiteral("05/03/2026 09:04:07"));
}

TEST(AnnotationTexts, NameFirstThenDateEachWhenAsked)
{
    TPrintJob job;
    job.FileName = QStringLiteral("P1010001.jpg");
    job.Printed = QDateTime(QDate(2026, 3, 5), QTime(9, 4, 7));
    const QLocale czech(QLocale::Czech, QLocale::Czechia);
    EXPECT_TRUE(AnnotationTexts(job, czech).isEmpty());
    job.Settings.Options = {PrintDateTime, PrintImageName};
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
    job.Copies = 3;
    const TPrintedLayout layout = PrintPicture(pdf.Writer, job);
    pdf.Buffer.close();

    EXPECT_EQ(layout.Pages, 3);
    EXPECT_EQ(pdf.Count("/Type\\s*/Page\\b(?!s)"), 3);
    EXPECT_EQ(pdf.Count("/Subtype\\s*/Image"), 1);
    // Two 8-point lines at 300 dpi are each some 40 dots high with 5 dots under each.
    EXPECT_EQ(layout.AnnotationHeight % 2, 0);
    EXPECT_GT(layout.AnnotationHeight, 2 * (25 + 5));
    EXPECT_LT(layout.AnnotationHeight, 2 * (60 + 5));
    EXPECT_EQ(layout.PictureRect, QRect(120, 120 + layout.AnnotationHeight, 600, 400));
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
        EXPECT_EQ(pdf.Count("/Type\\s*/Page\\b(?!s)"), 0);
    }
}

TEST(PrintPicture, LargePictureIsBroughtDownToTheDotsOnce)
{
    TPdf pdf(75);
    TPrintJob job;
    job.Picture = Solid(3000, 2000);
    job.Settings = {{PrintFitToPage}, {}, 0, 0};
    job.Copies = 2;
    const TPrintedLayout layout = PrintPicture(pdf.Writer, job);
    pdf.Buffer.close();
    ASSERT_EQ(layout.PictureRect.width(), layout.Page.Width);
    // The image kept in the file has the rectangle's size, not the picture's.
    const QRegularExpressionMatch width =
        QRegularExpression("/Width\\s+(\\d+)").match(QString::fromLatin1(pdf.Bytes));
    ASSERT_TRUE(width.hasMatch());
    EXPECT_EQ(width.captured(1).toInt(), layout.PictureRect.width());
    EXPECT_EQ(pdf.Count("/Subtype\\s*/Image"), 1);
}

} // namespace
} // namespace lumivo::printing
