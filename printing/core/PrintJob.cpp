#include "printing/core/PrintJob.h"

#include "platform/core/Error.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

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

    // The page never shows more detail than it has dots: a larger picture is brought down once, here, and every
    // copy draws the same image (a PDF keeps it once for all pages).
    QImage picture = job.Picture;
    const QRect& rect = layout.PictureRect;
    if (rect.width() > 0 && rect.height() > 0 && (picture.width() > rect.width() || picture.height() > rect.height()))
        picture = picture.scaled(std::min(picture.width(), rect.width()), std::min(picture.height(), rect.height()),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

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
