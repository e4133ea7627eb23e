// The command-line walk: exact, case-sensitive options; a trailing -connect is ignored.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

TEST(CommandLine, Walk)
{
    struct Case {
        std::vector<std::string> args;
        bool console;
        std::string address;
    };
    const Case cases[] = {
        {{"game"}, false, ""},
        {{"game", "-console"}, true, ""},
        {{"game", "-connect", "127.0.0.1"}, false, "127.0.0.1"},
        {{"game", "-connect"}, false, ""},
        {{"game", "-Connect", "host", "-CONSOLE"}, false, ""},
        {{"game", "-connect", "a", "-connect", "b"}, false, "ab"},
        {{"game", "-connect", "-console"}, true, "-console"}, // the value is examined too
        {{"game", "-connect", "-connect", "x"}, false, "-connectx"},
    };
    for (const auto& c : cases) {
        const CommandLine result = ParseCommandLine(c.args);
        EXPECT_EQ(result.console, c.console) << c.args.size();
        EXPECT_EQ(result.connectAddress, c.address) << c.args.size();
    }
}

// The replay options take their value; a frame step outside 0..1000 ms (or not a number) is
// ignored, as is an option without its value.
TEST(CommandLine, ReplayOptions)
{
    struct Case {
        std::vector<std::string> args;
        std::string replay;
        float stepMs;
        int64_t pauseAtMs;
    };
    const Case cases[] = {
        {{"game", "-replay", "replays/a.vrp"}, "replays/a.vrp", 0.0f, -1},
        {{"game", "-replay", "a.vrp", "-frame-step", "16.5", "-replay-pause-at", "3000"}, "a.vrp", 16.5f, 3000},
        {{"game", "-frame-step", "0"}, "", 0.0f, -1},
        {{"game", "-frame-step", "-5"}, "", 0.0f, -1},
        {{"game", "-frame-step", "1e9"}, "", 0.0f, -1},
        {{"game", "-frame-step", "nan"}, "", 0.0f, -1},
        {{"game", "-replay"}, "", 0.0f, -1},
        {{"game", "-replay", "a.vrp", "-replay", "b.vrp"}, "b.vrp", 0.0f, -1},
    };
    for (const auto& c : cases) {
        const CommandLine result = ParseCommandLine(c.args);
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(result.replayPath, c.replay) << args;
        EXPECT_EQ(result.frameStepMs, c.stepMs) << args;
        EXPECT_EQ(result.replayPauseAtMs, c.pauseAtMs) << args;
    }
}

// -features names the bits the Hello says; without it the client says all it knows.
TEST(CommandLine, Features)
{
    EXPECT_FALSE(ParseCommandLine({"game"}).features);
    EXPECT_EQ(ParseCommandLine({"game", "-features", "7"}).features, 7u);
    EXPECT_EQ(ParseCommandLine({"game", "-features", "0"}).features, 0u);
    EXPECT_FALSE(ParseCommandLine({"game", "-features"}).features);
}

} // namespace
} // namespace Dravo
