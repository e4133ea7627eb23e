// The client's command line: -console and -connect <host>, matched exactly.
#pragma once
#include <string>
#include <vector>

namespace Dravo {

struct CommandLine {
    bool console = false;
    std::string connectAddress; // every "-connect X" appends X; a trailing "-connect" is ignored
};

// Walks every argument, the program name included, left to right.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

} // namespace Dravo
