// The game protocol's packet types, their sizes, and the checks a received packet must pass
// before anything reads it. Shared by the client and the reference server.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Dravo::Networking {

// Every packet starts with this header: uint32 type at 0, a reserved zero word at 4,
// uint64 total size (header included) at 8. All fields are little-endian.
constexpr std::size_t kHeaderSize = 16;

// Packet type numbers with the size of each. Numbers are unique per direction only:
// 8 is a unit move from the server and a move order from the client.
namespace PacketType {
enum : std::uint32_t {
    LobbySlot = 0,          // both ways, 29: slot request (client) or slot contents (server)
    LobbyPlayerLeft = 1,    // server, 24
    LobbyReady = 4,         // client, 16
    LobbyGameStart = 5,     // server, 16
    RemainingTime = 6,      // server, 20: lobby over, character select next
    Spawn = 7,              // server, 48
    UnitMove = 8,           // server, 36
    MoveCommand = 8,        // client, 24
    UnitIdle = 9,           // server, 36
    Despawn = 10,           // server, 24
    FrameMarker = 11,       // server, 16 or more: starts a simulation step; no class, only the type is read
    StopCommand = 15,       // client, 16
    AttackCommand = 16,     // client, 24
    CastCommand = 17,       // client, 32
    CastTargetCommand = 18, // client, 28
    UnitId = 19,            // server, 24: the unit the local player controls
    UnitStats = 20,         // server, 28
    Cooldown = 21,          // server, 36
    PlayParticle = 22,      // server, 28 + length of the particle file path
    UnitAttack = 23,        // server, 24: play the attack animation of a unit
    MatchEnd = 24,          // server, 20: a base building fell; the winning team
    // Spoken only between peers that both said Hello with the feature that needs them:
    Hello = 25,             // both ways, 20: the features a peer knows (client) or both know (server)
    PickChampion = 26,      // client, 20: the champion the player chooses in character select
    PickState = 26,         // server, 25: a slot's champion and whether it is locked in
    UnitChampion = 27,      // server, 24: the champion (or the champion's missile) a unit is
    UnitLevel = 28,         // server, 32: a champion's level and experience
    Gold = 29,              // server, 32: the own gold, what it just changed by and where
    Inventory = 30,         // server, 44: a champion's six inventory slots
    BuyItem = 31,           // client, 20: buy an item
    SellItem = 32,          // client, 20: sell the item of an inventory slot
    PlayerNameCommand = 33, // client, 80: the name the player goes by
    PlayerName = 33,        // server, 92: the name of a slot's player (or bot)
    ChatCommand = 34,       // client, 170: a chat line to the own team or to everyone
    Chat = 34,              // server, 174: a chat line from a slot's player, or the server's notice
    PlayerScore = 35,       // server, 40: a slot's champion unit, kills, deaths, assists, minions
    TeamScore = 36,         // server, 28: a team's champion kills and the towers it destroyed
    KillFeed = 37,          // server, 44: a champion slain or a building destroyed
    PingCommand = 38,       // client, 24: mark a ground point for the own team
    Ping = 38,              // server, 28: a teammate marked a ground point
    UnitHidden = 39,        // server, 24: a unit left the team's sight (not a death)
    StateStream = 40,       // server, 32 or more: a snapshot of the units seen (StateStream.h)
    StreamAck = 40,         // client, 20: the newest snapshot the client decoded
    RejoinSecret = 41,      // server, 32: the secret that lets the player back into this match
    RejoinCommand = 41,     // client, 32: back into a running match, with its secret
    RejoinResult = 42,      // server, 20: whether the rejoin was accepted
};
} // namespace PacketType

// The features a Hello names, one bit each. A peer speaks a feature's packets only when both
// sides named it; a peer that never says Hello knows none.
namespace Features {
enum : std::uint32_t {
    Roster = 1u << 0, // champions to pick, levels, gold and items (types 26 to 32)
    Social = 1u << 1, // names, chat, scores, the kill feed and map pings (types 33 to 38)
    Fog = 1u << 2,    // a unit leaving the team's sight is hidden, not removed (type 39)
    Stream = 1u << 3, // unit states as an unreliable snapshot stream (type 40), events on their own
    Rejoin = 1u << 4, // a secret to return to a running match with (types 41 and 42)
};
} // namespace Features
// The features this build knows.
constexpr std::uint32_t kKnownFeatures =
    Features::Roster | Features::Social | Features::Fog | Features::Stream | Features::Rejoin;

enum class Sender { Server, Client };

// Smallest size of a packet of `type` sent by `sender` (the exact size for all but the frame
// marker and the particle packet); nullopt for a type that sender does not send.
std::optional<std::size_t> FindMinimumSize(std::uint32_t type, Sender sender);

// Why `bytes` cannot be read as one packet from `sender`, or nullopt when it can: shorter than
// a header, a size field other than the byte count, or shorter than its type's layout.
// The text starts with "packet of type <t>" once the type can be read.
std::optional<std::string> FindPacketFault(std::span<const std::uint8_t> bytes, Sender sender);

} // namespace Dravo::Networking
