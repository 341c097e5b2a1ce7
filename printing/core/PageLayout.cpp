#include "printing/core/PageLayout.h"

#include "platform/core/Rounding.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>

namespace lumivo::printing {

namespace {

// A rectangle side never exceeds this many dots (more than 40 metres at 600 dpi), so no sum overflows.
constexpr std::int64_t kMaxDots = 1 << 24;
// Margins and custom sizes beyond this many millimetres are treated as this many.
constexpr int kMaxMillimetres = 100000;

int Mm(int millimetres) { return std::clamp(millimetres, 0, kMaxMillimetres); }

int Dots(std::int64_t dots) { return static_cast<int>(std::clamp<std::int64_t>(dots, -kMaxDots, kMaxDots)); }

QString Tr(const char* text) { return QCoreApplication::translate("lumivo::printing", text); }

// The area inside the margins, in dots, before the annotation lines take their part of it.
struct TArea {
    std::int64_t Left;
    std::int64_t Top;
    std::int64_t Width;
    std::int64_t Height;
};

TArea AreaInsideMargins(const TPrintPage& page, const config::TMargins& margins)
{
    const std::int64_t left = MillimetresToDots(Mm(margins.Left), page.DpiX);
    const std::int64_t top = MillimetresToDots(Mm(margins.Top), page.DpiY);
    return {left, top, page.Width - left - MillimetresToDots(Mm(margins.Right), page.DpiX),
            page.Height - top - MillimetresToDots(Mm(margins.Bottom), page.DpiY)};
}

} // namespace

std::int64_t MillimetresToDots(int millimetres, int dpi)
{
    // In tenths of a dot per inch over the 254 tenths of a millimetre in an inch: the product is an exact
    // integer and the one division rounds correctly, so an exact half is seen as one.
    const std::int64_t tenths = std::max<std::int64_t>(std::int64_t(dpi) * 10, 254);
    return RoundHalfEven(double(std::int64_t(millimetres) * tenths) / 254.0);
}

config::TMargins UsableMargins(const config::TMargins& margins)
{
    return {Mm(margins.Left), Mm(margins.Top), Mm(margins.Right), Mm(margins.Bottom)};
}

QRect PictureRectOnPage(const TPrintPage& page, const TPrintSettings& settings, int annotationHeight,
                        int pictureWidth, int pictureHeight)
{
    const TArea area = AreaInsideMargins(page, settings.Margins);
    const std::int64_t a = std::max(0, annotationHeight);
    const std::int64_t left = area.Left;
    const std::int64_t top = area.Top + a;
    const std::int64_t availW = area.Width;
    const std::int64_t availH = area.Height - a;

    if (settings.Options.Contains(config::PrintCustomSize)) {
        const std::int64_t width = MillimetresToDots(Mm(settings.PrintWidth), page.DpiX);
        const std::int64_t height = MillimetresToDots(Mm(settings.PrintHeight), page.DpiY);
        return {Dots(left), Dots(top), Dots(width), Dots(height)};
    }
    if (availW <= 0 || availH <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {Dots(left), Dots(top), 0, 0};
    if (!settings.Options.Contains(config::PrintFitToPage) && pictureWidth <= availW && pictureHeight <= availH)
        return {Dots(left), Dots(top), pictureWidth, pictureHeight};

    // The page's proportions are those of the whole area inside the margins; the picture's height must still
    // stay above the bottom margin once the annotation lines have taken their part.
    const double pageRatio = double(area.Width) / double(area.Height);
    const double pictureRatio = double(pictureWidth) / double(pictureHeight);
    if (pictureRatio > pageRatio) {
        const std::int64_t height = RoundHalfEven(double(availW) / pictureRatio);
        if (height <= availH)
            return {Dots(left), Dots(top), Dots(availW), Dots(height)};
    }
    const std::int64_t width = RoundHalfEven(double(availH) * pictureRatio);
    return {Dots(left), Dots(top), Dots(width), Dots(availH)};
}

std::vector<QPoint> PlaceAnnotationLines(const TPrintPage& page, const TPrintSettings& settings,
                                         const std::vector<QSize>& textSizes, int* annotationHeight)
{
    const std::int64_t top = MillimetresToDots(Mm(settings.Margins.Top), page.DpiY);
    std::int64_t a = 0;
    std::vector<QPoint> places;
    for (const QSize& size : textSizes) {
        places.emplace_back(page.Width / 2 - size.width() / 2, Dots(top + a));
        a += std::int64_t(size.height()) + kAnnotationGap;
    }
    if (annotationHeight)
        *annotationHeight = Dots(a);
    return places;
}

QString PrintLayoutProblem(const TPrintPage& page, const TPrintSettings& settings, int annotationHeight)
{
    if (page.Width <= 0 || page.Height <= 0)
        return Tr("Tiskárna neudává velikost stránky.");
    const TArea area = AreaInsideMargins(page, settings.Margins);
    if (area.Width <= 0 || area.Height - std::max(0, annotationHeight) <= 0)
        return Tr("Okraje jsou větší než stránka, na obrázek nezbývá místo.");
    if (settings.Options.Contains(config::PrintCustomSize) && (settings.PrintWidth <= 0 || settings.PrintHeight <= 0))
        return Tr("Vlastní velikost obrázku musí mít šířku i výšku alespoň 1 mm.");
    return {};
}

int CopiesInRange(int copies) { return std::clamp(copies, 1, kMaxCopies); }

} // namespace lumivo::printing
