// lumivo-cli convert IN OUT [--quality Q] [--pixel-size UM] [--scale-bar [CORNER]] [edits...]: reads a picture as
// the main window opens it, applies the edits in the order given, burns in a scale bar when asked, and writes it by
// the extension of OUT with the picture's scale.
#include "cli/CliCommand.h"
#include "formats/core/ExifCopy.h"
#include "formats/core/JPEG_IO.h"
#include "formats/core/PixelDensity.h"
#include "formats/core/TiffWriter.h"
#include "imaging/core/Calibration.h"
#include "imaging/core/ScaleBar.h"
#include "platform/core/FileWriter.h"
#include "workspace/core/EditOperations.h"
#include "workspace/io/PictureIO.h"

#include <QLocale>

#include <exception>
#include <optional>
#include <vector>

namespace lumivo::cli {
namespace {

constexpr int kDefaultQuality = 95; // the quality dialog's slider at creation
constexpr int kMinQuality = 10;
constexpr int kMaxQuality = 100;
// Larger pictures go through the JPEG writer's fallback, which refuses them with its own text.
constexpr int kMaxJpegSide = 65500;

const char* const kUsage =
    "Použití: lumivo-cli convert VSTUP VÝSTUP [--quality Q] [--rotate-left] [--rotate-right] [--flip] [--mirror]\n"
    "        [--crop X,Y,W,H] [--resize ŠxV] [--kernel JMÉNO] [--adjust B,G,R,JAS,KONTRAST]\n"
    "        [--pixel-size UM] [--scale-bar [ROH]]\n"
    "  VSTUP: .jpg, .jpeg, .tif, .tiff, .bmp; VÝSTUP: .jpg, .jpeg (kvalita Q 10..100, výchozí 95),\n"
    "  .tif, .tiff (bez ztráty), .bmp, .ppm; JPEG a TIFF si ponechají EXIF vstupu\n"
    "  --pixel-size UM: velikost pixelu VSTUPU v µm (jinak ta, kterou nese vstupní soubor); úpravy ji přepočtou\n"
    "  a JPEG a TIFF ji nesou dál. --scale-bar vloží měřítko do rohu ROH: br (výchozí), bl, tr, tl\n";

enum class TOutputKind { Jpeg, Tiff, Uncompressed, None };

TOutputKind OutputKindOf(const QString& path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const QString ext = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1).toLower() : QString();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return TOutputKind::Jpeg;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return TOutputKind::Tiff;
    if (ext == QLatin1String("bmp") || ext == QLatin1String("ppm"))
        return TOutputKind::Uncompressed;
    return TOutputKind::None;
}

struct TConvertJob {
    QString Input;
    QString Output;
    int Quality = kDefaultQuality;
    std::vector<workspace::TEditOperation> Edits; // applied in this order before writing
    imaging::TPixelSize PixelSize;                // of the input; none: the input file's own
    std::optional<imaging::TScaleBarCorner> ScaleBar;
};

// "0.5" or "0,5": the decimal comma is what a Czech user types.
std::optional<double> ParseMicrometres(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The pixel size once the edit has made a picture of size `after` out of one of size `before`.
imaging::TPixelSize PixelSizeAfter(const workspace::TEditOperation& edit, imaging::TPixelSize pixelSize, QSize before,
                                   QSize after)
{
    switch (edit.Kind) {
    case workspace::TEditOperation::RotateLeft:
    case workspace::TEditOperation::RotateRight:
        return pixelSize.Turned();
    case workspace::TEditOperation::Resize:
        return pixelSize.Resized(before, after);
    case workspace::TEditOperation::Crop:
    case workspace::TEditOperation::Flip:
    case workspace::TEditOperation::Mirror:
    case workspace::TEditOperation::Adjust:
        break;
    }
    return pixelSize;
}

// Fills the job from the arguments; returns the Czech reason they are wrong, or an empty text.
QString ParseConvert(const QStringList& args, TConvertJob& job)
{
    QStringList rest;
    if (QString reason = workspace::ParseEditOperations(args, job.Edits, rest); !reason.isEmpty())
        return reason;
    QStringList files;
    for (int i = 0; i < rest.size(); ++i) {
        const QString& arg = rest[i];
        if (arg == QLatin1String("--quality")) {
            if (i + 1 >= rest.size())
                return QStringLiteral("Za --quality chybí hodnota.");
            bool ok = false;
            const int quality = rest[++i].toInt(&ok);
            if (!ok || quality < kMinQuality || quality > kMaxQuality)
                return QStringLiteral("Kvalita musí být celé číslo od 10 do 100, ne „%1“.").arg(rest[i]);
            job.Quality = quality;
        } else if (arg == QLatin1String("--pixel-size")) {
            if (i + 1 >= rest.size())
                return QStringLiteral("Za --pixel-size chybí hodnota.");
            const std::optional<double> micrometres = ParseMicrometres(rest[++i]);
            if (!micrometres)
                return QStringLiteral("Velikost pixelu musí být číslo v µm, ne „%1“.").arg(rest[i]);
            try {
                job.PixelSize = imaging::PixelSizeTyped(*micrometres);
            } catch (const imaging::ECalibrationError& e) {
                return e.text();
            }
        } else if (arg == QLatin1String("--scale-bar")) {
            job.ScaleBar = imaging::TScaleBarCorner::BottomRight;
            if (i + 1 < rest.size())
                if (const auto corner = imaging::ScaleBarCornerFromText(rest[i + 1])) {
                    job.ScaleBar = corner;
                    ++i;
                }
        } else if (arg.startsWith(QLatin1String("--"))) {
            return QStringLiteral("Neznámá volba: %1").arg(arg);
        } else {
            files << arg;
        }
    }
    if (files.size() != 2)
        return QStringLiteral("Zadejte právě jeden vstupní a jeden výstupní soubor.");
    job.Input = files[0];
    job.Output = files[1];
    if (OutputKindOf(job.Output) == TOutputKind::None)
        return QStringLiteral("Výstup musí mít příponu .jpg, .jpeg, .tif, .tiff, .bmp nebo .ppm: %1").arg(job.Output);
    if (OutputKindOf(job.Output) == TOutputKind::Uncompressed && job.PixelSize.Calibrated() && !job.ScaleBar)
        return QStringLiteral("Soubor .bmp ani .ppm velikost pixelu nenese; zvolte výstup .jpg nebo .tif, "
                              "nebo vložte měřítko (--scale-bar).");
    return QString();
}

int RunConvert(const QStringList& args, QTextStream&, QTextStream& err)
{
    TConvertJob job;
    if (const QString reason = ParseConvert(args, job); !reason.isEmpty()) {
        err << reason << '\n' << kUsage;
        return 2;
    }
    try {
        const TOutputKind kind = OutputKindOf(job.Output);
        imaging::TPixelSize pixelSize = job.PixelSize;
        if (!pixelSize.Calibrated()) {
            const formats::TPixelDensity density = formats::ReadPixelDensityFromFile(job.Input);
            pixelSize = imaging::TPixelSize::FromPixelsPerCm(density.XPerCm, density.YPerCm);
        }
        if (job.ScaleBar && !pixelSize.Calibrated()) {
            err << "Měřítko nelze vložit: obrázek nemá velikost pixelu (zadejte --pixel-size).\n";
            return 1;
        }
        // A JPEG only resized into a JPEG streams from the decoder through the resampler into the encoder:
        // the same bytes, with everything but the decoding done alongside it. A picture with a scale takes the
        // general way, which follows the pixel size through the edit.
        if (!pixelSize.Calibrated() && job.Edits.size() == 1 &&
            job.Edits[0].Kind == workspace::TEditOperation::Resize && kind == TOutputKind::Jpeg &&
            workspace::PictureKindOf(job.Input) == workspace::TPictureKind::Jpeg &&
            job.Edits[0].NewSize.width() <= kMaxJpegSide && job.Edits[0].NewSize.height() <= kMaxJpegSide) {
            const QSize size = job.Edits[0].NewSize;
            QByteArray exif;
            const QByteArray encoded =
                workspace::LoadJpegResizedAsJpeg(job.Input, size, *job.Edits[0].Filter, job.Quality, exif);
            platform::WriteFileAtomically(job.Output,
                                           formats::EmbedExif(encoded, exif, size.width(), size.height()));
            return 0;
        }
        QImage picture;
        auto edit = job.Edits.cbegin();
        // A JPEG resized first is resampled from its rows as they are decoded: the same bytes, sooner, and
        // never the whole decoded file in memory.
        if (edit != job.Edits.cend() && edit->Kind == workspace::TEditOperation::Resize &&
            workspace::PictureKindOf(job.Input) == workspace::TPictureKind::Jpeg && !pixelSize.Calibrated()) {
            picture = workspace::LoadJpegResized(job.Input, edit->NewSize, *edit->Filter);
            ++edit;
        } else {
            picture = workspace::LoadPictureFile(job.Input).Picture;
        }
        for (; edit != job.Edits.cend(); ++edit) {
            const QSize before = picture.size();
            picture = workspace::ApplyEditOperation(picture, *edit);
            pixelSize = PixelSizeAfter(*edit, pixelSize, before, picture.size());
        }
        if (job.ScaleBar) {
            if (!imaging::BurnScaleBar(picture, pixelSize, *job.ScaleBar, false,
                                       QLocale::system().decimalPoint().at(0))) {
                err << "Měřítko se do obrázku nevejde: obrázek je příliš malý.\n";
                return 1;
            }
        }
        if (kind == TOutputKind::Uncompressed) {
            workspace::WriteUncompressedPicture(picture, job.Output);
            return 0;
        }
        const QByteArray encoded =
            kind == TOutputKind::Jpeg ? formats::CompressPicture(picture, job.Quality) : formats::EncodeTiff(picture);
        const QByteArray tagged =
            formats::EmbedExif(encoded, formats::ReadExifBlockFromFile(job.Input), picture.width(), picture.height());
        platform::WriteFileAtomically(
            job.Output, formats::WritePixelDensity(tagged, {pixelSize.PixelsPerCmX(), pixelSize.PixelsPerCmY()}));
        return 0;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

// Only the scale bar's label needs fonts; every other conversion starts without them.
bool NeedsFontsForScaleBar(const QStringList& args) { return args.contains(QStringLiteral("--scale-bar")); }

const TRegisterCommand registered({QStringLiteral("convert"),
                                   QStringLiteral("convert VSTUP VÝSTUP [--quality Q] [--pixel-size UM] "
                                                  "[--scale-bar [ROH]] [úpravy...]"),
                                   QStringLiteral("Převede obrázek (JPEG, TIFF, BMP) na JPEG, TIFF, BMP nebo PPM, "
                                                  "případně s úpravami v zadaném pořadí; JPEG a TIFF nesou velikost "
                                                  "pixelu, --scale-bar vloží měřítko."),
                                   RunConvert, false, NeedsFontsForScaleBar});

} // namespace
} // namespace lumivo::cli
