#include "net/StateStream.h"

#include <gtest/gtest.h>

#include <random>

#include "net/Protocol.h"

using namespace Dravo::Networking;

namespace {

UnitState Unit(std::uint32_t id, std::int32_t x, std::int32_t z, StreamClip clip = StreamClip::Idle,
               std::uint32_t health = 100)
{
    return UnitState{id, x, z, 64, clip, health, 100};
}

StateSnapshot Snapshot(std::uint32_t sequence, std::vector<UnitState> units)
{
    return StateSnapshot{sequence, std::move(units)};
}

std::vector<std::uint8_t> Encode(const StateSnapshot& now, const StateSnapshot* base)
{
    std::vector<std::uint8_t> bytes;
    EncodeStateStream(now, base, bytes);
    return bytes;
}

} // namespace

TEST(StateStream, QuantisationKeepsPositionsWithinAQuarterUnitAndFacingWithinAStep)
{
    for (float world : {0.0f, 0.1f, -0.13f, 1234.56f, -7000.2f, 15000.0f}) {
        EXPECT_NEAR(PositionOf(QuantisePosition(world)), world, kStreamPositionStep / 2 + 1e-3f) << world;
    }
    EXPECT_EQ(QuantisePosition(std::nanf("")), 0);
    EXPECT_GT(QuantisePosition(1e30f), 0);
    EXPECT_EQ(QuantiseFacing(0.0f), 0);
    EXPECT_EQ(QuantiseFacing(360.0f), 0);
    EXPECT_EQ(QuantiseFacing(-90.0f), 192);
    EXPECT_EQ(QuantiseFacing(90.0f), 64);
    EXPECT_NEAR(FacingOf(QuantiseFacing(123.4f)), 123.4f, 360.0f / 512 + 1e-3f);
}

// Changes against a base: unchanged units cost nothing, removed and new ones come and go, and a
// decoded snapshot equals the encoded one.
TEST(StateStream, DeltasAgainstABaseRoundTrip)
{
    const StateSnapshot base = Snapshot(10, {Unit(1, 100, 100), Unit(2, 200, 200), Unit(5, -40, 9), Unit(9, 0, 0)});
    const StateSnapshot now = Snapshot(12, {Unit(1, 100, 100), Unit(2, 210, 195, StreamClip::Run),
                                            Unit(7, 5000, -3000, StreamClip::Attack, 40), Unit(9, 0, 0, StreamClip::Idle, 1)});
    const auto full = Encode(now, nullptr);
    const auto delta = Encode(now, &base);
    EXPECT_FALSE(FindPacketFault(delta, Sender::Server));
    EXPECT_LT(delta.size(), full.size());

    const auto fromFull = DecodeStateStream(full, nullptr);
    ASSERT_TRUE(fromFull);
    EXPECT_EQ(fromFull->units, now.units);
    EXPECT_EQ(fromFull->sequence, 12u);
    std::string fault;
    const auto fromDelta = DecodeStateStream(delta, &base, &fault);
    ASSERT_TRUE(fromDelta) << fault;
    EXPECT_EQ(fromDelta->units, now.units);

    // Nothing changed: a bare packet.
    EXPECT_EQ(Encode(Snapshot(14, now.units), &now).size(), kStreamFixedBytes + 2);
    // A walking unit's step costs a handful of bytes.
    const StateSnapshot step = Snapshot(14, {Unit(1, 100, 100), Unit(2, 260, 150, StreamClip::Run), now.units[2], now.units[3]});
    EXPECT_LE(Encode(step, &now).size(), kStreamFixedBytes + 2 + 5);
}

