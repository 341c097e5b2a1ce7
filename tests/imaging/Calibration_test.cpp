/*
 * Tests the calibration model: pixel sizes that follow resizing and quarter turns, conversion to
 * and from pixels per centimetre, and deriving a pixel size from a drawn line of known length. It
 * also covers the list of named objectives kept in lumivo.ini under a temporary home. The
 * uncalibrated entry comes first in that list and serves as the fallback for unknown or removed
 * names. Invalid input throws ECalibrationError with a user-facing text, while a settings file
 * that cannot be written makes the store calls return false.
 */
#include "imaging/core/Calibration.h"

#include "platform/core/ProgramSettings.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumivo::imaging {
namespace {

TEST(PixelSize, FollowsResizeAndQuarterTurnsAndIgnoresCrops)
{
    // X and Y are micrometres per pixel, as the measuring tests treat them.
    const TPixelSize camera{0.5, 0.5};
    // Half the width and the full height: twice the field per pixel across, the same down.
    EXPECT_EQ(camera.Resized({4000, 3000}, {2000, 3000}), (TPixelSize{1.0, 0.5}));
    // Doubling both sides halves the size: 0.5 × 4000 / 8000 = 0.25.
    EXPECT_EQ(camera.Resized({4000, 3000}, {8000, 6000}), (TPixelSize{0.25, 0.25}));
    // A quarter turn swaps X and Y.
    EXPECT_EQ((TPixelSize{1.0, 0.5}).Turned(), (TPixelSize{0.5, 1.0}));
    // An uncalibrated size stays uncalibrated, and a zero target size also gives an uncalibrated
    // result.
    EXPECT_FALSE(TPixelSize{}.Resized({4000, 3000}, {2000, 1500}).Calibrated());
    EXPECT_FALSE(camera.Resized({4000, 3000}, {0, 0}).Calibrated());

    // A smaller-quality picture from the same objective has larger pixels; a crop of it keeps them.
    const TObjective objective{QStringLiteral("40x"), 0.345, 4000};
    EXPECT_DOUBLE_EQ(objective.PixelSizeAt(4000).X, 0.345);
    // The size scales by reference width over actual width: 0.345 × 4000 / 2000 = 0.69, on both
    // axes.
    EXPECT_DOUBLE_EQ(objective.PixelSizeAt(2000).X, 0.69);
    EXPECT_DOUBLE_EQ(objective.PixelSizeAt(2000).Y, 0.69);
    EXPECT_FALSE(objective.PixelSizeAt(0).Calibrated());
    // Zero pixel size and zero width give no calibration at any width.
    EXPECT_FALSE((TObjective{QString::fromUtf8(kNoCalibration), 0, 0}.PixelSizeAt(4000).Calibrated()));
}

TEST(PixelSize, ConvertsToAndFromPixelsPerCentimetre)
{
    // 20000 pixels per cm is 10000 µm / 20000 = 0.5 µm per pixel; 10000 gives 1.0.
    const TPixelSize size = TPixelSize::FromPixelsPerCm(20000, 10000);
    EXPECT_DOUBLE_EQ(size.X, 0.5);
    EXPECT_DOUBLE_EQ(size.Y, 1.0);
    EXPECT_DOUBLE_EQ(size.PixelsPerCmX(), 20000);
    // Zero, negative, infinite and NaN rates give an uncalibrated size instead of throwing.
    for (const double bad : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(TPixelSize::FromPixelsPerCm(bad, 20000).Calibrated()) << bad;
    // Uncalibrated converts back to 0, not to infinity.
    EXPECT_EQ(TPixelSize{}.PixelsPerCmX(), 0.0);
}

TEST(PixelSizeFromLine, DividesTheKnownLengthByTheLinesLengthInEitherUnit)
{
    // A 3-4-5 diagonal of 50 pixels.
    const TPixelSize micrometres = PixelSizeFromLine({10, 20}, {40, 60}, 100, TLengthUnit::Micrometre);
    EXPECT_DOUBLE_EQ(micrometres.X, 2.0);
    EXPECT_DOUBLE_EQ(micrometres.Y, 2.0);
    // 0.1 mm is 100 µm, and swapping the ends gives the same size.
    EXPECT_DOUBLE_EQ(PixelSizeFromLine({40, 60}, {10, 20}, 0.1, TLengthUnit::Millimetre).X, 2.0);
    // Exactly ten pixels is long enough.
    EXPECT_DOUBLE_EQ(PixelSizeFromLine({0, 0}, {10, 0}, 5, TLengthUnit::Micrometre).X, 0.5);
    // A typed pixel size is used for both X and Y.
    EXPECT_DOUBLE_EQ(PixelSizeTyped(0.345).Y, 0.345);
}

TEST(PixelSizeFromLine, RefusesShortLinesAndLengthsNotAboveZero)
{
    // These are the untranslated texts of the messages whose English form the translation test
    // checks.
    const QString tooShort = QStringLiteral("Čára je příliš krátká: nakreslete ji alespoň 10 pixelů dlouhou.");
    const QString noLength = QStringLiteral("Známá délka musí být větší než nula.");
    struct Case {
        QPointF B;
        double Length;
        QString Message;
    };
    const Case cases[] = {
        {{9.99, 0}, 100, tooShort},
        {{6, 7.9}, 100, tooShort}, // a diagonal of 9.92 pixels
        {{0, 0}, 100, tooShort},
        {{100, 0}, 0, noLength},
        {{100, 0}, -3, noLength},
        {{100, 0}, std::nan(""), noLength},
        {{100, 0}, std::numeric_limits<double>::infinity(), noLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        try {
            PixelSizeFromLine({0, 0}, c.B, c.Length, TLengthUnit::Micrometre);
            ADD_FAILURE() << "accepted";
        } catch (const ECalibrationError& e) {
            EXPECT_EQ(e.text(), c.Message);
        }
    }
    // PixelSizeTyped refuses zero, negative and NaN values with its own message.
    for (const double bad : {0.0, -0.5, std::nan("")}) {
        try {
            PixelSizeTyped(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ECalibrationError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Velikost pixelu musí být větší než nula."));
        }
    }
}

// With nothing stored, ReadObjectives returns only the built-in uncalibrated entry, and that entry
// is also the current one.
TEST(Objectives, NoCalibrationIsAlwaysFirstAndTheDefault)
{
    test::TTempHome home;
    const std::vector<TObjective> fresh = ReadObjectives();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].Name, QStringLiteral("Bez kalibrace"));
    EXPECT_FALSE(fresh[0].Calibrated());
    EXPECT_EQ(ReadCurrentObjective().Name, QStringLiteral("Bez kalibrace"));

    ASSERT_TRUE(StoreObjective({QStringLiteral("10x"), 1.38, 4000}));
    // Surrounding spaces are trimmed, so " 40x " is stored as "40x".
    ASSERT_TRUE(StoreObjective({QStringLiteral(" 40x "), 0.345, 4000}));
    ASSERT_TRUE(StoreObjective({QStringLiteral("10x"), 1.4, 2000})); // a new calibration replaces the old one
    const std::vector<TObjective> stored = ReadObjectives();
    // Three entries: the uncalibrated one first, then 10x with its replacing values at its
    // original position, then 40x.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].Name, QStringLiteral("Bez kalibrace"));
    EXPECT_EQ(stored[1], (TObjective{QStringLiteral("10x"), 1.4, 2000}));
    EXPECT_EQ(stored[2], (TObjective{QStringLiteral("40x"), 0.345, 4000}));
    // The settings live in the program's own file, not in config.xml.
    EXPECT_TRUE(home.read(QStringLiteral("lumivo.ini")).contains("[Objectives]"));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("config.xml"))));

    // Selecting 40x makes ReadCurrentObjective return its calibration.
    ASSERT_TRUE(WriteCurrentObjective(QStringLiteral("40x")));
    EXPECT_DOUBLE_EQ(ReadCurrentObjective().PixelSizeAt(4000).X, 0.345);
    // A capture profile remembering an objective that is gone gets no calibration.
    EXPECT_EQ(FindObjective(stored, QStringLiteral("100x olej")).Name, QStringLiteral("Bez kalibrace"));
    // Writing a list without 40x makes the current selection fall back to no calibration.
    ASSERT_TRUE(WriteObjectives({stored[0], stored[1]}));
    EXPECT_EQ(ReadCurrentObjective().Name, QStringLiteral("Bez kalibrace"));
}

