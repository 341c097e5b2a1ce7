// lumivo-cli convert IN OUT [--quality Q] [edits...]: reads a picture as the main window opens it, applies the
// edits in the order given, and writes it by the extension of OUT.
#include "cli/CliCommand.h"
#include "formats/core/ExifCopy.h"
#include "formats/core/JPEG_IO.h"
#include "formats/core/TiffWriter.h"
#include "platform/core/FileWriter.h"
#include "workspace/core/EditOperations.h"
#include "workspace/io/PictureIO.h"

#include <exception>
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
    "  VSTUP: .jpg, .jpeg, .tif, .tiff, .bmp; VÝSTUP: .jpg, .jpeg (kvalita Q 10..100, výchozí 95),\n"
    "  .tif, .tiff (bez ztráty), .bmp, .ppm; JPEG a TIFF si ponechají EXIF vstupu\n";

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
};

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
        // A JPEG only resized into a JPEG streams from the decoder through the resampler into the encoder:
        // the same bytes, with everything but the decoding done alongside it.
        if (job.Edits.size() == 1 && job.Edits[0].Kind == workspace::TEditOperation::Resize &&
            kind == TOutputKind::Jpeg && workspace::PictureKindOf(job.Input) == workspace::TPictureKind::Jpeg &&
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
            workspace::PictureKindOf(job.Input) == workspace::TPictureKind::Jpeg) {
            picture = workspace::LoadJpegResized(job.Input, edit->NewSize, *edit->Filter);
            ++edit;
        } else {
            picture = workspace::LoadPictureFile(job.Input).Picture;
        }
        for (; edit != job.Edits.cend(); ++edit)
            picture = workspace::ApplyEditOperation(picture, *edit);
        if (kind == TOutputKind::Uncompressed) {
            workspace::WriteUncompressedPicture(picture, job.Output);
            return 0;
        }
        const QByteArray encoded =
            kind == TOutputKind::Jpeg ? formats::CompressPicture(picture, job.Quality) : formats::EncodeTiff(picture);
        platform::WriteFileAtomically(job.Output, formats::EmbedExif(encoded, formats::ReadExifBlockFromFile(job.Input),
                                                                      picture.width(), picture.height()));
        return 0;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

const TRegisterCommand registered({QStringLiteral("convert"),
                                   QStringLiteral("convert VSTUP VÝSTUP [--quality Q] [úpravy...]"),
                                   QStringLiteral("Převede obrázek (JPEG, TIFF, BMP) na JPEG, TIFF, BMP nebo PPM, "
                                                  "případně s úpravami v zadaném pořadí."),
                                   RunConvert, false});

} // namespace
} // namespace lumivo::cli
