// The fog check over a few hand-made messages: enemies and effects placed within an own unit's
// sight pass, those beyond it are found, and hidden or removed enemies are forgotten.
#include "FogCheck.h"

#include <gtest/gtest.h>

#include "game/UnitKind.h"
#include "net/Packets.h"
#include "net/StateStream.h"

#include <memory>

namespace Dravo::FogCheck {
namespace {

using namespace Networking;

class Messages {
public:
    template <class Packet> Messages& Add(std::uint32_t timeMs, const Packet& packet)
    {
        auto bytes = std::make_shared<std::vector<std::uint8_t>>();
        packet.Serialize(*bytes);
        kept_.push_back(bytes);
        records_.push_back({timeMs, *bytes});
        return *this;
    }
    const std::vector<Record>& Records() const { return records_; }

private:
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> kept_;
    std::vector<Record> records_;
};

SpawnPacket Spawn(std::uint64_t id, UnitKind kind, std::int32_t team, float x, float z)
{
    SpawnPacket spawn;
    spawn.unitId = id;
    spawn.kind = static_cast<std::uint64_t>(kind);
    spawn.team = team;
    spawn.x = x;
    spawn.z = z;
    return spawn;
}

UnitMovePacket Move(std::uint32_t id, float x, float z)
{
    UnitMovePacket move;
    move.unitId = id;
    move.x = x;
    move.z = z;
    return move;
}

// The frame marker: a header of type 11.
HeaderOnlyPacket Frame()
{
    return HeaderOnlyPacket(PacketType::FrameMarker);
}

PlayParticlePacket EffectAt(float x, float z)
{
    PlayParticlePacket effect;
    effect.x = x;
    effect.z = z;
    effect.path = "Particles/blast.pts";
    return effect;
}

TEST(FogCheck, FindsWhatLiesBeyondEveryOwnUnitsSight)
{
    Messages m;
    UnitIdPacket own;
    own.id = 7;
    UnitHiddenPacket hidden;
    hidden.id = 9;
    m.Add(0, Frame())
        .Add(0, Spawn(9, UnitKind::Minion, 1, 1000, 0)) // before the own unit's spawn in its frame
        .Add(0, own)
        .Add(0, Spawn(7, UnitKind::Champion, 0, 0, 0))
        .Add(0, Spawn(8, UnitKind::Tower, 1, 9000, 0)) // towers are always known
        .Add(16, Frame())
        .Add(16, Move(9, 1350, 0)) // 1200 + 150: within the grid's slack
        .Add(33, Frame())
        .Add(33, Move(9, 2000, 0)) // beyond
        .Add(50, Frame())
        .Add(50, hidden)
        .Add(66, Move(9, 5000, 0)) // a hidden unit's move is not the client's: it knows no unit 9
        .Add(83, Frame())
        .Add(83, EffectAt(300, 0))
        .Add(100, Frame())
        .Add(100, EffectAt(0, -4000));
    const Result result = Check(m.Records(), 0);
    EXPECT_EQ(result.ownTeam, 0);
    EXPECT_EQ(result.enemySpawns, 1u);
    EXPECT_EQ(result.checked, 5u);
    ASSERT_EQ(result.findingCount, 2u);
    EXPECT_EQ(result.findings[0].timeMs, 33u);
    EXPECT_EQ(result.findings[0].unit, 9u);
    EXPECT_NEAR(result.findings[0].nearest, 800.0f, 0.5f);
    EXPECT_EQ(result.findings[1].type, PacketType::PlayParticle);
    EXPECT_NE(Describe(result).find("2 out of sight"), std::string::npos);
}

// Snapshots of the state stream place the units the client has: an own unit that walked on sees
// farther along its way, and an enemy the snapshot places beyond every own unit's sight is found.
TEST(FogCheck, SnapshotsOfTheStateStreamPlaceOwnUnitsAndEnemies)
{
    struct Snapshot : BasePacket {
        std::vector<std::uint8_t> bytes;
        Snapshot(std::uint32_t sequence, std::vector<UnitState> units) : BasePacket(PacketType::StateStream)
        {
            EncodeStateStream(StateSnapshot{sequence, std::move(units)}, nullptr, bytes);
        }
        void Deserialize(std::span<const std::uint8_t>) override {}
        void Serialize(std::vector<std::uint8_t>& out) const override { out.insert(out.end(), bytes.begin(), bytes.end()); }
    };
    const auto at = [](std::uint32_t id, float x) {
        return UnitState{id, QuantisePosition(x), 0, 0, StreamClip::Idle, 100, 100};
    };
    Messages m;
    UnitIdPacket own;
    own.id = 7;
    m.Add(0, own)
        .Add(0, Spawn(7, UnitKind::Champion, 0, 0, 0))
        .Add(0, Spawn(9, UnitKind::Minion, 1, 1000, 0))
        .Add(16, Snapshot(1, {at(7, 0), at(9, 1300)}))      // within sight and slack
        .Add(33, Snapshot(3, {at(7, 2000), at(9, 3000)}))   // the own unit walked: still in sight
        .Add(50, Snapshot(5, {at(7, 2000), at(9, 4000)})); // 2000 beyond its sight
    const Result result = Check(m.Records(), 0);
    EXPECT_EQ(result.checked, 4u);
    ASSERT_EQ(result.findingCount, 1u);
    EXPECT_EQ(result.findings[0].timeMs, 50u);
    EXPECT_EQ(result.findings[0].type, PacketType::StateStream);
    EXPECT_NEAR(result.findings[0].nearest, 800.0f, 0.5f);
}

TEST(FogCheck, AReplayWithoutTheOwnUnitChecksNothing)
{
    Messages m;
    m.Add(0, Spawn(9, UnitKind::Minion, 1, 1000, 0)).Add(16, Move(9, 5000, 0));
    const Result result = Check(m.Records(), 0);
    EXPECT_EQ(result.ownTeam, -1);
    EXPECT_EQ(result.checked, 0u);
}

} // namespace
} // namespace Dravo::FogCheck
