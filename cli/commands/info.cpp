// lumivo-cli info FILE: what the information dialog shows about a picture file, one item a line.
#include "cli/CliCommand.h"
#include "imaging/core/uOptionsObject.h"
#include "workspace/io/PictureIO.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <limits>

namespace lumivo::cli {
namespace {

// One item a line and TAB between tag and value: a value's own line breaks and tabs become spaces.
QString OneLine(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

// "0.345 µm", or "0.345 x 0.5 µm" for pixels that are not square; six significant digits, a decimal point.
QString PixelSizeText(imaging::TPixelSize pixelSize)
{
    const QString x = QString::number(pixelSize.X, 'g', 6);
    const QString y = QString::number(pixelSize.Y, 'g', 6);
    return (x == y ? x : x + QStringLiteral(" x ") + y) + QStringLiteral(" µm");
}

int RunInfo(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err << "Použití: lumivo-cli info SOUBOR\n";
        return 2;
    }
    const QString path = args[0];
    try {
        // Read exactly as the main window opens a picture.
        const workspace::TLoadedPicture loaded = workspace::LoadPictureFile(path);
        imaging::TPictureOptions options;
        options.SetFileName(QFileInfo(path).fileName());
        options.FileSize = qint32(std::min<qint64>(loaded.FileSize, std::numeric_limits<qint32>::max()));
        options.Width = loaded.Picture.width();
        options.Height = loaded.Picture.height();
        options.ReadMetadataFromFile(path);
        options.PixelSize = loaded.PixelSize;

        out << "name: " << options.FileName << '\n';
        out << "size: " << options.SizeText() << '\n';
        out << "width: " << options.Width << '\n';
        out << "height: " << options.Height << '\n';
        if (options.PixelSize.Calibrated())
            out << "pixel size: " << PixelSizeText(options.PixelSize) << '\n';
        for (const imaging::TMetadataEntry& entry : options.Metadata())
            out << OneLine(entry.Description) << '\t' << OneLine(entry.Value) << '\n';
        return 0;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

const TRegisterCommand registered({QStringLiteral("info"), QStringLiteral("info SOUBOR"),
                                   QStringLiteral("Vypíše jméno, velikost souboru, rozměry, velikost pixelu (nese-li ji "
                                                  "soubor) a metadata EXIF obrázku."),
                                   RunInfo, false});

} // namespace
} // namespace lumivo::cli
