// Commands from mouse and keys as the server receives them, and the camera: edge panning,
// centring on and locking to the own champion.
#include "match/Game.h"
#include "support/MatchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using GameTest = MatchTest;
using ConnectedGameTest = ConnectedMatchTest;

// Health bars of one colour and height: green for the player's side, red for the other.
int CountBars(const std::vector<Draw2D>& draws, Color3 color, float height)
{
    return static_cast<int>(std::count_if(draws.begin(), draws.end(), [&](const Draw2D& d) {
        return d.kind == K::FillRect && d.color == color && d.rect.bottom - d.rect.top == height;
    }));
}

TEST_F(ConnectedGameTest, HoldingButton2OverGroundMovesEvery150MsWithAMarkerEachTime)
{
    now = 5000;
    game->OnMouseMove(640, 360);
    game->OnMouseDown(2);
    for (int k = 1; k <= 21; ++k) {
        game->Update(16);
        now += 16;
    }
    const auto sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(8u, 8u, 8u));
    MoveCommandPacket move;
    move.Deserialize(sent[2]);
    EXPECT_NEAR(move.x, kCentreGroundX, 0.01f);
    EXPECT_NEAR(move.z, kCentreGroundZ, 0.01f);

    std::vector<uint64_t> markers;
    EXPECT_TRUE(game->Units().empty()); // every object is a marker
    for (const auto& [key, object] : game->Effects()) {
        EXPECT_NEAR(object->position[0], kCentreGroundX, 0.01f);
        EXPECT_EQ(object->position[1], 0.0f);
        markers.push_back(key);
    }
    EXPECT_THAT(markers, ElementsAre(5000u, 5160u, 5320u));

    // Released and pressed again: the next order goes at once.
    game->OnMouseUp(2);
    game->Update(16);
    game->OnMouseDown(2);
    now += 16;
    game->Update(16);
    EXPECT_THAT(Types(Commands()), ElementsAre(8u));
}

TEST_F(ConnectedGameTest, OverAnEnemyButton2AttacksEvery150MsAndCastsNeedTheirTarget)
{
    game->OnMouseMove(640, 360);
    game->OnKeyDown(kQ);
    game->OnKeyDown(kW); // nothing under the cursor yet: no cast at a unit
    game->Update(0);
    game->OnKeyUp(kQ);
    game->OnKeyUp(kW);
    auto sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(CastCommandPacket::kType));
    CastCommandPacket cast;
    cast.Deserialize(sent[0]);
    EXPECT_EQ(cast.slot, 0);
    EXPECT_NEAR(cast.x, kCentreGroundX, 0.01f);
    EXPECT_EQ(cast.y, 0.0f);
    EXPECT_NEAR(cast.z, kCentreGroundZ, 0.01f);

    Frame(1000, {SpawnBytes(42, 4, 1, kCentreGroundX, 0, kCentreGroundZ)});
    now = 1020;
    game->Update(0);
    ASSERT_TRUE(game->Units().contains(42));

    game->OnKeyDown(kR);
    game->Update(0);
    game->OnKeyUp(kR);
    game->OnMouseDown(2);
    for (int k = 1; k <= 21; ++k) {
        now += 16;
        game->Update(16);
    }
    sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(CastTargetCommandPacket::kType, 16u, 16u, 16u));
    CastTargetCommandPacket target;
    target.Deserialize(sent[0]);
    EXPECT_EQ(target.slot, 3);
    EXPECT_EQ(target.targetId, 42u);
    AttackCommandPacket attack;
    attack.Deserialize(sent[1]);
    EXPECT_EQ(attack.id, 42u);
    EXPECT_EQ(std::count(handler.requests.begin(), handler.requests.end(), "SetHandCursor"), 3);
    EXPECT_EQ(SceneSize(*game), 1u); // no marker
}

