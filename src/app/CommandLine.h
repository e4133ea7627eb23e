// The client's command line: -console, -connect <host>, -replay <file>, -frame-step <ms> and
// -replay-pause-at <ms>, matched exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Dravo {

struct CommandLine {
    bool console = false;
    std::string connectAddress; // every "-connect X" appends X; a trailing "-connect" is ignored
    std::string replayPath;     // played straight after loading; the last "-replay X" counts
    float frameStepMs = 0.0f;   // > 0: every frame counts as this long (tests, benchmarks)
    int64_t replayPauseAtMs = -1; // >= 0: the replay pauses itself at this match time
};

// Walks every argument, the program name included, left to right.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

} // namespace Dravo
