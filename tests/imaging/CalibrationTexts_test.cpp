// The calibration and measuring texts in the English translation.
#include "imaging/core/Calibration.h"
#include "imaging/core/Measure.h"
#include "platform/ui/uAuxUtils.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace lumivo::imaging {
namespace {

// Installs the English translation, checks texts from calibration and measuring, then removes the
// translation and checks that the Czech texts come back.
TEST(CalibrationTexts, ComeInEnglishWithTheTranslation)
{
    ASSERT_TRUE(platform::InstallTranslation(QStringLiteral("en")));
    EXPECT_EQ(QCoreApplication::translate("lumivo::imaging", kNoCalibration), QStringLiteral("No calibration"));
    try {
        // A 5-pixel line is under the 10-pixel minimum, so this call must throw.
        PixelSizeFromLine({0, 0}, {5, 0}, 10, TLengthUnit::Micrometre);
        ADD_FAILURE() << "accepted";
    } catch (const ECalibrationError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The line is too short: draw it at least 10 pixels long."));
    }
    // An empty pixel size means uncalibrated, hence lengths in pixels and the unit px.
    const std::vector<TMeasurement> list{{TMeasurement::Line, {0, 0}, {10, 0}, {}}};
    EXPECT_EQ(MeasurementsAsText(list, {}, QLatin1Char('.')),
              QStringLiteral("No.\tKind\tLength\tAngle\tWidth\tHeight\tUnit\n1\tLine\t10.000\t0.00\t\t\tpx\n"));
    EXPECT_EQ(MeasurementStatusText(list[0], {}, QLatin1Char('.')), QStringLiteral("Length 10.000 px, angle 0.00°"));
    // Once the translation is removed, the same status call returns the untranslated text, with
    // the comma passed in as separator.
    platform::RemoveTranslation();
    EXPECT_EQ(MeasurementStatusText(list[0], {}, QLatin1Char(',')), QStringLiteral("Délka 10,000 px, úhel 0,00°"));
}

} // namespace
} // namespace lumivo::imaging
