// The figures of the F3 panel from frame times and running totals fed by the test: the
// sliding second, the rates, and the panel's text lines.
#include "match/FrameStats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Dravo {
namespace {

using ::testing::ElementsAre;

TEST(FrameStats, MeanWorstAndFrameRateOfTheLastSecond)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<float> frames; // oldest first
        size_t inWindow;
        double fps, mean, worst;
    } cases[] = {
        // 62 frames make 992 ms; a 63rd would pass the second.
        {"steady", std::vector<float>(100, 16.0f), 62, 62 / 0.992, 16.0, 16.0},
        // A spike more than a second old is out of the window, a recent one in it.
        {"old spike", [] { std::vector<float> f{80.0f}; f.insert(f.end(), 62, 16.0f); return f; }(), 62,
         62 / 0.992, 16.0, 16.0},
        {"recent spike", [] { std::vector<float> f(100, 16.0f); f[90] = 80.0f; return f; }(), 58,
         58 / 0.992, 992.0 / 58, 80.0},
        // A frame longer than the window is the window.
        {"long frame", {16.0f, 1500.0f}, 1, 1 / 1.5, 1500.0, 1500.0},
        // Negative or not a number counts as 0 ms: a frame, but no time.
        {"bad times", {10.0f, -5.0f, nan, 10.0f}, 4, 4 / 0.02, 5.0, 10.0},
        {"no time", {0.0f, 0.0f}, 2, 0.0, 0.0, 0.0},
        {"nothing yet", {}, 0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        FrameStats stats;
        for (float ms : c.frames)
            stats.AddFrame(ms, {});
        const FrameFigures f = stats.Figures();
        EXPECT_EQ(f.frames, c.inWindow) << c.name;
        EXPECT_NEAR(f.framesPerSecond, c.fps, 1e-9) << c.name;
        EXPECT_NEAR(f.meanMs, c.mean, 1e-9) << c.name;
        EXPECT_NEAR(f.worstMs, c.worst, 1e-9) << c.name;
    }
}

TEST(FrameStats, RatesCountTheTrafficOfTheWindowOnly)
{
    FrameStats stats;
    // The connection carried traffic before the match: none of it is a rate.
    NetworkTraffic totals{5000, 400000, 300, 9000};
    stats.AddFrame(10.0f, totals);
    EXPECT_EQ(stats.Figures().packetsInPerSecond, 0.0);
    EXPECT_EQ(stats.Figures().bytesOutPerSecond, 0.0);

    // Each 10 ms frame brings a 100-byte packet; every 10th sends a 50-byte one. A burst 1.5 s
    // ago has left the window.
    totals.packetsReceived += 500;
    totals.bytesReceived += 50000;
    for (int k = 1; k <= 300; ++k) {
        ++totals.packetsReceived;
        totals.bytesReceived += 100;
        if (k % 10 == 0) {
            ++totals.packetsSent;
            totals.bytesSent += 50;
        }
        stats.AddFrame(10.0f, totals);
    }
    FrameFigures f = stats.Figures();
    EXPECT_EQ(f.windowMs, 1000.0);
    EXPECT_DOUBLE_EQ(f.packetsInPerSecond, 100.0);
    EXPECT_DOUBLE_EQ(f.bytesInPerSecond, 10000.0);
    EXPECT_DOUBLE_EQ(f.packetsOutPerSecond, 10.0);
    EXPECT_DOUBLE_EQ(f.bytesOutPerSecond, 500.0);

    // Totals that go down (another connection's) are no traffic, not a wrapped-around flood.
    stats.AddFrame(10.0f, {});
    f = stats.Figures();
    EXPECT_EQ(f.packetsInPerSecond, 0.0);
    EXPECT_EQ(f.bytesOutPerSecond, 0.0);
}

TEST(FrameStats, PanelLines)
{
    FrameFigures typical;
    typical.framesPerSecond = 59.9;
    typical.meanMs = 16.68;
    typical.worstMs = 21.0;
    typical.packetsInPerSecond = 62.0;
    typical.bytesInPerSecond = 5222.0;
    typical.packetsOutPerSecond = 3.0;
    typical.bytesOutPerSecond = 205.0;
    EXPECT_THAT(StatsPanelLines(typical, 12u, 1),
                ElementsAre("60 fps", "16.7 ms (worst 21.0 ms)", "ping 12 ms", "in 62 pkt/s, 5.1 KB/s",
                            "out 3 pkt/s, 0.2 KB/s", "queued frames 1"));

    // From 100 on no decimals, so that the lines stay within the panel; no round trip yet.
    FrameFigures slow;
    slow.framesPerSecond = 0.9;
    slow.meanMs = 99.96;
    slow.worstMs = 1021.0;
    slow.packetsInPerSecond = 1234.0;
    slow.bytesInPerSecond = 123.4 * 1024;
    EXPECT_THAT(StatsPanelLines(slow, std::nullopt, 12),
                ElementsAre("1 fps", "100 ms (worst 1021 ms)", "ping -", "in 1234 pkt/s, 123 KB/s",
                            "out 0 pkt/s, 0.0 KB/s", "queued frames 12"));
}

} // namespace
} // namespace Dravo
