// Encoding and decoding of the state stream.
#include "net/StateStream.h"

#include <algorithm>
#include <cmath>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace Dravo::Networking {

namespace {

namespace Flag {
// The clip is a two-bit number in the low bits, not a set of switches: StreamClip values 0 to 3
// fill it exactly, so a fifth clip would run into Position.
constexpr std::uint8_t ClipMask = 0x03;
constexpr std::uint8_t Position = 0x04;
constexpr std::uint8_t Facing = 0x08;
constexpr std::uint8_t Health = 0x10;
constexpr std::uint8_t MaxHealth = 0x20;
constexpr std::uint8_t New = 0x40;
// Bit 7 is the one bit left out. The decoder rejects a unit that sets it, so a new field needs its
// flag added here as well.
constexpr std::uint8_t Known = ClipMask | Position | Facing | Health | MaxHealth | New;
} // namespace Flag

// Positions stay well inside int32 so that a change between two of them fits one too.
constexpr std::int32_t kMaxPositionSteps = 1 << 29;

// Seven bits per byte, lowest group first, with the top bit set on all but the last. 300 goes out
// as 0xAC (0x2C with the top bit) and then 0x02; 0 still takes one byte.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Folds the sign into the lowest bit so that small changes either way give short varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The right shift yields all ones for a negative value, which flips the
// doubled bits.
std::uint64_t Zigzag(std::int64_t value)
{
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t Unzigzag(std::uint64_t value)
{
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Reads the body at a cursor; every read checks the bytes left and sets `fault` once.
class BodyReader {
public:
    BodyReader(std::span<const std::uint8_t> bytes, std::size_t at) : bytes(bytes), at(at) {}

    bool Fail(const char* why)
    {
        // The first reason is kept, as it names the real cause. Returning false lets a read fail
        // and report in one statement.
        if (!fault)
            fault = why;
        return false;
    }
    // A varint of at most `maxBits` significant bits (up to 64).
    bool Varint(std::uint64_t& value, int maxBits = 32)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= bytes.size())
                return Fail("a varint runs past the end");
            const std::uint8_t byte = bytes[at++];
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                // The limit is on the value, so 2^32 fails at the default 32 bits. The test for 64
                // comes first because shifting a 64-bit value by 64 is undefined.
                if (maxBits < 64 && (value >> maxBits) != 0)
                    return Fail("a varint is out of range");
                return true;
            }
        }
        return Fail("a varint is too long");
    }
    bool Byte(std::uint8_t& value)
    {
        if (at >= bytes.size())
            return Fail("a field runs past the end");
        value = bytes[at++];
        return true;
    }
    // A count that cannot exceed the bytes left (each item takes `itemBytes` at least) or `limit`.
    bool Count(std::size_t& count, std::size_t itemBytes, std::size_t limit)
    {
        std::uint64_t value = 0;
        if (!Varint(value))
            return false;
        // The value has at most 32 bits and the product is taken in 64, so it cannot wrap for the
        // small item sizes used here. With 10 bytes left and 2 per item, a count of 6 fails before
        // anything is reserved or looped over.
        if (value > limit || value * itemBytes > bytes.size() - at)
            return Fail("a count exceeds the bytes or the limit");
        count = static_cast<std::size_t>(value);
        return true;
    }
    bool Done() const { return at == bytes.size(); }

    std::span<const std::uint8_t> bytes;
    std::size_t at;
    const char* fault = nullptr;
};

