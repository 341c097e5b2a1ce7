#pragma once

#include "imaging/core/ScaleBar.h"
#include "printing/core/PageLayout.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QString>

class QPagedPaintDevice;

namespace lumivo::printing {

// One print of the current picture.
struct TPrintJob {
    QImage Picture;
    QString FileName;      // the first annotation line
    QDateTime Printed;     // the second annotation line
    TPrintSettings Settings;
    int Copies = 1;        // one page each
    // The picture's scale, and whether and how the page shows it as a bar over the picture, sized to the
    // printed picture. A picture without calibration prints without a bar.
    imaging::TPixelSize PixelSize;
    bool ScaleBar = false;
    imaging::TScaleBarCorner ScaleBarCorner = imaging::TScaleBarCorner::BottomRight;
    bool ScaleBarBlack = false;
};

// What a print put on each page, in the device's dots.
struct TPrintedLayout {
    TPrintPage Page;
    QRect PictureRect;
    int AnnotationHeight = 0;
    int Pages = 0;
};

// The date and time line: the locale's short date and its time with seconds (without a time zone).
QString DateTimeText(const QDateTime& when, const QLocale& locale);

// The annotation lines a job prints, in order: the file name, then the date and time, each when asked for.
QStringList AnnotationTexts(const TPrintJob& job, const QLocale& locale);

// The picture brought down by whole factors: each kx x ky block of pixels becomes their average (rounded), the
// columns and rows that do not fill a block at the right and bottom edges left out. The result is 32-bit RGB,
// the form a paged device keeps pictures in. Factors below 1 count as 1.
QImage ReduceByWholeFactors(const QImage& picture, int kx, int ky);

// The picture (24-bit BGR or 32-bit RGB) brought down to width x height, no larger than it is, by linear
// interpolation between the four pixels nearest to each new pixel's centre (weights in 256ths); 32-bit RGB. For reductions below
// two, where each new pixel still lies within the span of those four.
QImage ReduceLinear(const QImage& picture, int width, int height);

// Prints the job on a paged device (a printer or a PDF file) whose page and resolution are already set up and
// which has not begun yet: one page per copy, each with the annotation lines in 8-point type centred at the top
// margin and the picture below them, with the scale bar over it when the job asks for one. A picture with more pixels than its rectangle has dots is brought down to
// the rectangle's size once for all pages: by whole factors first (ReduceByWholeFactors), the rest linearly
// (ReduceLinear). Raises lumivo::Error with a Czech text when the layout
// cannot print or the device refuses the job; nothing is printed then.
TPrintedLayout PrintPicture(QPagedPaintDevice& device, const TPrintJob& job, const QLocale& locale = QLocale::system());

} // namespace lumivo::printing
