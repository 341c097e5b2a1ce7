/*
 * Chooses, words, lays out and paints a scale bar for a calibrated picture or view, and keeps its
 * settings in the program settings. ScaleBarLength picks a round length from the shown width and
 * ScaleBarLabel words it. LayoutScaleBar turns that length, the pixel size and a size unit into
 * pixel rectangles, and DrawScaleBar paints the result. BurnScaleBar runs layout and drawing on
 * the picture itself.
 */
#include "imaging/core/ScaleBar.h"

#include "platform/core/ProgramSettings.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lumivo::imaging {
namespace {

// Lengths computed from pixel sizes carry rounding in their last bits; a fifth that is meant to be exactly 100 µm
// must still choose 100 µm.
constexpr double kTolerance = 1e-9;

QFont LabelFont(int pixels)
{
    // A font the program's packages always bring, so the burned label looks the same on every machine.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, pixels));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

std::optional<TScaleBarCorner> ScaleBarCornerFromText(const QString& text)
{
    if (text == QLatin1String("br"))
        return TScaleBarCorner::BottomRight;
    if (text == QLatin1String("bl"))
        return TScaleBarCorner::BottomLeft;
    if (text == QLatin1String("tr"))
        return TScaleBarCorner::TopRight;
    if (text == QLatin1String("tl"))
        return TScaleBarCorner::TopLeft;
    return std::nullopt;
}

QString ScaleBarCornerText(TScaleBarCorner corner)
{
    switch (corner) {
    case TScaleBarCorner::BottomLeft:
        return QStringLiteral("bl");
    case TScaleBarCorner::TopRight:
        return QStringLiteral("tr");
    case TScaleBarCorner::TopLeft:
        return QStringLiteral("tl");
    case TScaleBarCorner::BottomRight:
        break;
    }
    // BottomRight, and any value outside the enumeration, gives "br", the same corner that reading
    // falls back to.
    return QStringLiteral("br");
}

TScaleBarSettings ReadScaleBarSettings()
{
    const auto stored = platform::OpenProgramSettings();
    TScaleBarSettings settings;
    settings.Shown = stored->value(QStringLiteral("ScaleBar/Shown"), false).toBool();
    // A missing key reads as an empty string, which matches no corner and so falls back to bottom
    // right.
    settings.Corner = ScaleBarCornerFromText(stored->value(QStringLiteral("ScaleBar/Corner")).toString())
                          .value_or(TScaleBarCorner::BottomRight);
    settings.Black = stored->value(QStringLiteral("ScaleBar/Black"), false).toBool();
    settings.Printed = stored->value(QStringLiteral("ScaleBar/Printed"), false).toBool();
    return settings;
}

bool WriteScaleBarSettings(const TScaleBarSettings& settings)
{
    const auto stored = platform::OpenProgramSettings();
    stored->setValue(QStringLiteral("ScaleBar/Shown"), settings.Shown);
    stored->setValue(QStringLiteral("ScaleBar/Corner"), ScaleBarCornerText(settings.Corner));
    stored->setValue(QStringLiteral("ScaleBar/Black"), settings.Black);
    stored->setValue(QStringLiteral("ScaleBar/Printed"), settings.Printed);
    return platform::SyncProgramSettings(*stored);
}

double ScaleBarLength(double shownWidthUm)
{
    if (!std::isfinite(shownWidthUm) || shownWidthUm <= 0)
        return 0;
    // The limit is a fifth of the width, widened by kTolerance so that a length rounding left a
    // hair above it is still accepted.
    const double limit = shownWidthUm / 5.0 * (1.0 + kTolerance);
    // log10 may land just below a whole power of ten; starting one decade up and walking down finds the answer
    // either way.
    const int decade = int(std::floor(std::log10(limit))) + 1;
    // Worked example: a shown width of 1234 µm gives a limit of about 246.8 and decade 3; 5000,
    // 2000, 1000 and 500 fail, and 200 is returned.
    for (int n = decade; n >= decade - 2; --n)
        for (const double mantissa : {5.0, 2.0, 1.0}) {
            const double length = mantissa * std::pow(10.0, n);
            if (length <= limit)
                return length;
        }
    return 0;
}

QString ScaleBarLabel(double micrometres, QChar decimalPoint)
{
    // A length meant to be 1000 µm can come out as 999.999999 µm; it still switches to
    // millimetres.
    const bool millimetres = micrometres >= 1000.0 * (1.0 - kTolerance);
    const double value = millimetres ? micrometres / 1000.0 : micrometres;
    // The decimals come from the power of ten of the leading digit: 0.5 has log10 -0.30, floor -1,
    // so one decimal; 200 has none. The tolerance keeps 0.1, whose log10 may fall just below -1,
    // at one decimal rather than two.
    const int decimals = std::max(0, -int(std::floor(std::log10(value) + kTolerance)));
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), decimalPoint);
    return text + (millimetres ? QStringLiteral(" mm") : QStringLiteral(" µm"));
}

