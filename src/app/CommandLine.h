// The client's command line: -console, -connect <host>, -replay <file>, -frame-step <ms>,
// -replay-pause-at <ms> and -features <bits>, matched exactly.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {

struct CommandLine {
    bool console = false;
    std::string connectAddress; // every "-connect X" appends X; a trailing "-connect" is ignored
    std::string replayPath;     // played straight after loading; the last "-replay X" counts
    float frameStepMs = 0.0f;   // > 0: every frame counts as this long (tests, benchmarks)
    int64_t replayPauseAtMs = -1; // >= 0: the replay pauses itself at this match time
    // The protocol features the client's Hello names, at most those it knows (0: it says Hello
    // with none, as a client from before them); none given: all it knows.
    std::optional<uint32_t> features;
};

// Walks every argument, the program name included, left to right.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

} // namespace Dravo
