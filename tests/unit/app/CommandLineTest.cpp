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

} // namespace
} // namespace Dravo
