// The fog of war in the match: the own team's light over an open grid and how it follows the
// units; a unit leaving sight (no death) and coming back as it was; the fog only where the
// server speaks Fog (its Hello, or in a replay its messages).
#include "match/Fog.h"
#include "match/Game.h"
#include "match/ReplayViewer.h"
#include "replay/ReplayFile.h"
#include "support/MatchFixture.h"
#include "unit/match/RecordedReplay.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;

// 80 x 80 walkable navigation cells of 50 units from (0, 0) toward negative z: 40 x 40 sight
// cells of 100.
NavGrid OpenGrid()
{
    NavGrid grid;
    grid.columns = 80;
    grid.rows = 80;
    grid.cells.resize(80 * 80);
    for (auto& cell : grid.cells)
        cell.walkable = true;
    return grid;
}

void Place(UnitMap& units, uint64_t id, UnitKind kind, int32_t team, float x, float z)
{
    const float at[3] = {x, 0.0f, z};
    std::ostringstream err;
    ASSERT_TRUE(Spawn(units, id, static_cast<uint64_t>(kind), team, at, err));
}

uint8_t LightAt(const FogOfWar& fog, float x, float z)
{
    return fog.Light()[static_cast<size_t>(*fog.Grid().CellAt(x, z))];
}

TEST(Fog, LightFollowsTheOwnTeamsUnitsAndFadesBetweenStates)
{
    FogOfWar fog(OpenGrid());
    UnitMap units;
    Place(units, 1, UnitKind::Minion, 0, 450, -450);   // sees 900: 9 cells
    Place(units, 2, UnitKind::Champion, 1, 3550, -3550); // the other team's: no light
    fog.Update(units, 0, 17);
    EXPECT_EQ(LightAt(fog, 450, -450), 255);
    EXPECT_EQ(LightAt(fog, 1250, -450), 255) << "8 cells away";
    EXPECT_EQ(LightAt(fog, 1550, -450), 0) << "11 cells away";
    EXPECT_EQ(LightAt(fog, 3550, -3550), 0) << "the enemy's own cell";

    // The minion walks off: the new ground clears and the old one darkens over kFogFadeMs.
    units.at(1)->position[0] = 3050;
    units.at(1)->position[2] = -3050;
    fog.Update(units, 0, kSightIntervalMs);
    const uint8_t halfway = LightAt(fog, 450, -450);
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 255);
    EXPECT_GT(LightAt(fog, 3050, -3050), 0);
    fog.Update(units, 0, kFogFadeMs);
    EXPECT_EQ(LightAt(fog, 450, -450), 0);
    EXPECT_EQ(LightAt(fog, 3050, -3050), 255);
    EXPECT_EQ(LightAt(fog, 3550, -3550), 255) << "the enemy in the minion's sight";

    // The minimap's picture: fogged cells dark, seen ones clear, rows from the smallest z.
    const Image image = MinimapFogImage(fog);
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 40);
    const auto alpha = [&](int column, int row) { return image.rgba[static_cast<size_t>(row * 40 + column) * 4 + 3]; };
    EXPECT_EQ(alpha(30, 40 - 1 - 30), 0) << "the minion's cell (column 30, grid row 30)";
    EXPECT_GT(alpha(4, 40 - 1 - 4), 100) << "where the minion was";
    EXPECT_EQ(alpha(30, 30), alpha(4, 40 - 1 - 4)) << "grid row 9, out of sight";
}

// The own champion (unit 1, team 0) and an enemy champion (unit 5, team 1) with a look, a level
// and items.
class FogMatchTest : public MatchTest {
protected:
    FogMatchTest() { serverFeatures = Features::Roster | Features::Social | Features::Fog; }

    void SetUp() override
    {
        MatchTest::SetUp();
        Receive(IdBytes<UnitIdPacket>(1));
        Frame(1000, {SpawnBytes(1, 2, 0, 30, 0, -30), SpawnBytes(5, 2, 1, 60, 0, -60),
                     ChampionBytes(5, static_cast<int32_t>(ChampionId::Archer)), LevelBytes(5, 7, 10, 900),
                     InventoryBytes(5, {9, -1, -1, -1, -1, 3})});
        Play(4);
    }
    void Play(int frames)
    {
        for (int k = 0; k < frames; ++k) {
            Frame(now + 17);
            game->Update(17);
        }
    }
};

TEST_F(FogMatchTest, AHiddenUnitFadesOutWithoutADeathAndComesBackAsItWas)
{
    const std::string outBefore = out.str();
    const size_t effectsBefore = game->Effects().size();
    Frame(now + 17, {IdBytes<UnitHiddenPacket>(5)});
    Play(2);
    ASSERT_TRUE(game->Units().contains(5)) << "still fading";
    EXPECT_TRUE(Unit(5).hiding);
    Play(20);
    EXPECT_FALSE(game->Units().contains(5));
    EXPECT_EQ(game->Effects().size(), effectsBefore) << "no death effect";
    EXPECT_TRUE(game->Scene().KillFeed().empty());
    EXPECT_EQ(out.str(), outBefore) << "no kill-feed line";

    Frame(now + 17, {SpawnBytes(5, 2, 1, 80, 0, -20)});
    Play(3);
    ASSERT_TRUE(game->Units().contains(5));
    const GameObject& back = Unit(5);
    EXPECT_FALSE(back.hiding);
    EXPECT_EQ(back.position[0], 80.0f);
    EXPECT_EQ(back.renderableName, "archer");
    EXPECT_EQ(back.growth.level, 7);
    EXPECT_EQ(back.growth.items[0], 9);
    EXPECT_EQ(back.growth.items[5], 3);

    // A spawn of a unit the scene holds moves it, also one fading out of sight.
    Frame(now + 17, {IdBytes<UnitHiddenPacket>(5), SpawnBytes(5, 2, 1, 20, 0, -70)});
    Play(20);
    ASSERT_TRUE(game->Units().contains(5));
    EXPECT_FALSE(Unit(5).hiding);
    EXPECT_TRUE(Unit(5).targetable);
    EXPECT_EQ(Unit(5).position[2], -70.0f);
}