// Reads a position field: a change against `from` or, for a new unit, the whole value.
bool ReadPosition(BodyReader& body, std::int32_t from, std::int32_t& to)
{
    std::uint64_t raw = 0;
    // 33 bits because zigzag doubles the magnitude. The change is then at most 2^32 either way, so
    // adding it to `from` in 64 bits cannot overflow before the range check.
    if (!body.Varint(raw, 33))
        return false;
    const std::int64_t value = std::int64_t(from) + Unzigzag(raw);
    if (value < -kMaxPositionSteps || value > kMaxPositionSteps)
        return body.Fail("a position is out of range");
    to = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

std::int32_t QuantisePosition(float world)
{
    // Infinity goes to the nearest end of the range and NaN to 0, since NaN would pass through the
    // clamp below and its cast to an integer is undefined.
    if (!std::isfinite(world))
        return std::isnan(world) ? 0 : (world > 0 ? kMaxPositionSteps : -kMaxPositionSteps);
    const double steps = std::round(static_cast<double>(world) / kStreamPositionStep);
    // Clamped while still a double, because casting a value outside int32 is undefined. The limit
    // of 2^29 steps is 2^27 world units.
    return static_cast<std::int32_t>(std::clamp(steps, double(-kMaxPositionSteps), double(kMaxPositionSteps)));
}

float PositionOf(std::int32_t steps)
{
    return static_cast<float>(steps) * kStreamPositionStep;
}

std::uint8_t QuantiseFacing(float degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    // fmod keeps the sign of its input, so negative angles are lifted by one turn: -90 gives
    // -0.25, then 0.75, then 192.
    double turns = std::fmod(static_cast<double>(degrees) / 360.0, 1.0);
    if (turns < 0)
        turns += 1.0;
    // Rounding can reach 256 just below a full turn (359.9 degrees does); the mask wraps that to
    // 0, which is the same direction.
    return static_cast<std::uint8_t>(static_cast<int>(std::lround(turns * 256.0)) & 0xff);
}

float FacingOf(std::uint8_t turns)
{
    return static_cast<float>(turns) * (360.0f / 256.0f);
}

void EncodeStateStream(const StateSnapshot& now, const StateSnapshot* base, std::vector<std::uint8_t>& out)
{
    // `out` may already hold other bytes, so header offsets count from `start`. The fixed part is
    // only reserved here, as the size is not known until the body is written.
    const std::size_t start = out.size();
    out.resize(start + kStreamFixedBytes, 0);

    std::vector<std::uint32_t> removed;
    // Changed units collect in their own buffer because their count, and the whole removed list,
    // must precede them in the packet.
    std::vector<std::uint8_t> changed;
    std::size_t changedCount = 0;
    std::uint32_t lastChanged = 0;
    static const std::vector<UnitState> kNone;
    const std::vector<UnitState>& before = base ? base->units : kNone;
    auto old = before.begin();
    // Both lists ascend by id, so one pass pairs them up. With base ids 2, 5, 9 and current ids 5,
    // 7: 2 is passed over and removed, 5 is matched, 7 is new, and 9 is removed by the loop after
    // this one. Unsorted input would break the pairing and the id gaps.
    for (const UnitState& unit : now.units) {
        for (; old != before.end() && old->id < unit.id; ++old)
            removed.push_back(old->id);
        const UnitState* was = old != before.end() && old->id == unit.id ? &*old : nullptr;
        if (was)
            ++old;
        // An unchanged unit is left out of the packet entirely; the decoder copies it from the
        // base.
        if (was && *was == unit)
            continue;
        // The clip travels with each changed unit, so a change of clip alone costs just the id gap
        // and this byte.
        std::uint8_t flags = static_cast<std::uint8_t>(unit.clip) & Flag::ClipMask;
        if (!was)
            flags |= Flag::New | Flag::Position | Flag::Facing | Flag::Health | Flag::MaxHealth;
        else {
            // One flag covers both coordinates; if only x moved, z still goes out as a zero change
            // of one byte.
            if (was->x != unit.x || was->z != unit.z)
                flags |= Flag::Position;
            if (was->facing != unit.facing)
                flags |= Flag::Facing;
            if (was->health != unit.health)
                flags |= Flag::Health;
            if (was->maxHealth != unit.maxHealth)
                flags |= Flag::MaxHealth;
        }
        // The first gap is taken from 0 and so is the id itself; changed ids 7 and 12 are written
        // as 7 and 5.
        PutVarint(changed, unit.id - lastChanged);
        lastChanged = unit.id;
        changed.push_back(flags);
        if (flags & Flag::Position) {
            // Widened before subtracting so that the difference cannot overflow. Going from 100 to
            // 97 is -3, which zigzags to 5 and fits one byte.
            PutVarint(changed, Zigzag(std::int64_t(unit.x) - (was ? was->x : 0)));
            PutVarint(changed, Zigzag(std::int64_t(unit.z) - (was ? was->z : 0)));
        }
        if (flags & Flag::Facing)
            changed.push_back(unit.facing);
        // Health and max health go as whole values, not as changes against the base.
        if (flags & Flag::Health)
            PutVarint(changed, unit.health);
        if (flags & Flag::MaxHealth)
            PutVarint(changed, unit.maxHealth);
        ++changedCount;
    }
    for (; old != before.end(); ++old)
        removed.push_back(old->id);

    PutVarint(out, removed.size());
    std::uint32_t lastRemoved = 0;
    for (std::uint32_t id : removed) {
        PutVarint(out, id - lastRemoved);
        lastRemoved = id;
    }
    PutVarint(out, changedCount);
    out.insert(out.end(), changed.begin(), changed.end());

    // The writer is made after the last insert, since growing `out` may move its storage and leave
    // an earlier span dangling.
    ByteWriter writer{std::span<std::uint8_t>(out).subspan(start)};
    writer.U32(0, PacketType::StateStream);
    writer.U32(4, 0);
    writer.U64(8, out.size() - start);
    writer.U32(16, now.sequence);
    writer.U32(20, base ? base->sequence : 0);
    writer.U32(24, static_cast<std::uint32_t>(now.units.size()));
    writer.U32(28, 0);
}

std::optional<StreamHeader> ReadStreamHeader(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kStreamFixedBytes)
        return std::nullopt;
    ByteReader reader(bytes);
    return StreamHeader{reader.U32(16), reader.U32(20), reader.U32(24)};
}

