/*
 * Turns measured or typed calibrations into pixel sizes and keeps the list of objectives in the
 * program settings. Positive rejects zero, negative, NaN and infinite values. When an input fails
 * it, the non-raising functions return the zero TPixelSize and the others raise ECalibrationError.
 * ReadObjectives puts the no-calibration entry first and filters the stored array. StoreObjective
 * validates, merges by name into a fresh read and rewrites the whole array through
 * WriteObjectives. FindObjective falls back to the no-calibration entry, and that is how an
 * unknown current-objective name resolves.
 */
#include "imaging/core/Calibration.h"

#include "platform/core/ProgramSettings.h"

#include <QCoreApplication>

#include <cmath>

namespace lumivo::imaging {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("lumivo::imaging", text); }

bool Positive(double value) { return std::isfinite(value) && value > 0.0; }

const QString kObjectivesArray = QStringLiteral("Objectives");
const QString kCurrentKey = QStringLiteral("Calibration/Objective");

// A pixel size of 0 and a width of 0 keep this entry uncalibrated in TObjective::Calibrated,
// whatever its name.
TObjective NoCalibration() { return {QString::fromUtf8(kNoCalibration), 0.0, 0}; }

} // namespace

TPixelSize TPixelSize::FromPixelsPerCm(double x, double y)
{
    if (!Positive(x) || !Positive(y))
        return {};
    // There are 10000 µm in a centimetre, so 400 px/cm gives 10000 / 400 = 25 µm per pixel.
    return {10000.0 / x, 10000.0 / y};
}

bool TPixelSize::Calibrated() const { return Positive(X) && Positive(Y); }

TPixelSize TPixelSize::Resized(QSize from, QSize to) const
{
    if (!Calibrated() || from.isEmpty() || to.isEmpty())
        return {};
    // isEmpty rules out zero or negative sizes, so neither divisor is 0. Example: 0.5 µm pixels on
    // a picture 2000 wide, resized to 1000 wide, give 0.5 × 2000 / 1000 = 1 µm.
    return {X * from.width() / to.width(), Y * from.height() / to.height()};
}

TPixelSize PixelSizeFromLine(QPointF a, QPointF b, double knownLength, TLengthUnit unit)
{
    const double pixels = std::hypot(b.x() - a.x(), b.y() - a.y());
    // The test is negated so that a NaN length, which fails every comparison, is also refused.
    if (!(pixels >= kMinCalibrationLine))
        throw ECalibrationError(Tr("Čára je příliš krátká: nakreslete ji alespoň 10 pixelů dlouhou."));
    if (!Positive(knownLength))
        throw ECalibrationError(Tr("Známá délka musí být větší než nula."));
    const double micrometres = unit == TLengthUnit::Millimetre ? knownLength * 1000.0 : knownLength;
    return TPixelSize::Square(micrometres / pixels);
}

TPixelSize PixelSizeTyped(double micrometres)
{
    if (!Positive(micrometres))
        throw ECalibrationError(Tr("Velikost pixelu musí být větší než nula."));
    return TPixelSize::Square(micrometres);
}

bool TObjective::Calibrated() const
{
    return Positive(PixelSizeUm) && ReferenceWidth > 0 && !Name.isEmpty() && Name != QLatin1String(kNoCalibration);
}

TPixelSize TObjective::PixelSizeAt(int width) const
{
    if (!Calibrated() || width <= 0)
        return {};
    // An objective with 1 µm pixels at a width of 2000, used on a picture 500 wide, gives 1 × 2000
    // / 500 = 4 µm.
    return TPixelSize::Square(PixelSizeUm * ReferenceWidth / width);
}

