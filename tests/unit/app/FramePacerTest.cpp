// The frame loop's pacing: turns a second per screen and cap, waits between turns, and which
// turns of a menu draw. Times are given, never read.
#include "app/FramePacer.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

TEST(FramePacer, TurnsPerSecondFollowTheScreenTheCapAndTheDisplay)
{
    struct Case {
        FramePace pace;
        int cap;
        int displayHz;
        double expected;
    };
    const Case cases[] = {
        // Menus run at 60 whatever the cap, unlimited included.
        {FramePace::Menu, kFrameCapUnlimited, 144, 60.0},
        {FramePace::AnimatedMenu, 144, 144, 60.0},
        // The match: the display's rate, 60 when the display does not tell it.
        {FramePace::Match, kFrameCapDisplay, 75, 75.0},
        {FramePace::Match, kFrameCapDisplay, 0, 60.0},
        {FramePace::Match, kFrameCapDisplay, -1, 60.0},
        {FramePace::Match, 144, 60, 144.0},
        {FramePace::Match, kFrameCapUnlimited, 60, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramePacer::TurnsPerSecond(c.pace, c.cap, c.displayHz), c.expected)
            << "pace " << static_cast<int>(c.pace) << ", cap " << c.cap << ", display " << c.displayHz;
}

TEST(FramePacer, WaitsFromTheLastDeadlineSoThatLateWakingKeepsTheRate)
{
    FramePacer pacer;
    EXPECT_EQ(pacer.WaitMs(0.0), 0.0) << "the first turn is due at once";
    pacer.BeginTurn(1000.0, 50.0); // 20 ms a turn
    EXPECT_DOUBLE_EQ(pacer.WaitMs(1005.0), 15.0);
    EXPECT_EQ(pacer.WaitMs(1020.0), 0.0);
    // Woken 3 ms late: the next deadline is still 1040, not 1043.
    pacer.BeginTurn(1023.0, 50.0);
    EXPECT_DOUBLE_EQ(pacer.WaitMs(1023.0), 17.0);
    // A turn a whole interval late (a long frame) counts from now: no burst to catch up.
    pacer.BeginTurn(1100.0, 50.0);
    EXPECT_DOUBLE_EQ(pacer.WaitMs(1100.0), 20.0);
    // Unlimited never waits; a cap after it counts from the unlimited turn.
    pacer.BeginTurn(1120.0, 0.0);
    EXPECT_EQ(pacer.WaitMs(1120.0), 0.0);
    pacer.BeginTurn(1121.0, 100.0);
    EXPECT_DOUBLE_EQ(pacer.WaitMs(1121.0), 9.0);
}

TEST(FramePacer, AMenuDrawsOnChangeOrAtTheIdleRateTheMatchEveryTurn)
{
    const double idleMs = 1000.0 / FramePacer::kIdleMenuFps;
    FramePacer pacer;
    EXPECT_TRUE(pacer.ShouldDraw(0.0, FramePace::Menu, false)) << "the first frame is always drawn";
    EXPECT_FALSE(pacer.ShouldDraw(16.0, FramePace::Menu, false));
    EXPECT_TRUE(pacer.ShouldDraw(32.0, FramePace::Menu, true));
    EXPECT_FALSE(pacer.ShouldDraw(32.0 + idleMs - 1.0, FramePace::Menu, false)) << "idle counts from the last draw";
    EXPECT_TRUE(pacer.ShouldDraw(32.0 + idleMs, FramePace::Menu, false));
    EXPECT_TRUE(pacer.ShouldDraw(32.0 + idleMs + 1.0, FramePace::AnimatedMenu, false));
    EXPECT_TRUE(pacer.ShouldDraw(32.0 + idleMs + 2.0, FramePace::Match, false));
}

} // namespace
} // namespace Dravo
