// The LAN discovery records: a client's query and a server's reply, one fixed 52-byte
// little-endian record each, sent as single UDP datagrams to port 23120. No sockets here: the
// server and the client share the encoding and every check a received record passes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Dravo::Networking {

constexpr std::uint16_t kLanDiscoveryPort = 23120;
constexpr std::uint16_t kLanVersion = 1;
constexpr std::uint32_t kLanQueryMagic = 0x51544E56; // "VNTQ" on the wire
constexpr std::uint32_t kLanReplyMagic = 0x52544E56; // "VNTR" on the wire
// Query and reply have the same size, so that an answer never sends more bytes than the
// (possibly forged) query brought in.
constexpr std::size_t kLanRecordSize = 52;
constexpr std::size_t kLanNameBytes = 32; // the name field: printable ASCII, zero-padded

// Query:  uint32 magic at 0, uint16 version at 4, uint16 zero at 6, uint32 nonce at 8, zeros
//         to the end.
// Reply:  uint32 magic at 0, uint16 version at 4, uint16 game port at 6, uint32 the query's
//         nonce at 8, uint32 server id at 12, uint8 players at 16, uint8 maximum at 17,
//         uint8 state at 18, uint8 zero at 19, name at 20 (kLanNameBytes, zero-padded).
using LanRecord = std::array<std::uint8_t, kLanRecordSize>;

enum class LanGameState : std::uint8_t {
    Lobby = 0, // the lobby is open: a player can join
    Match = 1, // character select, the match or its end: joining is refused
};

// What a server tells about itself.
struct LanServerInfo {
    std::uint32_t nonce = 0;    // echoed from the query it answers
    std::uint32_t serverId = 0; // random per server run: one server reached twice lists once
    std::uint16_t gamePort = 23119;
    std::uint8_t players = 0;
    std::uint8_t maxPlayers = 10;
    LanGameState state = LanGameState::Lobby;
    std::string name;           // at most kLanNameBytes printable characters
};

LanRecord EncodeLanQuery(std::uint32_t nonce);
// The nonce of the query in `bytes`; nullopt unless they are exactly one query of this
// version with the query magic.
std::optional<std::uint32_t> DecodeLanQuery(std::span<const std::uint8_t> bytes);

// The reply; name bytes past kLanNameBytes are cut and any outside printable ASCII become '?'.
LanRecord EncodeLanReply(const LanServerInfo& info);
// The reply in `bytes`; nullopt unless they are exactly one reply of this version with the
// reply magic, a known state, a game port other than 0 and no more players than the maximum.
// The name comes back sanitised.
std::optional<LanServerInfo> DecodeLanReply(std::span<const std::uint8_t> bytes);

// `name` cut at its first zero byte and at kLanNameBytes, every byte outside printable ASCII
// (0x20-0x7E) replaced by '?', spaces trimmed at both ends.
std::string SanitizeLanName(std::string_view name);

} // namespace Dravo::Networking
