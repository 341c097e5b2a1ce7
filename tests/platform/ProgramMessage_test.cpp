/*
 * Checks that ShowProgramMessage hands some message kinds to the presenter installed by
 * TScopedPresenter and drops others, that RunGuarded turns a thrown Error into one error message
 * and a false result, and that RoundHalfEven sends exact halves to the even integer.
 */
#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/Rounding.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

TEST(ProgramMessage, KindsOutsideTheThreeShowNothing)
{
    // The scope sends every shown message to rec for the rest of the test, so the messages can be
    // counted and inspected.
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    ShowProgramMessage(QStringLiteral("a"), mkError);
    // 3 and -1 are not message kinds, so only "a" and "d" are expected to reach the recorder.
    ShowProgramMessage(QStringLiteral("b"), 3);
    ShowProgramMessage(QStringLiteral("c"), -1);
    ShowProgramMessage(QStringLiteral("d"), mkInformation);
    ASSERT_EQ(rec.Messages.size(), 2u);
    EXPECT_EQ(rec.Messages[0].Text, "a");
    EXPECT_EQ(rec.Messages[1].Kind, mkInformation);
}

TEST(ProgramMessage, RunGuardedShowsTheErrorAndCarriesOn)
{
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    // The thrown Error's text becomes the message, and the call returns false; the lambda that
    // throws nothing returns true and adds no message.
    EXPECT_FALSE(RunGuarded([] { throw Error(QStringLiteral("Source bitmap too small")); }));
    EXPECT_TRUE(RunGuarded([] {}));
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0].Text, "Source bitmap too small");
    EXPECT_EQ(rec.Messages[0].Kind, mkError);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    struct Case { double in; long long out; };
    // 2.5 goes down to 2 and 1.5 up to 2, while values just off a half, such as 2.4999 and 2.5001,
    // round to the nearer integer.
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {592.5, 592}, {67.5, 68}, {-2.5, -2}, {-1.5, -2},
                          {2.4999, 2}, {2.5001, 3}, {-0.4, 0}, {99.0, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RoundHalfEven(c.in), c.out);
    }
}

} // namespace
} // namespace lumivo
