#pragma once

#include "config/core/uOptions.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace lumivo::printing {

// The printable page of a printer in its dots, and the printer's resolution in dots per inch.
struct TPrintPage {
    int Width = 0;
    int Height = 0;
    int DpiX = 0;
    int DpiY = 0;
};

// What the layout reads from the options.
struct TPrintSettings {
    config::TPrintOptions Options;
    config::TMargins Margins; // millimetres
    int PrintWidth = 0;       // custom size, millimetres
    int PrintHeight = 0;
};

// Space left under each annotation line, in dots.
inline constexpr int kAnnotationGap = 5;
// Most copies one print takes; more is a mistyped number, not a job.
inline constexpr int kMaxCopies = 999;

// A length in millimetres as printer dots at dpi dots per inch: millimetres x dpi / 25.4, worked out exactly
// and rounded once (halves to even), so a custom size prints at the scale asked for at every resolution. A
// resolution under one dot per millimetre (a printer that reports none) counts as one dot per millimetre.
std::int64_t MillimetresToDots(int millimetres, int dpi);

// The margins as the layout uses them: a negative margin (only a hand-edited config.xml has one) counts as 0.
config::TMargins UsableMargins(const config::TMargins& margins);

// Where the picture (pictureWidth x pictureHeight pixels) goes on the page, in dots from the printable page's
// top-left corner, with the annotation lines taking annotationHeight dots above it:
// - custom size: PrintWidth x PrintHeight millimetres, the picture stretched into it;
// - original size: one picture pixel per dot, when the picture fits the area inside the margins;
// - fit to page (also an original-size picture that does not fit): as large as the area allows, proportions kept.
// The rectangle starts at the top-left corner of the area, under the annotation lines. It is empty when nothing
// can be printed (no area left inside the margins, an empty picture).
QRect PictureRectOnPage(const TPrintPage& page, const TPrintSettings& settings, int annotationHeight,
                        int pictureWidth, int pictureHeight);

// Places the annotation lines (their text sizes in dots, in printing order): each one centred on the page,
// the first at the top margin, each next one its height + kAnnotationGap lower. annotationHeight receives the
// dots they take together (the A of the picture's rectangle).
std::vector<QPoint> PlaceAnnotationLines(const TPrintPage& page, const TPrintSettings& settings,
                                         const std::vector<QSize>& textSizes, int* annotationHeight);

// Why the settings cannot print on this page (Czech, for the user), or empty when they can.
QString PrintLayoutProblem(const TPrintPage& page, const TPrintSettings& settings, int annotationHeight);

// Pages one print makes for the copies asked for: 1 to kMaxCopies.
int CopiesInRange(int copies);

} // namespace lumivo::printing
