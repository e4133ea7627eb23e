// The server's command line: every option with its value, checked.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "GameServer.h"

namespace Dravo::Server {

inline constexpr const char* kUsage =
    "usage: vantrel-server [options]\n"
    "  --port N               listen on port N (default 23119)\n"
    "  --bind ADDRESS         listen on this address only (default: every address)\n"
    "  --select-ms N          character select time in milliseconds (default 10000)\n"
    "  --skip-select          start the match straight from the lobby\n"
    "  --bots N               bots for empty champion slots, 0-10 (default 10)\n"
    "  --seed N               seed of the match (default 1)\n"
    "  --building-health N    health of towers and base buildings in percent, 1-1000 (default 100)\n"
    "  --game-dir DIR         folder holding the archives (default: the working directory)\n"
    "  --name NAME            the name LAN searches show (default: the host name)\n"
    "  --lan-port N           answer LAN searches on UDP port N, 0: do not answer (default 23120)\n"
    "  --features BITS        the protocol features offered to clients (default: all known)\n"
    "  --help                 this text\n";

// The options of `args` (program name excluded). nullopt with `error` set for a bad command
// line, nullopt with `error` empty for --help.
std::optional<ServerOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

} // namespace Dravo::Server
