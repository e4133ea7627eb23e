// The client's side of LAN discovery: one non-blocking UDP socket that sends a query to each
// target and collects the servers' replies when polled, without ever waiting.
// (LanSearch.cpp is the one client file calling the POSIX socket API.)
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/LanDiscovery.h"

namespace Dravo {

// Where one query goes: an IPv4 address and a port.
struct LanTarget {
    std::uint32_t address = 0; // host byte order: 127.0.0.1 is 0x7F000001
    std::uint16_t port = Networking::kLanDiscoveryPort;

    bool operator==(const LanTarget&) const = default;
};

// One server that answered.
struct LanServer {
    std::string address;   // where the reply came from, dotted: what the client connects to
    std::uint16_t gamePort = 23119;
    std::string name;      // sanitised; the address when the server sent none
    int players = 0;
    int maxPlayers = 0;
    Networking::LanGameState state = Networking::LanGameState::Lobby;
    std::int64_t roundTripMs = 0;
    std::uint32_t serverId = 0;
};

// The targets in `list`: comma-separated dotted IPv4 addresses, each with an optional ":port"
// (23120 without), spaces around an entry ignored. Entries that are not such an address are
// left out, each with a line on standard error.
std::vector<LanTarget> ParseLanTargets(std::string_view list);

// Where a search sends its query: the list in the environment variable VANTREL_LAN_QUERY when
// it is set (an empty value: nowhere), otherwise the broadcast address of every IPv4 network
// interface that is up (255.255.255.255 when none has one) and 127.0.0.1.
std::vector<LanTarget> DefaultLanTargets();

class LanSearch {
public:
    static constexpr std::size_t kMaxServers = 32; // replies past this many are ignored

    LanSearch() = default;
    ~LanSearch(); // closes the socket
    LanSearch(const LanSearch&) = delete;
    LanSearch& operator=(const LanSearch&) = delete;

    // Forgets the servers found so far and sends one query with a fresh nonce to each target,
    // opening the socket on first use. False (with a line on standard error) when the socket
    // cannot be opened; a target the query cannot be sent to gets a line and is skipped.
    bool Start(const std::vector<LanTarget>& targets);
    // Reads every reply that has arrived (a bounded number per call). Replies that are not a
    // valid reply to the current query, or come from a server already listed, are dropped
    // silently. True when the list changed.
    bool Poll();
    // Milliseconds since the last Start; nullopt before the first.
    std::optional<std::int64_t> ElapsedMs() const;

    const std::vector<LanServer>& Servers() const { return servers_; }

private:
    int socket_ = -1;
    std::uint32_t nonce_ = 0;
    std::int64_t sentMs_ = -1; // steady clock, at the last Start
    std::vector<LanServer> servers_;
};

} // namespace Dravo
