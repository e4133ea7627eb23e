// Every packet class of the game protocol: a fixed little-endian record behind the 16-byte
// header, appended to and read from byte vectors. Free of ENet, shared with the server.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/Protocol.h"

namespace Dravo::Networking {

// ---- Base -------------------------------------------------------------------------------

class BasePacket {
public:
    explicit BasePacket(std::uint32_t packetType) : type(packetType) {}
    virtual ~BasePacket() = default;

    // Reads the body fields at their fixed offsets from `bytes`, which starts with the header
    // of a packet of this class's type; the header itself is not re-read. Throws
    // std::out_of_range when `bytes` ends before a field (check received bytes with
    // FindPacketFault first).
    virtual void Deserialize(std::span<const std::uint8_t> bytes) = 0;
    // Appends the whole packet to `bytes`: grows it by the packet's size with zeros, then
    // writes the header (type, zero reserved word, size) and the body. Earlier bytes stay.
    virtual void Serialize(std::vector<std::uint8_t>& bytes) const = 0;

    std::uint32_t type;
};

// ---- Shared layouts ---------------------------------------------------------------------

// Header only, 16 bytes.
class HeaderOnlyPacket : public BasePacket {
public:
    static constexpr std::uint64_t kSize = 16;
    using BasePacket::BasePacket;
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;
};

// Header + uint64 id at 16, 24 bytes.
class IdPacket : public BasePacket {
public:
    static constexpr std::uint64_t kSize = 24;
    using BasePacket::BasePacket;
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint64_t id = 0;
};

// Header + uint32 unit id (low 32 bits) at 16, position x/y/z at 20/24/28, facing in
// degrees about the vertical axis at 32; 36 bytes.
class UnitStatePacket : public BasePacket {
public:
    static constexpr std::uint64_t kSize = 36;
    using BasePacket::BasePacket;
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t unitId = 0;
    float x = 0, y = 0, z = 0;
    float facing = 0;
};

// ---- Lobby ------------------------------------------------------------------------------

// Type 0, 29 bytes: int32 slot at 16, uint64 player id at 20, uint8 ready flag at 28.
// From the client only the slot counts (a request); from the server it is the slot's content.
class LobbySlotPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::LobbySlot;
    static constexpr std::uint64_t kSize = 29;
    LobbySlotPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t slot = 0;
    std::uint64_t playerId = 0;
    bool ready = false;
};

// Type 1: `id` is the player who left.
class LobbyPlayerLeftPacket : public IdPacket {
public:
    static constexpr std::uint32_t kType = PacketType::LobbyPlayerLeft;
    LobbyPlayerLeftPacket() : IdPacket(kType) {}
};

// Type 4: the player is ready (lobby) or locks in (character select).
class LobbyReadyCmd : public HeaderOnlyPacket {
public:
    static constexpr std::uint32_t kType = PacketType::LobbyReady;
    LobbyReadyCmd() : HeaderOnlyPacket(kType) {}
};

// Type 5: the match starts.
class LobbyGameStartPck : public HeaderOnlyPacket {
public:
    static constexpr std::uint32_t kType = PacketType::LobbyGameStart;
    LobbyGameStartPck() : HeaderOnlyPacket(kType) {}
};

// Type 6, 20 bytes: int32 remaining time at 16.
class CRemainingTimePacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::RemainingTime;
    static constexpr std::uint64_t kSize = 20;
    CRemainingTimePacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t remainingTime = 0;
};

// ---- Match, server to client ------------------------------------------------------------

// Type 7, 48 bytes: uint64 unit id at 16, uint64 prefab kind at 24, int32 team at 32,
// position x/y/z at 36/40/44.
class SpawnPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::Spawn;
    static constexpr std::uint64_t kSize = 48;
    SpawnPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint64_t unitId = 0;
    std::uint64_t kind = 0;
    std::int32_t team = 0;
    float x = 0, y = 0, z = 0;
};

// Type 8 from the server: the unit runs toward the position.
class UnitMovePacket : public UnitStatePacket {
public:
    static constexpr std::uint32_t kType = PacketType::UnitMove;
    UnitMovePacket() : UnitStatePacket(kType) {}
};

// Type 9: the unit stands at the position.
class UnitIdlePacket : public UnitStatePacket {
public:
    static constexpr std::uint32_t kType = PacketType::UnitIdle;
    UnitIdlePacket() : UnitStatePacket(kType) {}
};

// Type 10: `id` is the unit to remove.
class DespawnPacket : public IdPacket {
public:
    static constexpr std::uint32_t kType = PacketType::Despawn;
    DespawnPacket() : IdPacket(kType) {}
};

// Type 19: `id` is the unit the local player controls.
class UnitIdPacket : public IdPacket {
public:
    static constexpr std::uint32_t kType = PacketType::UnitId;
    UnitIdPacket() : IdPacket(kType) {}
};