TEST_F(FogMatchTest, TheFogIsDrawnOnlyWhenTheServerSpeaksFog)
{
    EXPECT_TRUE(game->ShowsFog());
    handler.Draw(*game);
    EXPECT_TRUE(handler.renderer.HasGroundFog());
    EXPECT_TRUE(handler.renderer.HasBitmap(kMinimapFogBitmap));

    serverFeatures = Features::Roster | Features::Social;
    game = std::make_unique<Game>(Network(), &handler, 1280, 720, Services());
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(now + 17, {SpawnBytes(1, 2, 0, 30, 0, -30)});
    Play(4);
    EXPECT_FALSE(game->ShowsFog());
    handler.Draw(*game);
    EXPECT_FALSE(handler.renderer.HasGroundFog());
}

// A replay has no Hello: its hidden-unit messages show that its match had the fog.
TEST_F(MatchTest, AReplayWithHiddenUnitsPlaysBackWithTheFog)
{
    std::vector<uint8_t> records;
    GameServices services = RecordingInto(Services(), records);
    now = 0;
    auto live = std::make_unique<Game>(Network(), &handler, 1280, 720, std::move(services));
    game = nullptr;
    const auto receive = [&](const Bytes& bytes) { live->Handlers().at(TypeOf(bytes))(bytes); };
    receive(IdBytes<UnitIdPacket>(1));
    for (const Bytes& bytes : {FrameMarker(), SpawnBytes(1, 2, 0, 30, 0, -30), SpawnBytes(5, 2, 1, 60, 0, -60),
                               ChampionBytes(5, static_cast<int32_t>(ChampionId::Archer))})
        receive(bytes);
    for (int k = 1; k <= 30; ++k) {
        now = 17 * k;
        receive(FrameMarker());
        if (k == 5)
            receive(IdBytes<UnitHiddenPacket>(5));
        if (k == 25)
            receive(SpawnBytes(5, 2, 1, 10, 0, -90));
    }
    live.reset();

    const auto viewer = ViewRecorded(&handler, records, "fog.vrp", out, err);
    for (int k = 0; k < 4; ++k)
        viewer->Update(17);
    EXPECT_TRUE(viewer->Match().Units().contains(5));
    EXPECT_FALSE(viewer->Match().ShowsFog()) << "no unit has left sight yet";
    for (int k = 0; k < 20; ++k)
        viewer->Update(17);
    EXPECT_FALSE(viewer->Match().Units().contains(5));
    EXPECT_TRUE(viewer->Match().ShowsFog());
    for (int k = 0; k < 12; ++k)
        viewer->Update(17);
    ASSERT_TRUE(viewer->Match().Units().contains(5));
    EXPECT_EQ(viewer->Match().Units().at(5)->renderableName, "archer");
    EXPECT_EQ(viewer->Match().Units().at(5)->position[2], -90.0f);
    EXPECT_TRUE(viewer->Match().Scene().KillFeed().empty());
}

// A live match records the server's Hello answer first: the replay of a match whose server
// spoke Fog draws the recording player's fog from its first frames.
TEST_F(MatchTest, AReplayKnowsItsServersFeaturesFromTheStart)
{
    std::vector<uint8_t> records;
    GameServices services = RecordingInto(Services(), records);
    now = 0;
    std::unique_ptr<ClientNetworkManager> network = Network();
    // Every feature of the original messages (the stream has a replay test of its own).
    network->SetServerFeatures(Networking::Features::Roster | Networking::Features::Social | Networking::Features::Fog);
    auto live = std::make_unique<Game>(std::move(network), &handler, 1280, 720, std::move(services));
    game = nullptr;
    const auto receive = [&](const Bytes& bytes) { live->Handlers().at(TypeOf(bytes))(bytes); };
    receive(IdBytes<UnitIdPacket>(1));
    receive(FrameMarker());
    receive(SpawnBytes(1, 2, 0, 30, 0, -30));
    for (int k = 1; k <= 10; ++k) {
        now = 17 * k;
        receive(FrameMarker());
    }
    live.reset();

    const auto viewer = ViewRecorded(&handler, records, "fog.vrp", out, err);
    for (int k = 0; k < 8; ++k)
        viewer->Update(17);
    EXPECT_TRUE(viewer->Match().Units().contains(1));
    EXPECT_TRUE(viewer->Match().ShowsFog());
}

} // namespace
} // namespace Dravo
