// The protocol's size table and the checks on received packets.
#include "net/Protocol.h"

#include <array>

#include "common/ByteReader.h"

namespace Dravo::Networking {

namespace {

// One row of the size table. The two flags are part of the key, because a number can mean
// different packets by direction: type 8 is a 36-byte UnitMove from the server and a 24-byte
// MoveCommand from the client.
struct TypeSize {
    std::uint32_t type;
    bool fromServer;
    bool fromClient;
    // A lower bound, header included. FrameMarker is listed at 16, so both the bare marker and the
    // 24-byte FrameStepPacket pass.
    std::size_t minimumSize;
};

// These sizes are written out separately from the kSize constants in Packets.h, so a layout change
// has to be made in both places. Row order does not matter, since no two rows share both a type
// and a direction.
constexpr std::array kTypeSizes{
    TypeSize{PacketType::LobbySlot, true, true, 29},
    TypeSize{PacketType::LobbyPlayerLeft, true, false, 24},
    TypeSize{PacketType::LobbyReady, false, true, 16},
    TypeSize{PacketType::LobbyGameStart, true, false, 16},
    TypeSize{PacketType::RemainingTime, true, false, 20},
    TypeSize{PacketType::Spawn, true, false, 48},
    TypeSize{PacketType::UnitMove, true, false, 36},
    TypeSize{PacketType::MoveCommand, false, true, 24},
    TypeSize{PacketType::UnitIdle, true, false, 36},
    TypeSize{PacketType::Despawn, true, false, 24},
    TypeSize{PacketType::FrameMarker, true, false, kHeaderSize},
    TypeSize{PacketType::StopCommand, false, true, 16},
    TypeSize{PacketType::AttackCommand, false, true, 24},
    TypeSize{PacketType::CastCommand, false, true, 32},
    TypeSize{PacketType::CastTargetCommand, false, true, 28},
    TypeSize{PacketType::UnitId, true, false, 24},
    TypeSize{PacketType::UnitStats, true, false, 28},
    TypeSize{PacketType::Cooldown, true, false, 36},
    TypeSize{PacketType::PlayParticle, true, false, 28},
    TypeSize{PacketType::UnitAttack, true, false, 24},
    TypeSize{PacketType::MatchEnd, true, false, 20},
    TypeSize{PacketType::Hello, true, true, 20},
    TypeSize{PacketType::PickChampion, false, true, 20},
    TypeSize{PacketType::PickState, true, false, 25},
    TypeSize{PacketType::UnitChampion, true, false, 24},
    TypeSize{PacketType::UnitLevel, true, false, 32},
    TypeSize{PacketType::Gold, true, false, 32},
    TypeSize{PacketType::Inventory, true, false, 44},
    TypeSize{PacketType::BuyItem, false, true, 20},
    TypeSize{PacketType::SellItem, false, true, 20},
    TypeSize{PacketType::PlayerNameCommand, false, true, 80},
    TypeSize{PacketType::PlayerName, true, false, 92},
    TypeSize{PacketType::ChatCommand, false, true, 170},
    TypeSize{PacketType::Chat, true, false, 174},
    TypeSize{PacketType::PlayerScore, true, false, 40},
    TypeSize{PacketType::TeamScore, true, false, 28},
    TypeSize{PacketType::KillFeed, true, false, 44},
    TypeSize{PacketType::PingCommand, false, true, 24},
    TypeSize{PacketType::Ping, true, false, 28},
    TypeSize{PacketType::UnitHidden, true, false, 24},
    TypeSize{PacketType::StateStream, true, false, 32},
    TypeSize{PacketType::StreamAck, false, true, 20},
    TypeSize{PacketType::RejoinSecret, true, false, 32},
    TypeSize{PacketType::RejoinCommand, false, true, 32},
    TypeSize{PacketType::RejoinResult, true, false, 20},
};

} // namespace

std::optional<std::size_t> FindMinimumSize(std::uint32_t type, Sender sender)
{
    for (const TypeSize& entry : kTypeSizes) {
        // Picks the flag for the sending side, so a row with the right number but the wrong
        // direction is skipped.
        bool sent = sender == Sender::Server ? entry.fromServer : entry.fromClient;
        if (entry.type == type && sent) {
            return entry.minimumSize;
        }
    }
    return std::nullopt;
}

// The checks run from the smallest read to the largest, each one making sure the bytes the next
// step reads are there. The first that fails decides the text.
std::optional<std::string> FindPacketFault(std::span<const std::uint8_t> bytes, Sender sender)
{
    if (bytes.size() < 4) {
        return "packet of " + std::to_string(bytes.size()) + " bytes has no room for a type";
    }
    ByteReader reader(bytes);
    std::uint32_t type = reader.U32(0);
    // Every packet received passes here: the text is made only for one that fails.
    auto name = [type] { return "packet of type <" + std::to_string(type) + ">"; };
    if (bytes.size() < kHeaderSize) {
        return name() + ": " + std::to_string(bytes.size()) + " bytes, shorter than the " +
               std::to_string(kHeaderSize) + "-byte header";
    }
    // Reads bytes 8 to 15, which the header check above has shown to exist.
    std::uint64_t declared = reader.U64(8);
    // Must match exactly: a 24-byte packet with 4 stray bytes behind it fails just as a truncated
    // one does.
    if (declared != bytes.size()) {
        return name() + ": size field says " + std::to_string(declared) + " bytes but " +
               std::to_string(bytes.size()) + " arrived";
    }
    std::optional<std::size_t> minimum = FindMinimumSize(type, sender);
    // A type without a row for this sender has no minimum and passes, so a caller must still
    // handle unknown types. With 24 bytes, type 8 passes from the client but fails from the
    // server, where it needs 36.
    if (minimum && bytes.size() < *minimum) {
        return name() + ": " + std::to_string(bytes.size()) + " bytes, its layout needs " +
               std::to_string(*minimum);
    }
    // Only the lengths have been checked; field values such as slots or scopes are still
    // unexamined.
    return std::nullopt;
}

} // namespace Dravo::Networking