// Type 20, 28 bytes: uint32 unit id (low 32 bits) at 16, health at 20, maximum health at 24.
class UnitStatsPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::UnitStats;
    static constexpr std::uint64_t kSize = 28;
    UnitStatsPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t unitId = 0;
    std::uint32_t health = 0;
    std::uint32_t maxHealth = 0;
};

// Type 21, 36 bytes: uint64 unit id at 16, int32 ability slot at 24, remaining and full
// cooldown in milliseconds at 28 and 32.
class CooldownPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::Cooldown;
    static constexpr std::uint64_t kSize = 36;
    CooldownPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint64_t unitId = 0;
    std::int32_t slot = 0;
    std::int32_t remainingMs = 0;
    std::int32_t fullMs = 0;
};

// Type 22, 28 + n bytes: uint32 unit id to attach to at 16 (0 = none), position x and z at
// 20 and 24 (used when not attached), then n bytes of particle file path, unterminated;
// n = size field - 28.
class PlayParticlePacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::PlayParticle;
    static constexpr std::uint64_t kFixedSize = 28;
    PlayParticlePacket() : BasePacket(kType) {}
    // Also throws std::out_of_range when the size field is below 28 or past the bytes given.
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t unitId = 0;
    float x = 0, z = 0;
    std::string path;
};

// Type 23: `id` is the unit that plays its attack animation.
class UnitAttackPacket : public IdPacket {
public:
    static constexpr std::uint32_t kType = PacketType::UnitAttack;
    UnitAttackPacket() : IdPacket(kType) {}
};

// Type 24, 20 bytes: int32 winning team (0 or 1) at 16. A base building fell and the match is
// over; the server keeps the connection a while (30 s by default), then closes it.
class MatchEndPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::MatchEnd;
    static constexpr std::uint64_t kSize = 20;
    MatchEndPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t winningTeam = 0;
};

// ---- Roster, levels, gold and items (feature Roster) -------------------------------------

// Type 25 both ways, 20 bytes: uint32 feature bits (Features) at 16. The client says which
// features it knows as soon as it is connected; the server answers with those both know.
class HelloPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::Hello;
    static constexpr std::uint64_t kSize = 20;
    HelloPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t features = 0;
};

// The 20-byte layout of one int32 at 16: the client's pick, purchase and sale.
class Int32Packet : public BasePacket {
public:
    static constexpr std::uint64_t kSize = 20;
    explicit Int32Packet(std::uint32_t packetType) : BasePacket(packetType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t value = 0;
};

// Type 26 from the client: `value` is the champion (ChampionId) the player chooses.
class PickChampionCmd : public Int32Packet {
public:
    static constexpr std::uint32_t kType = PacketType::PickChampion;
    PickChampionCmd() : Int32Packet(kType) {}
};

// Type 31 from the client: `value` is the item to buy.
class BuyItemCmd : public Int32Packet {
public:
    static constexpr std::uint32_t kType = PacketType::BuyItem;
    BuyItemCmd() : Int32Packet(kType) {}
};

// Type 32 from the client: `value` is the inventory slot (0 to 5) whose item to sell.
class SellItemCmd : public Int32Packet {
public:
    static constexpr std::uint32_t kType = PacketType::SellItem;
    SellItemCmd() : Int32Packet(kType) {}
};

// Type 26 from the server, 25 bytes: int32 slot at 16, int32 champion at 20 (-1: none yet),
// uint8 locked-in flag at 24. Sent to the players of the slot's team (and the slot's own player).
class PickStatePacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::PickState;
    static constexpr std::uint64_t kSize = 25;
    static constexpr std::int32_t kNoChampion = -1;
    PickStatePacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t slot = 0;
    std::int32_t champion = kNoChampion;
    std::uint8_t locked = 0;
};

// Type 27, 24 bytes: uint32 unit id (low 32 bits) at 16, int32 champion at 20. Follows the spawn
// of a champion (its model) or of a champion's missile (its model) in the same frame.
class UnitChampionPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::UnitChampion;
    static constexpr std::uint64_t kSize = 24;
    UnitChampionPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t unitId = 0;
    std::int32_t champion = 0;
};

// Type 28, 32 bytes: uint32 unit id (low 32 bits) at 16, int32 level (1 to 18) at 20, uint32
// experience gained within that level at 24, uint32 experience that level needs (0 at the last).
class UnitLevelPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::UnitLevel;
    static constexpr std::uint64_t kSize = 32;
    UnitLevelPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t unitId = 0;
    std::int32_t level = 1;
    std::uint32_t experience = 0;
    std::uint32_t experienceToNext = 0;
};

