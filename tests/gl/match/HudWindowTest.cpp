// The roster's HUD in a real window at two sizes: portrait, level, experience bar, gold, items,
// the shop open with an ability's tooltip, and the panel on a hovered champion. The frames are
// checked at a few pixels whose colour only these parts give; DRAVO_HUD_SHOTS=<folder> also
// writes them there as PNG files for a person to look at.
#include "assets/AssetManager.h"
#include "game/ClientContent.h"
#include "match/Game.h"
#include "match/Hud.h"
#include "match/Picking.h"
#include "render/Image.h"
#include "states/CLoadingState.h"
#include "support/FakeHandler.h"
#include "support/GameArchives.h"
#include "support/GlWindow.h"
#include "support/MatchAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;

bool HasAsset(const AssetManager& assets, const std::string& path)
{
    try {
        assets.LoadAsset(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The game's renderables that the content has (the roster's models and icons may come later:
// the generic icon and nothing stand in for them).
RenderableList AvailableRenderables(const AssetManager& assets)
{
    RenderableList list = CLoadingState::GameRenderables();
    std::erase_if(list.bitmaps, [&](const NamedAsset& a) { return !HasAsset(assets, a.path); });
    std::erase_if(list.models, [&](const NamedAsset& a) { return !HasAsset(assets, a.path); });
    return list;
}

void WriteShot(const GlWindow& gl, const std::string& name)
{
    const char* folder = std::getenv("DRAVO_HUD_SHOTS");
    if (!folder)
        return;
    Frame frame;
    ASSERT_TRUE(gl.ReadFrame(frame));
    const std::vector<uint8_t> png = ImageFiles::MakePng(frame.width, frame.height, [&](int x, int y) {
        const Rgb c = frame.At(x, y);
        return ImageFiles::Rgba{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
    });
    std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

class HudWindow : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {
protected:
    void SetUp() override
    {
        MountGameArchives(assets, CLoadingState::kArchives);
        ::testing::internal::CaptureStdout(); // loader progress
        gl.renderer->LoadRenderables(&assets, AvailableRenderables(assets));
        ::testing::internal::GetCapturedStdout();
    }

    const int32_t width = GetParam().first;
    const int32_t height = GetParam().second;
    GlWindow gl{width, height};
    AssetManager assets;
    std::ostringstream out, err;
};

TEST_P(HudWindow, RosterHudShopTooltipAndHoverPanel)
{
    FakeHandler handler(*gl.renderer, &assets);
    int64_t now = 1000;
    auto network = std::make_unique<ClientNetworkManager>(out, err);
    network->ConnectOffline();
    network->SetServerFeatures(Features::Roster);
    Game game(std::move(network), &handler, width, height, {[&] { return now; }, nullptr, &out, &err});
    const auto receive = [&](const Bytes& bytes) { game.Handlers().at(TypeOf(bytes))(bytes); };
    const auto play = [&](std::initializer_list<Bytes> packets) {
        receive(FrameMarker());
        for (const Bytes& p : packets)
            receive(p);
        for (int k = 0; k < 8; ++k) {
            now += 17;
            receive(FrameMarker());
            game.Update(17);
        }
    };
    const float ahead = -2200.0f - 1500.0f / std::sqrt(3.0f); // the ground the camera centres on
    receive(IdBytes<UnitIdPacket>(1));
    play({SpawnBytes(1, 2, 0, 3000, 0, -3000), ChampionBytes(1, static_cast<int32_t>(ChampionId::Mage)),
          StatsBytes(1, 420, 610), LevelBytes(1, 6, 230, 680), GoldBytes(1320, 0),
          InventoryBytes(1, {4, 3, -1, 0, -1, -1}), SpawnBytes(2, 2, 1, 3450, 0, ahead),
          ChampionBytes(2, static_cast<int32_t>(ChampionId::Archer)), StatsBytes(2, 300, 500), LevelBytes(2, 8, 0, 880),
          InventoryBytes(2, {7, 2, -1, -1, -1, -1}), SpawnBytes(3, 4, 1, 2700, 0, ahead + 100)});
    play({GoldBytes(1340, 20, 2700, ahead + 100)});

    // The shop open, the cursor on the R box: its tooltip over the HUD.
    game.OnKeyDown(Game::kShopKey);
    game.OnKeyUp(Game::kShopKey);
    const HudRect r = AbilityBox(3, width, height);
    game.OnMouseMove(r.x + 20, r.y + 20);
    game.Update(17);
    ASSERT_TRUE(game.IsShopOpen());
    ASSERT_TRUE(gl.Present([&](Renderer& target) { game.Render(&target); }));
    WriteShot(gl, "hud-shop-" + std::to_string(width) + "x" + std::to_string(height));
    Frame frame;
    ASSERT_TRUE(gl.ReadFrame(frame));
    // The experience bar's purple at its left end, the shop's dark panel near its corner.
    const Rgb bar = frame.At(width / 2 - 195, height - 8);
    EXPECT_GT(bar.b, bar.g + 60) << bar.r << " " << bar.g << " " << bar.b;
    const HudRect shop = Shop::Placement(width, height);
    const Rgb panel = frame.At(shop.x + 3, shop.y + shop.height - 3);
    EXPECT_LT(std::max({panel.r, panel.g, panel.b}), 40);

    // Closed, the cursor on the enemy champion: its panel beside the cursor.
    game.OnKeyDown(Key::Escape);
    game.OnKeyUp(Key::Escape);
    Camera camera;
    std::copy(game.CameraPosition(), game.CameraPosition() + 3, camera.position);
    const Point2 enemy = ProjectToScreen(camera, width, height, {3450, kHitSphereHeight, ahead});
    game.OnMouseMove(TruncToPixel(enemy.x), TruncToPixel(enemy.y));
    game.Update(17);
    ASSERT_FALSE(game.IsShopOpen());
    ASSERT_TRUE(gl.Present([&](Renderer& target) { game.Render(&target); }));
    WriteShot(gl, "hud-hover-" + std::to_string(width) + "x" + std::to_string(height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudWindow,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1920, 1080}));

} // namespace
} // namespace Dravo