// Every decoding fault is refused: a wrong base, counts and gaps past the bytes, ids out of
// order, removed or changed units the base lacks, bytes left over, a wrong unit count.
TEST(StateStream, DecodingRefusesPacketsThatDoNotAddUp)
{
    const StateSnapshot base = Snapshot(4, {Unit(3, 0, 0), Unit(6, 0, 0)});
    const StateSnapshot now = Snapshot(6, {Unit(3, 8, 0), Unit(8, 1, 1)});
    const auto good = Encode(now, &base);
    ASSERT_TRUE(DecodeStateStream(good, &base));

    const StateSnapshot otherBase = Snapshot(2, base.units);
    EXPECT_FALSE(DecodeStateStream(good, &otherBase));
    EXPECT_FALSE(DecodeStateStream(good, nullptr));
    const StateSnapshot lacking = Snapshot(4, {Unit(3, 0, 0)});
    EXPECT_FALSE(DecodeStateStream(good, &lacking)); // removes 6, which it lacks

    auto patched = [&](std::size_t at, std::uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const std::size_t body = kStreamFixedBytes;
    // good: [removed 1][gap 6][changed 2][gap 3][flags][dx][dz?]...
    EXPECT_FALSE(DecodeStateStream(patched(body, 100), &base));    // removed count past the bytes
    EXPECT_FALSE(DecodeStateStream(patched(body + 1, 7), &base));  // removes 7: not in the base
    EXPECT_FALSE(DecodeStateStream(patched(body + 2, 90), &base)); // changed count past the bytes
    EXPECT_FALSE(DecodeStateStream(patched(24, 3), &base));        // unit count
    EXPECT_FALSE(DecodeStateStream(patched(16, 0), &base));        // sequence 0
    auto longer = good;
    longer.push_back(0);
    longer[8] = static_cast<std::uint8_t>(longer.size());
    EXPECT_FALSE(DecodeStateStream(longer, &base)); // a byte left over
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(DecodeStateStream(std::span(good).first(cut), &base)) << cut;
}

// A random walk of units through a lossy, reordering, duplicating link: the receiver decodes
// only what it can, every snapshot it decodes equals the one sent, and acknowledgements that
// come back late or twice never lead the sender to a base the receiver lacks.
TEST(StateStream, SenderAndReceiverAgreeThroughALossyLink)
{
    std::mt19937 random(7);
    StreamSender sender;
    StreamReceiver receiver;
    std::vector<UnitState> units;
    for (std::uint32_t id = 1; id <= 40; ++id)
        units.push_back(Unit(id * 3, int(id) * 100, 0));
    struct InFlight {
        std::vector<std::uint8_t> bytes;
        StateSnapshot sent;
        int arrivesAt;
    };
    std::vector<InFlight> link;
    std::vector<std::pair<int, std::uint32_t>> acks; // arrival time, sequence
    int decoded = 0, missingBase = 0;
    for (int step = 1; step <= 3000; ++step) {
        for (UnitState& unit : units) {
            unit.x += int(random() % 9) - 4;
            unit.clip = static_cast<StreamClip>(random() % 3);
            if (random() % 50 == 0)
                unit.health = random() % 500;
        }
        if (random() % 20 == 0) // a unit leaves, another comes
            units.erase(units.begin() + random() % units.size());
        if (random() % 20 == 0) {
            const std::uint32_t id = 200 + step;
            units.push_back(Unit(id, 0, int(step)));
        }
        StateSnapshot now = Snapshot(std::uint32_t(step * 2), units);
        auto bytes = sender.Encode(now);
        const int copies = random() % 20 == 0 ? 0 : (random() % 50 == 0 ? 2 : 1);
        for (int c = 0; c < copies; ++c)
            link.push_back({bytes, now, step + 5 + int(random() % 8)});
        for (auto it = link.begin(); it != link.end();) {
            if (it->arrivesAt > step) {
                ++it;
                continue;
            }
            const auto outcome = receiver.Receive(it->bytes);
            if (outcome == StreamReceiver::Outcome::Decoded) {
                ++decoded;
                EXPECT_EQ(receiver.Latest()->units, it->sent.units);
                if (random() % 10 != 0)
                    acks.push_back({step + 5 + int(random() % 8), receiver.Latest()->sequence});
            }
            missingBase += outcome == StreamReceiver::Outcome::MissingBase;
            EXPECT_NE(outcome, StreamReceiver::Outcome::Malformed);
            it = link.erase(it);
        }
        for (auto it = acks.begin(); it != acks.end();) {
            if (it->first <= step) {
                sender.Acknowledge(it->second);
                it = acks.erase(it);
            } else {
                ++it;
            }
        }
    }
    EXPECT_GT(decoded, 1200); // a reordered snapshot older than one decoded is dropped
    EXPECT_EQ(missingBase, 0);
    // Made-up acknowledgements change nothing.
    const std::uint32_t acked = sender.Acknowledged();
    sender.Acknowledge(acked + 1);
    sender.Acknowledge(UINT32_MAX);
    EXPECT_EQ(sender.Acknowledged(), acked);
}

// A client that stalls, or whose acknowledgements are all lost for a while, decodes a burst of
// snapshots against an old base afterwards: more of them than it keeps. The sender never goes on
// naming a base the receiver may have let go of: the stream recovers by itself.
TEST(StateStream, ABurstLongerThanTheHistoryWithoutAcknowledgementsRecovers)
{
    StreamSender sender;
    StreamReceiver receiver;
    std::vector<UnitState> units = {Unit(1, 0, 0), Unit(2, 50, 50)};
    std::uint32_t sequence = 0;
    const auto next = [&] {
        units[0].x += 4;
        return sender.Encode(Snapshot(sequence += 2, units));
    };
    ASSERT_EQ(receiver.Receive(next()), StreamReceiver::Outcome::Decoded);
    sender.Acknowledge(receiver.Latest()->sequence);
    std::vector<std::vector<std::uint8_t>> burst; // sent while the client stood still
    for (std::size_t i = 0; i < 3 * kStreamHistory; ++i)
        burst.push_back(next());
    for (const auto& bytes : burst)
        receiver.Receive(bytes); // acknowledgements of these reach the sender too late or never
    // From now on every snapshot decodes, and acknowledging one makes the next a delta again.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(receiver.Receive(next()), StreamReceiver::Outcome::Decoded) << i;
        EXPECT_EQ(receiver.Latest()->units, units);
        sender.Acknowledge(receiver.Latest()->sequence);
    }
    EXPECT_EQ(sender.Acknowledged(), sequence);
}

TEST(StateStream, AckRoundTrips)
{
    StreamAckCmd ack;
    ack.sequence = 123456;
    std::vector<std::uint8_t> bytes;
    ack.Serialize(bytes);
    EXPECT_EQ(bytes.size(), StreamAckCmd::kSize);
    EXPECT_FALSE(FindPacketFault(bytes, Sender::Client));
    StreamAckCmd read;
    read.Deserialize(bytes);
    EXPECT_EQ(read.sequence, 123456u);
}
