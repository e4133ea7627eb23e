// The minimap in the match: clicks and drags move the camera, the middle button orders moves,
// and a missing picture leaves a plain square.
#include "match/Game.h"
#include "support/MatchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using GameTest = MatchTest;
using ConnectedGameTest = ConnectedMatchTest;

// At 1280 x 720 the minimap is 188 pixels a side from (1092, 532); the fixture's navigation
// mesh spans x 0..100 and z -100..0, so its middle pixel lies over the ground point (50, -50).
// The eye stands 1500 / sqrt(3) behind the ground point in the middle of the view.
constexpr int32_t kMapLeft = 1092, kMapTop = 532;
const float kEyeBehind = 1500.0f / std::sqrt(3.0f);

TEST_F(ConnectedGameTest, MinimapLeftClickAndDragMoveTheCamera)
{
    const auto expectView = [&](float x, float z, const char* when) {
        EXPECT_NEAR(game->CameraPosition()[0], x, 0.6f) << when;
        EXPECT_EQ(game->CameraPosition()[1], 1500.0f) << when;
        EXPECT_NEAR(game->CameraPosition()[2], z + kEyeBehind, 0.6f) << when;
    };
    // Pressed and released between two updates: still a click.
    ClickAt(*game, kMapLeft + 94, kMapTop + 94);
    game->OnMouseUp(0);
    game->Update(16);
    expectView(50, -50, "a click on the middle");

    // Held, the camera follows the cursor, also off the minimap (stopping at its edge).
    ClickAt(*game, kMapLeft + 10, kMapTop + 150);
    game->Update(16);
    expectView(10.5f / 188 * 100, -100 + 150.5f / 188 * 100, "pressed");
    game->OnMouseMove(kMapLeft - 300, kMapTop - 200);
    game->Update(16);
    expectView(0, -100, "dragged off the top-left");
    game->OnMouseUp(0);
    game->OnMouseMove(640, 360);
    game->Update(16);
    expectView(0, -100, "released");

    // A press on the ground dragged onto the minimap leaves the camera alone.
    game->OnMouseDown(0);
    game->Update(16);
    game->OnMouseMove(kMapLeft + 94, kMapTop + 94);
    game->Update(16);
    game->OnMouseUp(0);
    expectView(0, -100, "pressed beside it");

    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(SceneSize(*game), 0u);
}

TEST_F(ConnectedGameTest, MinimapMiddleButtonMovesAtTheGroundClicksRateAndHidesTheGroundUnderIt)
{
    // The camera centres on the own champion at (3000, 0, -3000); an enemy minion stands on
    // the ground the minimap's middle pixel covers, in the way of the pick ray.
    Camera view;
    view.position[0] = 3000;
    view.position[2] = -2200;
    const Ray under = MouseRay(view, 1280, 720, kMapLeft + 94, kMapTop + 94);
    const std::optional<Float3> ground = GroundPoint(under);
    ASSERT_TRUE(ground);
    ASSERT_TRUE(HitsSphere(under, {ground->x, kHitSphereHeight, ground->z}, kHitSphereRadius));
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000), SpawnBytes(2, 4, 1, ground->x, 0, ground->z)});
    Frame(1017);
    Frame(1034);
    now = 1060;
    game->Update(0);
    handler.Draw(*game); // the renderer's camera takes the eye
    ASSERT_EQ(handler.renderer.camera.position[2], -2200.0f);
    handler.requests.clear();

    // Casts at the ground or the unit under the cursor: none through the minimap.
    game->OnMouseMove(kMapLeft + 94, kMapTop + 94);
    game->OnKeyDown(kQ);
    game->OnKeyDown(kW);
    game->Update(0);
    game->OnKeyUp(kQ);
    game->OnKeyUp(kW);
    // Held for 21 updates of 16 ms: a move to the minimap's ground every 150 ms, as on the ground.
    game->OnMouseDown(2);
    for (int k = 1; k <= 21; ++k) {
        now += 16;
        game->Update(16);
    }
    game->OnMouseUp(2);
    const auto sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(8u, 8u, 8u));
    for (const Bytes& bytes : sent) {
        MoveCommandPacket move;
        move.Deserialize(bytes);
        EXPECT_NEAR(move.x, 50.0f, 0.6f);
        EXPECT_NEAR(move.z, -50.0f, 0.6f);
    }
    EXPECT_EQ(SceneSize(*game), 2u) << "no move marker";
    handler.Draw(*game);
    EXPECT_THAT(handler.requests, ::testing::Not(Contains(std::string("SetHandCursor"))));
    EXPECT_THAT(handler.requests, ::testing::Not(Contains(std::string("SetCursorType 2")))) << "no target cursor";
}

TEST_F(GameTest, MinimapWithoutItsPictureIsAPlainSquareAndOneLine)
{
    EXPECT_EQ(err.str(), "") << "the fixture's archive has the picture";
    FakeHandler bare; // a renderer without the picture
    AssetManager withoutPicture;
    MountMatchAssets(withoutPicture, false);
    bare.assets = &withoutPicture;
    std::ostringstream log;
    GameServices services = Services();
    services.err = &log;
    Game match(Network(), &bare, 1280, 720, services);
    for (int frame = 0; frame < 3; ++frame) {
        match.Update(16);
        const auto& d = bare.Draw(match);
        const Draw2D* square = FindDraw(d, K::FillRect, kMapLeft, kMapTop, 188, 188);
        ASSERT_NE(square, nullptr) << frame;
        EXPECT_GT(square->color.g, square->color.r);
        EXPECT_EQ(FindDraw(d, K::Bitmap, kMapLeft, kMapTop, 188, 188), nullptr) << "no stand-in bitmap";
    }
    EXPECT_EQ(log.str(), "Failed to load asset <Maps/map1\\minimap.png>: the minimap is a plain square\n");
}

} // namespace
} // namespace Dravo
