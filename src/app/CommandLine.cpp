/*
 * Turns the argument list into a CommandLine in one pass, keeping the defaults for options not
 * given and skipping unknown arguments. An option with a value counts only when another argument
 * follows it.
 */
#include "app/CommandLine.h"

#include <cstdlib>

namespace Dravo {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    // Since the value of -connect is examined again, "-connect -console" both appends "-console"
    // to the address and turns the console on.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-console")
            result.console = true;
        else if (arguments[i] == "-connect" && i + 1 < arguments.size())
            result.connectAddress += arguments[i + 1]; // the next argument is still examined
        else if (arguments[i] == "-replay" && i + 1 < arguments.size())
            result.replayPath = arguments[++i];
        else if (arguments[i] == "-frame-step" && i + 1 < arguments.size())
        {
            const float step = std::strtof(arguments[++i].c_str(), nullptr);
            // 16.5 and 1000 are kept; -5, 2000 and text without a number give 0.
            result.frameStepMs = step > 0.0f && step <= 1000.0f ? step : 0.0f; // NaN too
        }
        else if (arguments[i] == "-replay-pause-at" && i + 1 < arguments.size())
            result.replayPauseAtMs = std::strtoll(arguments[++i].c_str(), nullptr, 10);
        else if (arguments[i] == "-features" && i + 1 < arguments.size())
            result.features = static_cast<uint32_t>(std::strtoul(arguments[++i].c_str(), nullptr, 10));
    }
    return result;
}

} // namespace Dravo
