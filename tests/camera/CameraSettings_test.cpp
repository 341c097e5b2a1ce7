/*
 * Checks the fixed camera tables: the shutter speeds, the exposure-correction steps, the usable
 * apertures per model, each model's layout and resolution codes, and the two white-balance lists.
 * Besides spot checks at chosen positions, the shutter and aperture tests recompute every value
 * from its display text, so each number must agree with its label.
 */
#include "camera/core/CameraSettings.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

TEST(CameraSettings, ShutterTableHas49PositionsFromSixteenSecondsToOneFourThousandth)
{
    ASSERT_EQ(ShutterSpeeds.size(), 49u);
    struct Case {
        int position, value;
        const char* text;
    };
    // Value is the exposure in microseconds. For example, 16" is 16000000 and 1/125 is 8000.
    const Case cases[] = {{0, 16000000, "16\""}, {7, 3200000, "3.2\""}, {12, 1000000, "1\""},
                          {13, 769230, "1/1.3"}, {20, 166667, "1/6"},   {33, 8000, "1/125"},
                          {42, 1000, "1/1000"},  {47, 313, "1/3200"},  {48, 250, "1/4000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(ShutterSpeeds[static_cast<size_t>(c.position)].Value, c.value);
        EXPECT_STREQ(ShutterSpeeds[static_cast<size_t>(c.position)].Text, c.text);
    }
    // Every text agrees with its value: seconds, or one over the number, to the microsecond.
    for (size_t i = 0; i < ShutterSpeeds.size(); ++i) {
        SCOPED_TRACE(i);
        const QString text = QString::fromLatin1(ShutterSpeeds[i].Text);
        // A text of the form 1/N becomes 1/N seconds; any other text drops its trailing quote and
        // is read as seconds. For 1/3200 that gives 312.5 µs, so the stored 313 is within the 1.0
        // tolerance.
        const double seconds = text.startsWith("1/") ? 1.0 / text.mid(2).toDouble() : text.chopped(1).toDouble();
        EXPECT_NEAR(ShutterSpeeds[i].Value, seconds * 1e6, 1.0);
        if (i > 0) {
            // Strictly falling values mean the positions run from the longest exposure to the
            // shortest, with no repeats.
            EXPECT_LT(ShutterSpeeds[i].Value, ShutterSpeeds[i - 1].Value);
        }
    }
}

TEST(CameraSettings, ExposureCorrectionSteps)
{
    const std::array<int, 13> expected = {-20, -17, -13, -10, -7, -3, 0, 3, 7, 10, 13, 17, 20};
    EXPECT_EQ(ExpoBiasValues, expected);
}

TEST(CameraSettings, UsableAperturesPerModel)
{
    struct Case {
        int type;
        size_t count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {{0, 13, "2.8", "11"}, {3, 13, "2.8", "11"}, {4, 13, "2.8", "11"}, {5, 14, "1.8", "8"},
                          {6, 10, "2.8", "8"},  {7, 7, "3.2", "7.1"}, {9, 13, "2.8", "11"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // UsableApertures filters the model's full aperture list. Only the count and the two ends
        // are checked against the rows.
        const auto usable = UsableApertures(*CameraModelLayout(c.type).Apertures);
        ASSERT_EQ(usable.size(), c.count);
        EXPECT_STREQ(usable.front().Text, c.first);
        EXPECT_STREQ(usable.back().Text, c.last);
        for (const Aperture& a : usable)
            EXPECT_EQ(a.Value, std::lround(QString::fromLatin1(a.Text).toDouble() * 10)) << a.Text;
    }
}

TEST(CameraSettings, ModelTable)
{
    struct Case {
        int type, zoomMin, zoomMax;
        bool shape;
        int wb, shutterMax;
        std::array<int, 5> codes;
    };
    const Case cases[] = {
        {0, 71, 213, false, 0, 42, {14, 13, 9, 5, 38}}, {1, 71, 213, false, 0, 42, {3, 2, 10, 6, 37}},
        {2, 71, 213, false, 0, 42, {3, 2, 10, 6, 37}},  {3, 71, 213, false, 0, 42, {10, 9, 6, 4, 36}},
        {4, 71, 213, false, 0, 42, {14, 13, 9, 5, 38}}, {5, 71, 213, false, 1, 42, {16, 15, 13, 7, 39}},
        {6, 57, 229, true, 1, 42, {16, 15, 13, 7, 39}}, {7, 71, 356, false, 1, 48, {20, 19, 2, 7, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const ModelLayout& m = CameraModelLayout(c.type);
        EXPECT_EQ(m.ZoomMin, c.zoomMin);
        EXPECT_EQ(m.ZoomMax, c.zoomMax);
        EXPECT_EQ(m.ShowShape1, c.shape);
        EXPECT_EQ(m.WhiteBalanceKind, c.wb);
        EXPECT_EQ(m.ShutterMax, c.shutterMax);
        ASSERT_TRUE(ResolutionCodesFor(c.type).has_value());
        EXPECT_EQ(*ResolutionCodesFor(c.type), c.codes);
    }
    // Types above or below the table fall back to type 0's layout as the very same object.
    // ResolutionCodesFor, by contrast, gives no value for type 8.
    EXPECT_EQ(&CameraModelLayout(8), &CameraModelLayout(0));
    EXPECT_EQ(&CameraModelLayout(-1), &CameraModelLayout(0));
    EXPECT_FALSE(ResolutionCodesFor(8).has_value());
}

TEST(CameraSettings, WhiteBalanceLists)
{
    // 0 and 1 are the two WhiteBalanceKind values that the model table uses.
    const auto shortList = WhiteBalanceList(0);
    const auto longList = WhiteBalanceList(1);
    ASSERT_EQ(shortList.size(), 5u);
    ASSERT_EQ(longList.size(), 10u);
    // The codes are not contiguous: the short list jumps from 3 to 255, and the long list skips 2.
    const int shortCodes[] = {0, 1, 2, 3, 255};
    const int longCodes[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 255};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(shortList[i].Code, shortCodes[i]);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(longList[i].Code, longCodes[i]);
    // Text holds UTF-8, so fromUtf8 is needed for the accented labels to compare equal.
    EXPECT_EQ(QString::fromUtf8(shortList[2].Text), QStringLiteral("Žárovkové světlo"));
    EXPECT_EQ(QString::fromUtf8(longList[6].Text), QStringLiteral("Zářivkové světlo 3500K"));
    EXPECT_EQ(QString::fromUtf8(longList[9].Text), QStringLiteral("Zatažená obloha"));
}

} // namespace
} // namespace lumivo::camera