std::optional<StateSnapshot> DecodeStateStream(std::span<const std::uint8_t> bytes, const StateSnapshot* base,
                                               std::string* fault)
{
    const auto fail = [&](const char* why) -> std::optional<StateSnapshot> {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    const std::optional<StreamHeader> header = ReadStreamHeader(bytes);
    if (!header)
        return fail("shorter than the stream's fixed part");
    if (header->sequence == 0)
        return fail("sequence 0");
    if (header->unitCount > kMaxStreamUnits)
        return fail("more units than a snapshot holds");
    // A base must be given exactly when the packet names one, and must be that one: changes
    // applied to another snapshot would decode into wrong positions without any error.
    if ((header->baseSequence == 0) != (base == nullptr) || (base && base->sequence != header->baseSequence))
        return fail("not the base the packet names");
    static const std::vector<UnitState> kNone;
    const std::vector<UnitState>& before = base ? base->units : kNone;

    BodyReader body(bytes, kStreamFixedBytes);
    const auto bodyFail = [&]() { return fail(body.fault ? body.fault : "malformed"); };

    // Removed ids: rising, each held by the base.
    std::size_t removedCount = 0;
    if (!body.Count(removedCount, 1, before.size()))
        return bodyFail();
    // Runs parallel to `before` by index; a cleared entry makes the merge below skip that unit.
    std::vector<bool> keep(before.size(), true);
    // 64 bits wide, so that a sum of 32-bit gaps runs past the id range instead of wrapping round
    // to a valid id.
    std::uint64_t id = 0;
    auto at = before.begin();
    for (std::size_t i = 0; i < removedCount; ++i) {
        std::uint64_t gap = 0;
        if (!body.Varint(gap))
            return bodyFail();
        // A first gap of 0 is allowed because it names id 0; later on it would repeat the previous
        // id.
        if (i > 0 && gap == 0)
            return fail("removed ids do not rise");
        id += gap;
        // The search resumes at the last match, which is enough because the ids rise.
        at = std::lower_bound(at, before.end(), id, [](const UnitState& u, std::uint64_t key) { return u.id < key; });
        if (at == before.end() || at->id != id)
            return fail("a removed unit the base does not hold");
        keep[std::size_t(at - before.begin())] = false;
    }

    // Changed and new units, merged with the kept ones in id order.
    std::size_t changedCount = 0;
    if (!body.Count(changedCount, 2, kMaxStreamUnits))
        return bodyFail();
    StateSnapshot result;
    result.sequence = header->sequence;
    result.units.reserve(std::min<std::size_t>(header->unitCount, kMaxStreamUnits));
    std::size_t next = 0; // the next base unit not yet merged
    // Copies the kept base units with ids under `limit` and advances `next` past them. Calling it
    // before each changed unit keeps the result in ascending order, which later decodes against
    // this snapshot rely on.
    const auto mergeBelow = [&](std::uint64_t limit) {
        for (; next < before.size() && before[next].id < limit; ++next)
            if (keep[next])
                result.units.push_back(before[next]);
    };
    id = 0;
    for (std::size_t i = 0; i < changedCount; ++i) {
        std::uint64_t gap = 0;
        std::uint8_t flags = 0;
        if (!body.Varint(gap) || !body.Byte(flags))
            return bodyFail();
        if (i > 0 && gap == 0)
            return fail("changed ids do not rise");
        id += gap;
        if (id > UINT32_MAX)
            return fail("an id is out of range");
        if ((flags & ~Flag::Known) != 0)
            return fail("unknown flags");
        mergeBelow(id);
        // After the merge, `next` stands at the first base id not below this one, so a single
        // comparison settles whether the base holds it.
        const bool inBase = next < before.size() && before[next].id == id;
        const bool isNew = (flags & Flag::New) != 0;
        // Equal values cover both contradictions: held yet flagged new, and absent yet not
        // flagged. The last part refuses a unit that the same packet removed.
        if (inBase == isNew || (inBase && !keep[next]))
            return fail(isNew ? "a new unit the base already holds" : "a changed unit the base does not hold");
        constexpr std::uint8_t kAllFields = Flag::Position | Flag::Facing | Flag::Health | Flag::MaxHealth;
        if (isNew && (flags & kAllFields) != kAllFields)
            return fail("a new unit without every field");
        // Starting from the base copy keeps the fields whose flags are clear. Stepping `next` past
        // it stops the merge from adding the old version too.
        UnitState unit = inBase ? before[next] : UnitState{};
        if (inBase)
            ++next;
        unit.id = static_cast<std::uint32_t>(id);
        unit.clip = static_cast<StreamClip>(flags & Flag::ClipMask);
        if (flags & Flag::Position) {
            if (!ReadPosition(body, isNew ? 0 : unit.x, unit.x) || !ReadPosition(body, isNew ? 0 : unit.z, unit.z))
                return bodyFail();
        }
        std::uint64_t value = 0;
        if ((flags & Flag::Facing) && !body.Byte(unit.facing))
            return bodyFail();
        if (flags & Flag::Health) {
            if (!body.Varint(value))
                return bodyFail();
            unit.health = static_cast<std::uint32_t>(value);
        }
        if (flags & Flag::MaxHealth) {
            if (!body.Varint(value))
                return bodyFail();
            unit.maxHealth = static_cast<std::uint32_t>(value);
        }
        if (result.units.size() >= kMaxStreamUnits)
            return fail("more units than a snapshot holds");
        result.units.push_back(unit);
    }
    // 2^32 lies above any 32-bit id, so this takes in all remaining base units, even one with the
    // highest id.
    mergeBelow(std::uint64_t(UINT32_MAX) + 1);
    if (!body.Done())
        return fail("bytes left after the last unit");
    if (result.units.size() != header->unitCount)
        return fail("the unit count differs from the header's");
    return result;
}

std::vector<std::uint8_t> StreamSender::Encode(StateSnapshot now)
{
    // Stays null when nothing is acknowledged yet or the acknowledged snapshot has dropped out of
    // `sent_`; the packet then carries all units whole.
    const StateSnapshot* base = nullptr;
    for (const StateSnapshot& sent : sent_)
        if (sent.sequence == acked_)
            base = &sent;
    std::vector<std::uint8_t> bytes;
    // Must come before the erase and push below: `base` points into `sent_`, and either one could
    // invalidate it.
    EncodeStateStream(now, base, bytes);
    // Only the newest kStreamHistory are bases: the receiver holds the newest kStreamHistory it
    // decoded, and it cannot have decoded more than kStreamHistory - 1 snapshots sent after one of
    // them, so it still holds that one. An acknowledged snapshot older than those (the client
    // went quiet, or its acknowledgements were lost, while it kept decoding) is no base: the
    // next snapshot goes whole, which the client decodes and acknowledges afresh.
    if (sent_.size() >= kStreamHistory)
        sent_.erase(sent_.begin());
    sent_.push_back(std::move(now));
    return bytes;
}

void StreamSender::Acknowledge(std::uint32_t sequence)
{
    // Acknowledgements can arrive out of order; after 7, a late 6 must not move the base
    // backwards.
    if (sequence <= acked_)
        return;
    for (const StateSnapshot& sent : sent_)
        if (sent.sequence == sequence)
            acked_ = sequence;
}

void StreamSender::Reset()
{
    sent_.clear();
    acked_ = 0;
}

StreamReceiver::Outcome StreamReceiver::Receive(std::span<const std::uint8_t> bytes, std::string* fault)
{
    const std::optional<StreamHeader> header = ReadStreamHeader(bytes);
    if (!header) {
        if (fault)
            *fault = "shorter than the stream's fixed part";
        return Outcome::Malformed;
    }
    // Tested before the base lookup, so a late packet whose base has already been dropped counts
    // as Stale and not as MissingBase.
    if (!held_.empty() && header->sequence <= held_.back().sequence)
        return Outcome::Stale;
    const StateSnapshot* base = nullptr;
    if (header->baseSequence != 0) {
        for (const StateSnapshot& held : held_)
            if (held.sequence == header->baseSequence)
                base = &held;
        if (!base)
            return Outcome::MissingBase;
    }
    // Decoding finishes before `held_` changes, because `base` points into it. A malformed packet
    // therefore leaves the history as it was.
    std::optional<StateSnapshot> snapshot = DecodeStateStream(bytes, base, fault);
    if (!snapshot)
        return Outcome::Malformed;
    if (held_.size() >= kStreamHistory)
        held_.erase(held_.begin());
    held_.push_back(std::move(*snapshot));
    return Outcome::Decoded;
}

void StreamAckCmd::Deserialize(std::span<const std::uint8_t> bytes)
{
    sequence = ByteReader(bytes).U32(16);
}

void StreamAckCmd::Serialize(std::vector<std::uint8_t>& bytes) const
{
    const std::size_t start = bytes.size();
    // Zero-filled, which also supplies bytes 4 to 7, as no write below covers them.
    bytes.resize(start + kSize, 0);
    ByteWriter writer{std::span<std::uint8_t>(bytes).subspan(start)};
    writer.U32(0, type);
    writer.U64(8, kSize);
    writer.U32(16, sequence);
}

} // namespace Dravo::Networking