std::vector<TObjective> ReadObjectives()
{
    std::vector<TObjective> objectives{NoCalibration()};
    const auto settings = platform::OpenProgramSettings();
    const int count = settings->beginReadArray(kObjectivesArray);
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        // These flags catch a missing or non-numeric value, which converts to 0 with the flag
        // false; such an entry is skipped.
        bool pixelOk = false;
        bool widthOk = false;
        TObjective objective{settings->value(QStringLiteral("Name")).toString().trimmed(),
                             settings->value(QStringLiteral("PixelSize")).toDouble(&pixelOk),
                             settings->value(QStringLiteral("ReferenceWidth")).toInt(&widthOk)};
        if (!pixelOk || !widthOk || !objective.Calibrated())
            continue;
        // FindObjective returns the no-calibration entry for a name it does not find, so an equal
        // returned name means an earlier entry already has this name.
        if (FindObjective(objectives, objective.Name).Name == objective.Name)
            continue;
        objectives.push_back(objective);
    }
    settings->endArray();
    return objectives;
}

bool WriteObjectives(const std::vector<TObjective>& objectives)
{
    const auto settings = platform::OpenProgramSettings();
    // Removing the group first drops entries left over from a longer earlier list. Indexes count
    // only the entries written, so a skipped entry leaves no gap.
    settings->remove(kObjectivesArray);
    settings->beginWriteArray(kObjectivesArray);
    int index = 0;
    for (const TObjective& objective : objectives) {
        if (!objective.Calibrated())
            continue;
        settings->setArrayIndex(index++);
        settings->setValue(QStringLiteral("Name"), objective.Name);
        // Seventeen digits bring the double back exactly.
        settings->setValue(QStringLiteral("PixelSize"), QString::number(objective.PixelSizeUm, 'g', 17));
        settings->setValue(QStringLiteral("ReferenceWidth"), objective.ReferenceWidth);
    }
    settings->endArray();
    return platform::SyncProgramSettings(*settings);
}

bool StoreObjective(const TObjective& objective)
{
    // A trimmed copy is used, so the checks and the name match both see the trimmed name.
    TObjective stored = objective;
    stored.Name = stored.Name.trimmed();
    if (stored.Name.isEmpty())
        throw ECalibrationError(Tr("Zadejte jméno objektivu."));
    if (stored.Name == QLatin1String(kNoCalibration))
        throw ECalibrationError(Tr("Objektiv „Bez kalibrace“ nelze kalibrovat; zvolte jiné jméno."));
    if (!Positive(stored.PixelSizeUm))
        throw ECalibrationError(Tr("Velikost pixelu musí být větší než nula."));
    if (stored.ReferenceWidth <= 0)
        throw ECalibrationError(Tr("Šířka obrázku kalibrace musí být větší než nula."));
    // A fresh read drops invalid and repeated stored entries before the rewrite. The
    // no-calibration entry it puts first is skipped by WriteObjectives.
    std::vector<TObjective> objectives = ReadObjectives();
    bool replaced = false;
    // Replacing in place keeps the objective's position in the stored order; a new objective goes
    // last.
    for (TObjective& existing : objectives)
        if (existing.Name == stored.Name) {
            existing = stored;
            replaced = true;
        }
    if (!replaced)
        objectives.push_back(stored);
    return WriteObjectives(objectives);
}

TObjective FindObjective(const std::vector<TObjective>& objectives, const QString& name)
{
    const QString wanted = name.trimmed();
    for (const TObjective& objective : objectives)
        if (objective.Name == wanted)
            return objective;
    return NoCalibration();
}

TObjective ReadCurrentObjective()
{
    // A missing key gives an empty name, which matches no entry and so resolves to no calibration.
    const QString name = platform::OpenProgramSettings()->value(kCurrentKey).toString();
    return FindObjective(ReadObjectives(), name);
}

bool WriteCurrentObjective(const QString& name)
{
    const auto settings = platform::OpenProgramSettings();
    // The name is not checked against the list; ReadCurrentObjective resolves an unknown name to
    // no calibration.
    settings->setValue(kCurrentKey, name.trimmed());
    return platform::SyncProgramSettings(*settings);
}

} // namespace lumivo::imaging
