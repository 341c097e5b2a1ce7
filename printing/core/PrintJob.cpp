#include "printing/core/PrintJob.h"

#include "platform/core/Error.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumivo::printing {

namespace {

constexpr int kAnnotationPointSize = 8;

QString Tr(const char* text) { return QCoreApplication::translate("lumivo::printing", text); }

} // namespace

QString DateTimeText(const QDateTime& when, const QLocale& locale)
{
    // The locale's long time format carries seconds and, on Linux, the time zone ("t"), which a print leaves out.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*$")));
    timeFormat.remove(QRegularExpression(QStringLiteral("^\\s*t+\\s*")));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

QStringList AnnotationTexts(const TPrintJob& job, const QLocale& locale)
{
    QStringList lines;
    if (job.Settings.Options.Contains(config::PrintImageName))
        lines << job.FileName;
    if (job.Settings.Options.Contains(config::PrintDateTime))
        lines << DateTimeText(job.Printed, locale);
    return lines;
}

QImage ReduceByWholeFactors(const QImage& picture, int kx, int ky)
{
    kx = std::max(1, kx);
    ky = std::max(1, ky);
    const QImage source = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    const int width = source.width() / kx;
    const int height = source.height() / ky;
    QImage reduced(width, height, QImage::Format_RGB32);
    if (reduced.isNull() || width == 0 || height == 0)
        return reduced;
    const std::uint32_t cells = std::uint32_t(kx) * std::uint32_t(ky);
    std::vector<std::uint32_t> sums(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int r = 0; r < ky; ++r) {
            const uchar* row = source.constScanLine(y * ky + r);
            for (int x = 0; x < width; ++x) {
                std::uint32_t* sum = &sums[size_t(x) * 3];
                const uchar* p = row + size_t(x) * kx * 3;
                for (int c = 0; c < kx; ++c, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
        }
        // Blue, green, red sums into 0xffRRGGBB, each rounded to the nearest (halves up: sums are whole numbers).
        auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t* sum = &sums[size_t(x) * 3];
            out[x] = qRgb(int((sum[2] + cells / 2) / cells), int((sum[1] + cells / 2) / cells),
                          int((sum[0] + cells / 2) / cells));
        }
    }
    return reduced;
}

TPrintedLayout PrintPicture(QPagedPaintDevice& device, const TPrintJob& job, const QLocale& locale)
{
    if (job.Picture.isNull() || job.Picture.width() <= 0 || job.Picture.height() <= 0)
        throw Error(Tr("Není co tisknout: obrázek je prázdný."));

    TPrintedLayout layout;
    layout.Page = {device.width(), device.height(), device.logicalDpiX(), device.logicalDpiY()};
    QFont font;
    font.setPointSize(kAnnotationPointSize);
    const QFontMetrics metrics(font, &device);
    const QStringList lines = AnnotationTexts(job, locale);
    std::vector<QSize> sizes;
    for (const QString& line : lines)
        sizes.emplace_back(metrics.horizontalAdvance(line), metrics.height());
    const std::vector<QPoint> places = PlaceAnnotationLines(layout.Page, job.Settings, sizes, &layout.AnnotationHeight);

    if (const QString problem = PrintLayoutProblem(layout.Page, job.Settings, layout.AnnotationHeight); !problem.isEmpty())
        throw Error(problem);
    layout.PictureRect =
        PictureRectOnPage(layout.Page, job.Settings, layout.AnnotationHeight, job.Picture.width(), job.Picture.height());

    // A page never shows more detail than it has dots: a picture of many times that is brought down once, here,
    // and every copy draws the same image (a PDF keeps it once for all pages).
    QImage picture = job.Picture;
    const QRect& rect = layout.PictureRect;
    if (rect.width() > 0 && rect.height() > 0) {
        const int kx = picture.width() / rect.width();
        const int ky = picture.height() / rect.height();
        if (kx >= 2 || ky >= 2)
            picture = ReduceByWholeFactors(picture, kx, ky);
    }
    // Paged devices keep pictures as 32-bit RGB: converted here once, the device neither converts it again nor
    // looks for transparency in it on each page.
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);

    QPainter painter;
    if (!painter.begin(&device))
        throw Error(Tr("Tisk se nepodařilo zahájit."));
    painter.setFont(font);
    painter.setPen(Qt::black);
    layout.Pages = CopiesInRange(job.Copies);
    for (int page = 0; page < layout.Pages; ++page) {
        if (page > 0 && !device.newPage()) {
            painter.end();
            throw Error(Tr("Tiskárna odmítla další stránku."));
        }
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(places[size_t(i)] + QPoint(0, metrics.ascent()), lines[i]);
        if (!rect.isEmpty())
            painter.drawImage(rect, picture);
    }
    if (!painter.end())
        throw Error(Tr("Tisk se nepodařilo dokončit."));
    return layout;
}

} // namespace lumivo::printing