TEST_F(GameTest, CameraPansCentresOnTheOwnUnitAndCooldownsCountDown)
{
    game->Update(10); // no cursor position yet: no pan toward the top-left corner
    EXPECT_EQ(game->CameraPosition()[0], 0.0f);
    EXPECT_EQ(game->CameraPosition()[2], -800.0f);
    game->OnMouseMove(1279, 300); // right edge
    game->Update(10);
    EXPECT_EQ(game->CameraPosition()[0], 50.0f); // 5 units per ms
    EXPECT_EQ(game->CameraPosition()[2], -800.0f);

    game->OnKeyDown(kSpace); // no own unit yet
    game->Update(10);
    EXPECT_THAT(std::vector<float>(game->CameraPosition(), game->CameraPosition() + 3), ElementsAre(0, 1500, -1000));

    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 0, 100, 0, 200), CooldownBytes(1, 2, 1000, 1000)});
    Frame(1017);
    Frame(1034);
    now = 1060;
    game->Update(0);
    EXPECT_THAT(std::vector<float>(game->CameraPosition(), game->CameraPosition() + 3), ElementsAre(100, 1500, 1000));
    game->OnKeyUp(kSpace);

    ASSERT_EQ(game->CooldownLeft()[2], 1000);
    for (int i = 0; i < 11; ++i)
        game->Update(99.5f);
    EXPECT_EQ(game->CooldownLeft()[2], 0); // 1000 -> 900.5 -> 900 -> ... -> 0, then left alone
    EXPECT_EQ(game->CooldownLeft()[0], -1);

    game->OnKeyDown(kEscape);
    game->Update(10);
    EXPECT_THAT(handler.requests, Contains(std::string("GoToMainMenu")));
}

TEST_F(GameTest, CameraStartsOnTheOwnChampionLocksWithYAndWaitsWhileItIsDead)
{
    constexpr uint8_t kY = 89;
    const Color3 red{1, 0, 0}, green{0, 1, 0};
    // The player is on team 1: their champion and minion are their side, team 0's minion is not.
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 1, 100, 0, 200), SpawnBytes(2, 4, 1, 300, 0, 0), SpawnBytes(3, 4, 0, 400, 0, 0)});
    Frame(1017);
    Frame(1034);
    now = 1060;
    game->Update(0);
    EXPECT_THAT(std::vector<float>(game->CameraPosition(), game->CameraPosition() + 3), ElementsAre(100, 1500, 1000));
    auto d = handler.Draw(*game);
    EXPECT_EQ(CountBars(d, green, 15), 1); // own champion, under its name plate
    EXPECT_EQ(CountBars(d, green, 5), 1);  // own minion
    EXPECT_EQ(CountBars(d, red, 5), 1);    // the other side's minion
    EXPECT_FALSE(HasText(d, "Camera locked"));

    // Locked: the screen edge does not pan, the camera stays on the champion.
    game->OnKeyDown(kY);
    game->OnMouseMove(1279, 300);
    game->Update(10);
    EXPECT_EQ(game->CameraPosition()[0], 100.0f);
    EXPECT_TRUE(HasText(handler.Draw(*game), "Camera locked"));
    game->OnKeyUp(kY);
    game->OnKeyDown(kY); // unlocked again: the edge pans
    game->OnKeyUp(kY);
    game->Update(10);
    EXPECT_EQ(game->CameraPosition()[0], 150.0f);

    // Dead: "Respawning..." where the health bar was; back, the camera looks at the new spawn.
    Frame(1051, {IdBytes<DespawnPacket>(1)});
    Frame(1068);
    now = 1094;
    game->Update(0);
    ASSERT_FALSE(game->Units().contains(1));
    const Draw2D* respawning = FindDraw(handler.Draw(*game), K::Text, 440, 670, 400, 25);
    ASSERT_NE(respawning, nullptr);
    EXPECT_EQ(respawning->text, "Respawning...");
    Frame(1085, {SpawnBytes(1, 2, 1, 700, 0, 700)});
    Frame(1102);
    now = 1128;
    game->Update(0);
    EXPECT_THAT(std::vector<float>(game->CameraPosition(), game->CameraPosition() + 3), ElementsAre(700, 1500, 1500));
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace Dravo
