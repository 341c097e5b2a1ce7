/*
 * Turns command-line edit options into TEditOperation records and applies one record to a picture.
 * ParseEditOperations walks args once, consumes each option's value argument, checks its numbers
 * through Numbers and keeps every other argument in rest. The resample kernel is remembered as
 * parsing goes and handed to the Resize records only after the loop, so --kernel may stand before
 * or after --resize. ApplyEditOperation dispatches on the kind to the rotate and flip routines,
 * QImage::copy, ResampleBitmap or ShiftAndContrast.
 */
#include "workspace/core/EditOperations.h"

#include "formats/core/PictureBuffer.h"
#include "imaging/core/imageProcess.h"
#include "platform/core/Error.h"
#include "workspace/core/FlipReverseRotateLibrary.h"

#include <QRegularExpression>

namespace lumivo::workspace {

namespace {

// Whole decimal numbers separated by sep, exactly count of them.
bool Numbers(const QString& text, QChar sep, int count, std::vector<int>& values)
{
    // Empty parts are kept, so "1,,2" gives three parts and the empty one fails the pattern; a
    // trailing separator adds a part too.
    const QStringList parts = text.split(sep);
    if (parts.size() != count)
        return false;
    values.clear();
    // An optional sign and one to nine digits, so toInt cannot overflow (999999999 < 2^31); "+5"
    // passes, " 5" and "5.0" do not.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    for (const QString& part : parts) {
        if (!integer.match(part).hasMatch())
            return false;
        values.push_back(part.toInt());
    }
    return true;
}

} // namespace

QString ParseEditOperations(const QStringList& args, std::vector<TEditOperation>& operations, QStringList& rest)
{
    // On an error return, operations holds the records parsed before the failing option.
    operations.clear();
    rest.clear();
    const imaging::TResampleFilter* filter = &imaging::DefaultResampleFilter();
    std::vector<int> values;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Moves i onto the option's value so that the value is not read as an argument of its own;
        // an option given last, as in {"--crop"}, yields false and so the error text.
        auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        TEditOperation op;
        QString text;
        if (arg == QLatin1String("--rotate-left")) {
            op.Kind = TEditOperation::RotateLeft;
        } else if (arg == QLatin1String("--rotate-right")) {
            op.Kind = TEditOperation::RotateRight;
        } else if (arg == QLatin1String("--flip")) {
            op.Kind = TEditOperation::Flip;
        } else if (arg == QLatin1String("--mirror")) {
            op.Kind = TEditOperation::Mirror;
        } else if (arg == QLatin1String("--crop")) {
            // "10,20,300,200" gives QRect(10, 20, 300, 200); whether it fits the picture is
            // checked only when the crop is applied.
            if (!value(text) || !Numbers(text, QLatin1Char(','), 4, values) || values[0] < 0 || values[1] < 0 ||
                values[2] < 1 || values[3] < 1)
                return QStringLiteral("--crop čeká X,Y,ŠÍŘKA,VÝŠKA v obrazových bodech (šířka a výška aspoň 1)");
            op.Kind = TEditOperation::Crop;
            op.CropRect = QRect(values[0], values[1], values[2], values[3]);
        } else if (arg == QLatin1String("--resize")) {
            // Only lowercase 'x' separates: "640X480" splits into one part and is refused.
            if (!value(text) || !Numbers(text, QLatin1Char('x'), 2, values) || values[0] < 1 || values[1] < 1 ||
                values[0] > 32767 || values[1] > 32767)
                return QStringLiteral("--resize čeká ŠÍŘKAxVÝŠKA, každé od 1 do 32767");
            op.Kind = TEditOperation::Resize;
            op.NewSize = QSize(values[0], values[1]);
        } else if (arg == QLatin1String("--adjust")) {
            if (!value(text) || !Numbers(text, QLatin1Char(','), 5, values))
                return QStringLiteral("--adjust čeká B,G,R,JAS,KONTRAST, každé od -255 do 255");
            for (int v : values)
                if (v < -255 || v > 255)
                    return QStringLiteral("--adjust čeká B,G,R,JAS,KONTRAST, každé od -255 do 255");
            op.Kind = TEditOperation::Adjust;
            op.Blue = values[0];
            op.Green = values[1];
            op.Red = values[2];
            op.Brightness = values[3];
            op.Contrast = values[4];
        } else if (arg == QLatin1String("--kernel")) {
            // A name the lookup rejects gives the error listing every name ResampleFilters offers.
            if (!value(text) || !(filter = imaging::FindResampleFilter(text.toStdString()))) {
                QStringList names;
                for (const auto& f : imaging::ResampleFilters())
                    names << QString::fromLatin1(f.Name);
                return QStringLiteral("--kernel čeká jedno z: ") + names.join(QStringLiteral(", "));
            }
            // --kernel adds no record of its own.
            continue;
        } else {
            // Kept in their order; a value after an unknown option lands in rest as well.
            rest << arg;
            continue;
        }
        operations.push_back(op);
    }
    // The last --kernel wins for every resize: "--resize 10x10 --kernel A --kernel B" resizes with
    // B.
    for (TEditOperation& op : operations)
        if (op.Kind == TEditOperation::Resize)
            op.Filter = filter;
    return {};
}

QImage ApplyEditOperation(const QImage& picture, const TEditOperation& op, const ProgressSink& progress)
{
    switch (op.Kind) {
    case TEditOperation::RotateLeft:
        return Rotate90(90, picture, progress);
    case TEditOperation::RotateRight:
        return Rotate90(270, picture, progress);
    case TEditOperation::Flip:
        return FlipReverse(true, false, picture, progress);
    case TEditOperation::Mirror:
        return FlipReverse(false, true, picture, progress);
    case TEditOperation::Crop: {
        // Example: in a 100 x 100 picture, crop 50,50,60,10 reaches column 109 and is refused.
        if (!picture.rect().contains(op.CropRect))
            throw Error(QStringLiteral("Výřez %1,%2,%3,%4 neleží celý v obrázku %5 x %6")
                            .arg(op.CropRect.x())
                            .arg(op.CropRect.y())
                            .arg(op.CropRect.width())
                            .arg(op.CropRect.height())
                            .arg(picture.width())
                            .arg(picture.height()));
        QImage cropped = picture.copy(op.CropRect);
        // QImage::copy returns a null image when the allocation fails.
        if (cropped.isNull())
            throw Error("Out of memory");
        return cropped;
    }
    case TEditOperation::Resize: {
        QImage source = picture;
        QImage target = formats::AllocatePicture(op.NewSize.width(), op.NewSize.height());
        // A record built without ParseEditOperations may carry no filter; the default is used
        // then.
        const imaging::TResampleFilter& filter = op.Filter ? *op.Filter : imaging::DefaultResampleFilter();
        imaging::ResampleBitmap(source, target, filter.Filter, filter.Radius, progress);
        return target;
    }
    case TEditOperation::Adjust: {
        // All zero returns the same picture without allocating a target.
        if (op.Blue == 0 && op.Green == 0 && op.Red == 0 && op.Brightness == 0 && op.Contrast == 0)
            return picture;
        QImage source = picture;
        // The conversion works on the local QImage, so the caller's picture keeps its format.
        imaging::MakeBgr888(source);
        QImage target = formats::AllocatePicture(source.width(), source.height());
        imaging::ShiftAndContrast(imaging::PixelView(target), imaging::ConstPixelView(source), op.Blue, op.Green,
                                  op.Red, op.Brightness, op.Contrast);
        return target;
    }
    }
    // Reached only for a Kind outside the enum.
    return picture;
}

} // namespace lumivo::workspace