// Of seven stored entries only the first survives; an empty name, a non-numeric or negative pixel
// size, a repeated name, the reserved name and a zero width are each skipped, and the earlier 4x
// wins over the later one.
TEST(Objectives, DamagedEntriesAreSkippedAndBadOnesRefused)
{
    test::TTempHome home;
    home.write(QStringLiteral("lumivo.ini"),
               "[Objectives]\n"
               "1\\Name=4x\n1\\PixelSize=3.45\n1\\ReferenceWidth=4000\n"
               "2\\Name=\n2\\PixelSize=1\n2\\ReferenceWidth=4000\n"
               "3\\Name=10x\n3\\PixelSize=abc\n3\\ReferenceWidth=4000\n"
               "4\\Name=20x\n4\\PixelSize=-1\n4\\ReferenceWidth=4000\n"
               "5\\Name=4x\n5\\PixelSize=9\n5\\ReferenceWidth=4000\n"
               "6\\Name=Bez kalibrace\n6\\PixelSize=9\n6\\ReferenceWidth=4000\n"
               "7\\Name=60x\n7\\PixelSize=0.23\n7\\ReferenceWidth=0\n"
               "size=7\n");
    const std::vector<TObjective> objectives = ReadObjectives();
    ASSERT_EQ(objectives.size(), 2u);
    EXPECT_EQ(objectives[1], (TObjective{QStringLiteral("4x"), 3.45, 4000}));

    struct Case {
        TObjective Objective;
        QString Message;
    };
    // Each refusal must throw before anything reaches the file, which is why the count is still
    // two afterwards.
    const Case cases[] = {
        {{QStringLiteral("  "), 1, 4000}, QStringLiteral("Zadejte jméno objektivu.")},
        {{QStringLiteral("Bez kalibrace"), 1, 4000},
         QStringLiteral("Objektiv „Bez kalibrace“ nelze kalibrovat; zvolte jiné jméno.")},
        {{QStringLiteral("4x"), 0, 4000}, QStringLiteral("Velikost pixelu musí být větší než nula.")},
        {{QStringLiteral("4x"), 1, 0}, QStringLiteral("Šířka obrázku kalibrace musí být větší než nula.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        try {
            StoreObjective(c.Objective);
            ADD_FAILURE() << "accepted";
        } catch (const ECalibrationError& e) {
            EXPECT_EQ(e.text(), c.Message);
        }
    }
    EXPECT_EQ(ReadObjectives().size(), 2u);
}

TEST(Objectives, AFileThatCannotBeWrittenReportsFailure)
{
    test::TTempHome home;
    // A directory in place of lumivo.ini cannot be written, so StoreObjective returns false
    // instead of throwing, and the list keeps only the built-in entry.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("lumivo.ini")));
    EXPECT_FALSE(StoreObjective({QStringLiteral("4x"), 3.45, 4000}));
    EXPECT_EQ(ReadObjectives().size(), 1u);
}

} // namespace
} // namespace lumivo::imaging
