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

namespace {

// Where each new pixel takes from along one side: the first of the two old pixels and the second one's weight
// out of 256, for the new pixel's centre mapped onto the old side.
struct TTap {
    int First;
    std::uint32_t Weight;
};

std::vector<TTap> Taps(int oldSize, int newSize)
{
    std::vector<TTap> taps(size_t(std::max(newSize, 0)));
    const double scale = double(oldSize) / double(newSize);
    for (int i = 0; i < newSize; ++i) {
        const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(oldSize - 1));
        int first = int(centre);
        if (first >= oldSize - 1)
            first = std::max(0, oldSize - 2);
        const double weight = std::clamp(centre - first, 0.0, 1.0);
        taps[size_t(i)] = {first, std::uint32_t(weight * 256.0 + 0.5)};
    }
    return taps;
}

} // namespace

QImage ReduceLinear(const QImage& picture, int width, int height)
{
    const QImage source = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_BGR888
                              ? picture
                              : picture.convertToFormat(QImage::Format_RGB32);
    width = std::clamp(width, 0, source.width());
    height = std::clamp(height, 0, source.height());
    QImage reduced(width, height, QImage::Format_RGB32);
    if (reduced.isNull() || width == 0 || height == 0)
        return reduced;
    const std::vector<TTap> across = Taps(source.width(), width);
    const std::vector<TTap> down = Taps(source.height(), height);
    // Blue, green and red sit at bytes 0, 1 and 2 of a pixel in both forms (32-bit RGB is 0xffRRGGBB in memory
    // order blue, green, red, 0xff on this little-endian machine).
    const int bytesPerPixel = source.format() == QImage::Format_RGB32 ? 4 : 3;
    const size_t rowBytes = size_t(source.width()) * size_t(bytesPerPixel);
    std::vector<std::uint16_t> mixed(rowBytes); // the two rows of a new row blended: up to 255 * 256
    for (int y = 0; y < height; ++y) {
        const TTap& dy = down[size_t(y)];
        const uchar* top = source.constScanLine(dy.First);
        const uchar* bottom = source.constScanLine(std::min(dy.First + 1, source.height() - 1));
        const std::uint32_t wBottom = dy.Weight;
        const std::uint32_t wTop = 256 - wBottom;
        for (size_t i = 0; i < rowBytes; ++i)
            mixed[i] = std::uint16_t(top[i] * wTop + bottom[i] * wBottom);
        auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        const int last = source.width() - 1;
        for (int x = 0; x < width; ++x) {
            const TTap& dx = across[size_t(x)];
            const std::uint16_t* a = &mixed[size_t(dx.First) * size_t(bytesPerPixel)];
            const std::uint16_t* b = &mixed[size_t(std::min(dx.First + 1, last)) * size_t(bytesPerPixel)];
            const std::uint32_t wRight = dx.Weight;
            const std::uint32_t wLeft = 256 - wRight;
            // rounded at the end: 65280 * 256 stays well inside 32 bits
            const auto channel = [&](int c) { return int((a[c] * wLeft + b[c] * wRight + 32768u) >> 16); };
            out[x] = qRgb(channel(2), channel(1), channel(0));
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
        if (picture.width() > rect.width() || picture.height() > rect.height())
            picture = ReduceLinear(picture, std::min(picture.width(), rect.width()),
                                   std::min(picture.height(), rect.height()));
    }
    // Paged devices keep pictures as 32-bit RGB: converted here once, the device neither converts it again nor
    // looks for transparency in it on each page.
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);

    imaging::TScaleBarLayout bar;
    if (job.ScaleBar && job.PixelSize.Calibrated() && !rect.isEmpty())
        bar = imaging::LayoutScaleBar(rect.size(), job.PixelSize.X * double(job.Picture.width()) / double(rect.width()),
                                      job.ScaleBarCorner, imaging::ScaleBarUnitForPicture(rect.size()),
                                      locale.decimalPoint().at(0));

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
        if (bar.Valid()) {
            painter.save();
            painter.translate(rect.topLeft());
            imaging::DrawScaleBar(painter, bar, job.ScaleBarBlack);
            painter.restore();
        }
    }
    if (!painter.end())
        throw Error(Tr("Tisk se nepodařilo dokončit."));
    return layout;
}

} // namespace lumivo::printing