int ScaleBarUnitForPicture(QSize picture)
{
    // The unit is one forty-fifth of the width, at least 10 pixels: 4500 pixels wide gives 100,
    // and 300 gives 10.
    return std::max(10, int(std::lround(picture.width() / 45.0)));
}

TScaleBarLayout LayoutScaleBar(QSize area, double umPerPixel, TScaleBarCorner corner, int unit, QChar decimalPoint)
{
    TScaleBarLayout layout;
    if (area.isEmpty() || !std::isfinite(umPerPixel) || umPerPixel <= 0 || unit <= 0)
        return layout;
    const double micrometres = ScaleBarLength(area.width() * umPerPixel);
    const int length = int(std::lround(micrometres / umPerPixel));
    const int margin = unit;
    // The parts scale with the unit; with the on-screen unit of 14 the bar is 5 pixels thick, the
    // gap is 4 and the outline 1.
    const int thickness = std::max(2, int(std::lround(unit * 0.35)));
    const int gap = std::max(1, int(std::lround(unit * 0.25)));
    const int outline = std::max(1, int(std::lround(unit / 12.0)));

    const QString label = ScaleBarLabel(micrometres, decimalPoint);
    const QFont font = LabelFont(unit);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(label);
    const double textHeight = metrics.ascent() + metrics.descent();
    const int blockHeight = int(std::ceil(textHeight)) + gap + thickness;
    // The width checks also keep the label's clamp range below from being empty, which std::clamp
    // requires.
    if (micrometres <= 0 || length < 1 || length + 2 * margin > area.width() ||
        textWidth + 2 * margin > area.width() || blockHeight + 2 * margin > area.height())
        return layout;

    const bool right = corner == TScaleBarCorner::BottomRight || corner == TScaleBarCorner::TopRight;
    const bool bottom = corner == TScaleBarCorner::BottomRight || corner == TScaleBarCorner::BottomLeft;
    const int left = right ? area.width() - margin - length : margin;
    const int blockTop = bottom ? area.height() - margin - blockHeight : margin;
    // The label and the bar form one block: the bar fills the block's bottom rows, and the text
    // its top.
    layout.Bar = QRect(left, blockTop + blockHeight - thickness, length, thickness);

    double textLeft = left + (length - textWidth) / 2.0;
    // The label is centred over the bar, then pushed back inside the margins when a short bar near
    // an edge carries a wider label.
    textLeft = std::clamp(textLeft, double(margin), area.width() - margin - textWidth);
    layout.LabelBox = QRectF(textLeft, blockTop, textWidth, textHeight);
    layout.LabelOrigin = QPointF(textLeft, blockTop + metrics.ascent());
    layout.Micrometres = micrometres;
    layout.Label = label;
    layout.FontPixels = unit;
    layout.Outline = outline;
    return layout;
}

void DrawScaleBar(QPainter& painter, const TScaleBarLayout& layout, bool black)
{
    if (!layout.Valid())
        return;
    const QColor fill = black ? Qt::black : Qt::white;
    const QColor edge = black ? Qt::white : Qt::black;
    painter.save();
    // The bar's edges stay on whole pixels, so its length in pixels is exact.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int o = layout.Outline;
    // The outline is the bar grown by o on every side in the edge colour, then overpainted by the
    // bar itself.
    painter.fillRect(layout.Bar.adjusted(-o, -o, o, o), edge);
    painter.fillRect(layout.Bar, fill);

    QPainterPath text;
    text.addText(layout.LabelOrigin, LabelFont(layout.FontPixels), layout.Label);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The pen straddles the glyph outline, so o pixels of edge colour stay outside once the fill
    // covers the inner half.
    painter.strokePath(text, QPen(edge, 2.0 * o, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(text, fill);
    painter.restore();
}

bool BurnScaleBar(QImage& picture, TPixelSize pixelSize, TScaleBarCorner corner, bool black, QChar decimalPoint)
{
    if (!pixelSize.Calibrated() || picture.isNull())
        return false;
    // The bar is sized from the horizontal pixel size, X, and from a unit fitted to the picture's
    // width.
    const TScaleBarLayout layout =
        LayoutScaleBar(picture.size(), pixelSize.X, corner, ScaleBarUnitForPicture(picture.size()), decimalPoint);
    if (!layout.Valid())
        return false;
    QPainter painter(&picture);
    DrawScaleBar(painter, layout, black);
    return true;
}

} // namespace lumivo::imaging