// Type 29, 32 bytes, to the gold's owner only: uint32 gold at 16, int32 change at 20 (a bounty
// or a sale, shown as "+N" when positive), float32 x at 24 and z at 28, where the change
// happened. A change of 0 just states the gold (the income of passing time, a purchase).
class GoldPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::Gold;
    static constexpr std::uint64_t kSize = 32;
    GoldPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t gold = 0;
    std::int32_t change = 0;
    float x = 0, z = 0;
};

// Type 30, 44 bytes: uint32 unit id (low 32 bits) at 16, then six int32 item ids at 20, 24, ...
// 40 (-1: an empty slot).
class InventoryPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::Inventory;
    static constexpr std::uint64_t kSize = 44;
    static constexpr int kSlots = 6;
    InventoryPacket() : BasePacket(kType) { items.fill(-1); }
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t unitId = 0;
    std::array<std::int32_t, kSlots> items{};
};

// ---- Names, chat, scores, the kill feed and pings (feature Social) ------------------------
// Text travels in fixed fields: UTF-8, ending at the first zero byte or at the field's end.
// Whatever arrives is only bytes: the receiver cleans it (CleanText in common/Text.h).

constexpr std::size_t kNameFieldBytes = 64;   // 16 characters of up to four bytes
constexpr std::size_t kNameCharacters = 16;   // the longest name, in characters
constexpr std::size_t kChatFieldBytes = 150;  // the longest chat line, in bytes

// Who a chat line is for (the client asks Team or All; the server's own notices are Server).
enum class ChatScope : std::uint32_t { Team = 0, All = 1, Server = 2 };

// Type 33 from the client, 80 bytes: the player's name in a 64-byte field at 16.
class PlayerNameCmd : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::PlayerNameCommand;
    static constexpr std::uint64_t kSize = 80;
    PlayerNameCmd() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::string name; // serialised cut to the field
};

// Type 33 from the server, 92 bytes: int32 slot at 16, uint64 player id at 20 (the lobby's; 0
// for a bot), the name in a 64-byte field at 28. In the lobby when a player joins; for every
// slot that plays when character select and the match start.
class PlayerNamePacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::PlayerName;
    static constexpr std::uint64_t kSize = 92;
    PlayerNamePacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t slot = 0;
    std::uint64_t playerId = 0;
    std::string name;
};

// Type 34 from the client, 170 bytes: uint32 scope at 16 (ChatScope Team or All), the text in a
// 150-byte field at 20.
class ChatCmd : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::ChatCommand;
    static constexpr std::uint64_t kSize = 170;
    ChatCmd() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    ChatScope scope = ChatScope::Team;
    std::string text;
};

// Type 34 from the server, 174 bytes: int32 sender slot at 16 (-1: the server itself), uint32
// scope at 20 (ChatScope), the text in a 150-byte field at 24.
class ChatPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::Chat;
    static constexpr std::uint64_t kSize = 174;
    static constexpr std::int32_t kServerSlot = -1;
    ChatPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t slot = kServerSlot;
    std::uint32_t scope = 0; // a ChatScope; any value may arrive
    std::string text;
};

// Type 35, 40 bytes: int32 slot at 16, uint32 the slot's champion unit at 20 (low 32 bits; 0
// while it has none), uint32 kills at 24, deaths at 28, assists at 32, minions killed at 36.
// At the match start, after each of the slot's champion spawns and whenever a count changes.
class PlayerScorePacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::PlayerScore;
    static constexpr std::uint64_t kSize = 40;
    PlayerScorePacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t slot = 0;
    std::uint32_t unitId = 0;
    std::uint32_t kills = 0;
    std::uint32_t deaths = 0;
    std::uint32_t assists = 0;
    std::uint32_t minions = 0;
};

// Type 36, 28 bytes: int32 team at 16, uint32 enemy champions it slew at 20, uint32 enemy
// towers and base buildings it destroyed at 24.
class TeamScorePacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::TeamScore;
    static constexpr std::uint64_t kSize = 28;
    TeamScorePacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t team = 0;
    std::uint32_t kills = 0;
    std::uint32_t towers = 0;
};

// What a kill-feed line tells.
enum class KillEvent : std::uint32_t { ChampionSlain = 0, TowerDestroyed = 1, BaseDestroyed = 2 };

// Type 37, 44 bytes: uint32 event at 16 (KillEvent), int32 killer slot at 20 (-1: no champion),
// uint32 kind of the killer at 24 (UnitKind: 2 champion, 4 minion, 1 tower, 0 nothing
// known), int32 victim slot at 28 (-1: a building), int32 victim team at 32, uint32 multi-kill
// at 36 (the killer's kills in a row, each within 10 s of the last: 1 single, 2 double,
// 3 triple...), uint32 flags at 40 (kFirstBlood).
class KillFeedPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::KillFeed;
    static constexpr std::uint64_t kSize = 44;
    static constexpr std::uint32_t kFirstBlood = 1u << 0;
    static constexpr std::int32_t kNoSlot = -1;
    KillFeedPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t event = 0; // a KillEvent; any value may arrive
    std::int32_t killerSlot = kNoSlot;
    std::uint32_t killerKind = 0;
    std::int32_t victimSlot = kNoSlot;
    std::int32_t victimTeam = 0;
    std::uint32_t multiKill = 1;
    std::uint32_t flags = 0;
};

