// Answers to LAN searches: each query that arrives on a DiscoveryTransport gets the server's
// name, player count and phase, at most kMaxAnswersPerSecond a second. Anything that is not a
// query is dropped without a word and without allocating.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "DiscoveryTransport.h"
#include "net/LanDiscovery.h"

namespace Dravo::Server {

class DiscoveryAnswers {
public:
    static constexpr int kMaxAnswersPerSecond = 100;

    // Replies name `name` (sanitised for the wire), the game port and the player limit, and a
    // server id drawn once here.
    DiscoveryAnswers(const std::string& name, std::uint16_t gamePort, int maxPlayers);

    // Answers the queries that have arrived on `discovery` at `nowMs` (a steady clock in
    // milliseconds) with `players` connected and the game in `state`.
    void Answer(DiscoveryTransport& discovery, std::int64_t nowMs, int players, Networking::LanGameState state);

private:
    // The reply's fixed part, a buffer one byte longer than a query (a longer datagram shows as
    // too long), and the answers given in the current second.
    Networking::LanServerInfo info_;
    std::array<std::uint8_t, Networking::kLanRecordSize + 1> buffer_{};
    std::int64_t second_ = 0;
    int answers_ = 0;
};

} // namespace Dravo::Server
