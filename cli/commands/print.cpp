// lumivo-cli print IN --pdf OUT.pdf [...]: prints a picture into a PDF file with the main window's print code.
#include "cli/CliCommand.h"
#include "printing/ui/Printer.h"
#include "workspace/io/PictureIO.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <exception>

namespace lumivo::cli {
namespace {

// Used when --resolution is not given; kMinDpi and kMaxDpi are inclusive bounds checked by Number.
constexpr int kDefaultDpi = 300;
constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 2400;

// Printed after the reason on every argument error, so a script sees both the cause and the
// accepted form.
const char* const kUsage =
    "Použití: lumivo-cli print VSTUP --pdf VÝSTUP.pdf [--mode fit|original|custom] [--size ŠxV] [--margins L,H,P,S]\n"
    "        [--name] [--date] [--landscape] [--copies N] [--resolution DPI]\n"
    "  stránka A4; --size a --margins v milimetrech; výchozí --mode fit, --copies 1, --resolution 300 (72..2400)\n";

// Result of ParsePrint; Job goes whole to PrintToPdfFile, while Input, Output, Landscape and Dpi
// are passed beside it.
struct TPrintArgs {
    QString Input;
    QString Output;
    bool Landscape = false;
    int Dpi = kDefaultDpi;
    // Kept apart from PrintWidth and PrintHeight because their default values cannot tell whether
    // --size was given, and custom mode requires it.
    bool HasSize = false;
    printing::TPrintJob Job;
};

// A whole number from min to max, or false.
bool Number(const QString& text, int min, int max, int& value)
{
    // toInt returns 0 and clears ok on text that is not a whole number or does not fit an int, so
    // value is overwritten even when false comes back: Number("abc", 1, 10, v) leaves v at 0.
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= min && value <= max;
}

// Fills the arguments; returns the Czech reason they are wrong, or an empty text.
QString ParsePrint(const QStringList& args, TPrintArgs& parsed)
{
    config::TPrintOptions& options = parsed.Job.Settings.Options;
    // Starts from fit-to-page alone, so with no --mode the picture is fitted; --name and --date
    // add flags to this set.
    options = {config::PrintFitToPage};
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not read the value again as a file or an option; false when the option is the last
        // argument.
        auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v;
        if (arg == QLatin1String("--name")) {
            options.Include(config::PrintImageName);
        } else if (arg == QLatin1String("--date")) {
            options.Include(config::PrintDateTime);
        } else if (arg == QLatin1String("--landscape")) {
            parsed.Landscape = true;
        } else if (arg == QLatin1String("--pdf") || arg == QLatin1String("--mode") || arg == QLatin1String("--size") ||
                   arg == QLatin1String("--margins") || arg == QLatin1String("--copies") ||
                   arg == QLatin1String("--resolution")) {
            if (!value(v))
                return QStringLiteral("Za %1 chybí hodnota.").arg(arg);
            if (arg == QLatin1String("--pdf")) {
                parsed.Output = v;
            } else if (arg == QLatin1String("--mode")) {
                // Both size flags are cleared first, so the last --mode wins; "original" leaves
                // neither flag set, and the --name and --date flags are kept.
                options.Exclude(config::PrintFitToPage);
                options.Exclude(config::PrintCustomSize);
                if (v == QLatin1String("fit"))
                    options.Include(config::PrintFitToPage);
                else if (v == QLatin1String("custom"))
                    options.Include(config::PrintCustomSize);
                else if (v != QLatin1String("original"))
                    return QStringLiteral("Režim musí být fit, original nebo custom, ne „%1“.").arg(v);
            } else if (arg == QLatin1String("--size")) {
                // Anchored, with one to six digits per side, so toInt cannot overflow: "210x297"
                // gives 210 and 297 mm, while "210 x 297" or "-5x10" fail.
                const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{1,6})x(\\d{1,6})$")).match(v);
                if (!m.hasMatch())
                    return QStringLiteral("Velikost se zadává jako ŠxV v milimetrech, ne „%1“.").arg(v);
                parsed.Job.Settings.PrintWidth = m.captured(1).toInt();
                parsed.Job.Settings.PrintHeight = m.captured(2).toInt();
                parsed.HasSize = true;
            } else if (arg == QLatin1String("--margins")) {
                // Empty parts are kept by split, so "5,,5,5" has four parts and fails on the empty
                // one; "5,5,5" fails on the count.
                const QStringList parts = v.split(QLatin1Char(','));
                int m[4] = {};
                bool ok = parts.size() == 4;
                for (int k = 0; ok && k < 4; ++k)
                    ok = Number(parts[k], 0, 100000, m[k]);
                if (!ok)
                    return QStringLiteral("Okraje se zadávají jako L,H,P,S v celých milimetrech, ne „%1“.").arg(v);
                // Stored in the order written on the command line.
                parsed.Job.Settings.Margins = {m[0], m[1], m[2], m[3]};
            } else if (arg == QLatin1String("--copies")) {
                if (!Number(v, 1, printing::kMaxCopies, parsed.Job.Copies))
                    return QStringLiteral("Počet kopií musí být od 1 do %1, ne „%2“.").arg(printing::kMaxCopies).arg(v);
            } else if (!Number(v, kMinDpi, kMaxDpi, parsed.Dpi)) {
                // The only option left to reach this branch is --resolution.
                return QStringLiteral("Rozlišení musí být od %1 do %2 DPI, ne „%3“.").arg(kMinDpi).arg(kMaxDpi).arg(v);
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            // Reached only after all known options, so any other text beginning with "--" is
            // refused rather than taken as a file name.
            return QStringLiteral("Neznámá volba: %1").arg(arg);
        } else {
            files << arg;
        }
    }
    // Checked after the loop, so options may come before or after the picture file.
    if (files.size() != 1)
        return QStringLiteral("Zadejte právě jeden obrázek k tisku.");
    if (parsed.Output.isEmpty())
        return QStringLiteral("Chybí --pdf VÝSTUP.pdf.");
    // Custom mode needs a size; a --size given with fit or original passes without complaint.
    if (options.Contains(config::PrintCustomSize) && !parsed.HasSize)
        return QStringLiteral("Režim custom potřebuje --size ŠxV.");
    parsed.Input = files[0];
    return QString();
}

int RunPrint(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TPrintArgs parsed;
    // Exit code 2 for bad arguments, 1 for a load or print failure, 0 on success.
    if (const QString reason = ParsePrint(args, parsed); !reason.isEmpty()) {
        err << reason << '\n' << kUsage;
        return 2;
    }
    try {
        // An exception from loading or from PrintToPdfFile is caught below and reported with exit
        // code 1.
        parsed.Job.Picture = workspace::LoadPictureFile(parsed.Input).Picture;
        parsed.Job.FileName = QFileInfo(parsed.Input).fileName();
        parsed.Job.Printed = QDateTime::currentDateTime();
        const printing::TPrintedLayout layout =
            printing::PrintToPdfFile(parsed.Output, parsed.Dpi, parsed.Landscape, parsed.Job);
        const QRect& r = layout.PictureRect;
        // What went where, in the PDF's dots, for scripts that check the page.
        out << QStringLiteral("page %1x%2 dots at %3 dpi; picture at %4,%5 size %6x%7; annotations %8 dots; pages %9\n")
                   .arg(layout.Page.Width).arg(layout.Page.Height).arg(layout.Page.DpiX)
                   .arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height())
                   .arg(layout.AnnotationHeight).arg(layout.Pages);
        return 0;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

// Registered during static initialisation; CommandTable is a function-local static, so it exists
// before the first registration whatever order the files initialise in.
const TRegisterCommand registered({QStringLiteral("print"),
                                   QStringLiteral("print VSTUP --pdf VÝSTUP.pdf [--mode fit|original|custom] [volby...]"),
                                   QStringLiteral("Vytiskne obrázek do souboru PDF (stránka A4) tak, jak ho tiskne "
                                                  "hlavní okno: velikost, okraje, jméno a datum, kopie."),
                                   RunPrint});

} // namespace
} // namespace lumivo::cli