// Type 38 from the client, 24 bytes: the ground point x at 16, z at 20.
class PingCmd : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::PingCommand;
    static constexpr std::uint64_t kSize = 24;
    PingCmd() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    float x = 0, z = 0;
};

// Type 38 from the server, 28 bytes, to the pinging player's team: int32 slot at 16, the ground
// point x at 20, z at 24.
class PingPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::Ping;
    static constexpr std::uint64_t kSize = 28;
    PingPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t slot = 0;
    float x = 0, z = 0;
};

// ---- Fog of war (feature Fog) -------------------------------------------------------------

// Type 39, 24 bytes: uint64 unit id at 16. The unit left the sight of the receiving player's
// team: it is hidden, not dead (no death effect, its champion, level and items kept). It comes
// back with a new spawn message at its new place when the team sees it again. A client without
// Fog is sent a despawn (type 10) instead.
class UnitHiddenPacket : public IdPacket {
public:
    static constexpr std::uint32_t kType = PacketType::UnitHidden;
    UnitHiddenPacket() : IdPacket(kType) {}
};

// ---- State stream and rejoin (features Stream and Rejoin) ----------------------------------

// Type 11 to a client whose Hello named Stream, 24 bytes: uint64 server step at 16. Starts the
// reliable messages of that step (sent only for steps that have some); the stream's snapshots
// carry the same step numbers. Other clients get the 16-byte marker of every step.
class FrameStepPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::FrameMarker;
    static constexpr std::uint64_t kSize = 24;
    FrameStepPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint64_t step = 0;
};

// The 16 random bytes that let a player back into a running match.
using RejoinKey = std::array<std::uint8_t, 16>;

// The 32-byte layout of a rejoin secret at 16: the server's RejoinSecret (type 41, sent to a
// player whose Hello named Rejoin when the match starts and when it rejoins) and the client's
// RejoinCommand (type 41: take my slot of the running match back).
class RejoinKeyPacket : public BasePacket {
public:
    static constexpr std::uint64_t kSize = 32;
    explicit RejoinKeyPacket(std::uint32_t packetType) : BasePacket(packetType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    RejoinKey secret{};
};

class RejoinSecretPacket : public RejoinKeyPacket {
public:
    static constexpr std::uint32_t kType = PacketType::RejoinSecret;
    RejoinSecretPacket() : RejoinKeyPacket(kType) {}
};

class RejoinCmd : public RejoinKeyPacket {
public:
    static constexpr std::uint32_t kType = PacketType::RejoinCommand;
    RejoinCmd() : RejoinKeyPacket(kType) {}
};

// Type 42 from the server, 20 bytes: uint32 result at 16 (RejoinOutcome).
enum class RejoinOutcome : std::uint32_t {
    Accepted = 0, // the match's messages follow as to a player who just arrived
    Refused = 1,  // no kept slot has that secret
    NoMatch = 2,  // no match is running
};
class RejoinResultPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::RejoinResult;
    static constexpr std::uint64_t kSize = 20;
    RejoinResultPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t result = 0;
};

// ---- Match, client to server ------------------------------------------------------------

// Type 8 from the client, 24 bytes: ground point x at 16 and z at 20.
class MoveCommandPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::MoveCommand;
    static constexpr std::uint64_t kSize = 24;
    MoveCommandPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    float x = 0, z = 0;
};

// Type 15: stop what the own unit is doing.
class StopCommandPacket : public HeaderOnlyPacket {
public:
    static constexpr std::uint32_t kType = PacketType::StopCommand;
    StopCommandPacket() : HeaderOnlyPacket(kType) {}
};

// Type 16: `id` is the unit to attack.
class AttackCommandPacket : public IdPacket {
public:
    static constexpr std::uint32_t kType = PacketType::AttackCommand;
    AttackCommandPacket() : IdPacket(kType) {}
};

// Type 17, 32 bytes: int32 ability slot at 16, ground point x/y/z at 20/24/28.
class CastCommandPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::CastCommand;
    static constexpr std::uint64_t kSize = 32;
    CastCommandPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t slot = 0;
    float x = 0, y = 0, z = 0;
};

// Type 18, 28 bytes: int32 ability slot at 16, uint64 target unit id at 20.
class CastTargetCommandPacket : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::CastTargetCommand;
    static constexpr std::uint64_t kSize = 28;
    CastTargetCommandPacket() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::int32_t slot = 0;
    std::uint64_t targetId = 0;
};

} // namespace Dravo::Networking
