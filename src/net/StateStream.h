// The compact state stream: what every unit a client sees is doing (position, facing, clip,
// health), sent as the changes against the last snapshot the client acknowledged. Snapshots
// travel unreliably, each replacing the one before, so a lost datagram waits for nothing: the
// next snapshot says everything again against a base the client holds. Free of ENet; the
// server encodes (StreamSender), the client decodes (StreamReceiver).
//
// Packet type 40 from the server (at least 32 bytes): header, uint32 sequence at 16 (the server
// step of the snapshot, never 0, rising), uint32 base sequence at 20 (0: no base, every unit is
// new), uint32 unit count at 24 (units in the whole snapshot: a check on the decoding), uint32
// reserved at 28, then the body:
//   varint removed count, then each removed unit's id as a varint gap from the one before;
//   varint changed count, then each changed or new unit: varint id gap, one flags byte
//   (bits 0-1 clip, 2 position, 3 facing, 4 health, 5 max health, 6 new), then the fields
//   its flags name: x and z as zigzag varints (a change against the base, or the whole value
//   for a new unit), facing one byte, health and max health varints.
// Ids rise through each list. Every count and gap is checked against the bytes left and the
// limits below before it is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/Packets.h"

namespace Dravo::Networking {

// The clip a unit plays: idle, running, attacking, or none (a missile).
enum class StreamClip : std::uint8_t { Idle = 0, Run = 1, Attack = 2, None = 3 };

// Positions travel in steps of a quarter of a world unit: at the default camera a pixel spans
// more than a world unit even at 1920 x 1080.
constexpr float kStreamPositionStep = 0.25f;
// The most units one snapshot holds (and a packet may name).
constexpr std::size_t kMaxStreamUnits = 2048;
// Snapshots each side keeps to delta against: the sender the ones it sent, the receiver the
// ones it decoded. A base older than that is not used; the sender then sends every unit whole.
constexpr std::size_t kStreamHistory = 32;
// The stream packet's fixed part.
constexpr std::size_t kStreamFixedBytes = 32;

struct UnitState {
    std::uint32_t id = 0;    // the unit id's low 32 bits, as the moves carry them
    std::int32_t x = 0;      // position in kStreamPositionStep
    std::int32_t z = 0;
    std::uint8_t facing = 0; // 256ths of a turn
    StreamClip clip = StreamClip::None;
    std::uint32_t health = 0;
    std::uint32_t maxHealth = 0;
    bool operator==(const UnitState&) const = default;
};

struct StateSnapshot {
    std::uint32_t sequence = 0;
    std::vector<UnitState> units; // ascending id, each id once
};

// World position <-> stream steps (rounded to the nearest; NaN goes to 0, far values clamp).
std::int32_t QuantisePosition(float world);
float PositionOf(std::int32_t steps);
// Degrees about the vertical axis <-> 256ths of a turn (rounded; any angle, NaN goes to 0).
std::uint8_t QuantiseFacing(float degrees);
float FacingOf(std::uint8_t turns);

// Appends the stream packet of `now` against `base` (null: none) to `out`. `now.units` must
// hold ascending ids, at most kMaxStreamUnits of them, and `now.sequence` must not be 0.
void EncodeStateStream(const StateSnapshot& now, const StateSnapshot* base, std::vector<std::uint8_t>& out);

struct StreamHeader {
    std::uint32_t sequence = 0;
    std::uint32_t baseSequence = 0;
    std::uint32_t unitCount = 0;
};
// The fixed part of a stream packet whose header has passed FindPacketFault; none if it is
// shorter than kStreamFixedBytes.
std::optional<StreamHeader> ReadStreamHeader(std::span<const std::uint8_t> bytes);
// The snapshot a stream packet carries, decoded against `base` (which must be the snapshot its
// header names; null when it names none). None, with the reason in `fault` when given, for a
// packet that does not decode exactly: a count or gap past the bytes or the limits, ids that do
// not rise, a removed or changed unit the base lacks, a new one it holds, bytes left over, or a
// unit count other than the header's.
std::optional<StateSnapshot> DecodeStateStream(std::span<const std::uint8_t> bytes, const StateSnapshot* base,
                                               std::string* fault = nullptr);

// The server's side for one client: the snapshots sent lately and the newest one the client
// acknowledged, which the next snapshot is encoded against.
class StreamSender {
public:
    // The stream packet of `now` (sequence rising from the previous call), kept as a base.
    std::vector<std::uint8_t> Encode(StateSnapshot now);
    // The client decoded `sequence`: one of those kept, newer than the last acknowledged, becomes
    // the base; any other is ignored (a late, repeated or made-up acknowledgement).
    void Acknowledge(std::uint32_t sequence);
    // Forgets every base: the next snapshot goes whole (a client that starts over).
    void Reset();
    std::uint32_t Acknowledged() const { return acked_; }

private:
    std::vector<StateSnapshot> sent_; // oldest first, at most kStreamHistory
    std::uint32_t acked_ = 0;
};

// The client's side: decodes stream packets against the snapshots it decoded lately.
class StreamReceiver {
public:
    enum class Outcome { Decoded, Stale, MissingBase, Malformed };
    // Decodes `bytes` (a stream packet that passed FindPacketFault). Decoded: the snapshot is the
    // newest (Latest()) and should be acknowledged. Stale: not newer than the newest decoded
    // (a duplicate or a late one), dropped. MissingBase: its base is not held, dropped. Malformed:
    // dropped, with the reason in `fault` when given.
    Outcome Receive(std::span<const std::uint8_t> bytes, std::string* fault = nullptr);
    // The newest snapshot decoded; null before the first.
    const StateSnapshot* Latest() const { return held_.empty() ? nullptr : &held_.back(); }
    // Forgets every snapshot.
    void Reset() { held_.clear(); }

private:
    std::vector<StateSnapshot> held_; // oldest first, at most kStreamHistory
};

// Type 40 from the client, 20 bytes: uint32 sequence at 16, the newest snapshot it decoded.
// Sent unreliably on the stream's channel, as often as new snapshots are decoded.
class StreamAckCmd : public BasePacket {
public:
    static constexpr std::uint32_t kType = PacketType::StreamAck;
    static constexpr std::uint64_t kSize = 20;
    StreamAckCmd() : BasePacket(kType) {}
    void Deserialize(std::span<const std::uint8_t> bytes) override;
    void Serialize(std::vector<std::uint8_t>& bytes) const override;

    std::uint32_t sequence = 0;
};

} // namespace Dravo::Networking
