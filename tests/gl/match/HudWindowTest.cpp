// The roster's HUD in a real window at two sizes: portrait, level, experience bar, gold, items,
// the shop open with an ability's tooltip, and the panel on a hovered champion; names on the
// plates, the kill feed, a ping, the chat with its input line, and the scoreboard. The frames are
// checked at a few pixels whose colour only these parts give; DRAVO_HUD_SHOTS=<folder> also
// writes them there as PNG files for a person to look at.
#include "assets/AssetManager.h"
#include "game/ClientContent.h"
#include "match/Game.h"
#include "match/Hud.h"
#include "match/KillFeed.h"
#include "match/Scoreboard.h"
#include "match/Minimap.h"
#include "match/Picking.h"
#include "render/Image.h"
#include "states/CLoadingState.h"
#include "support/FakeHandler.h"
#include "support/GameArchives.h"
#include "support/GlWindow.h"
#include "support/MatchAssets.h"
#include "unit/match/SocialBytes.h"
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

TEST_P(HudWindow, NamesKillFeedPingChatAndScoreboard)
{
    FakeHandler handler(*gl.renderer, &assets);
    int64_t now = 1000;
    auto network = std::make_unique<ClientNetworkManager>(out, err);
    network->ConnectOffline();
    network->SetServerFeatures(Features::Roster | Features::Social);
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
    const float ahead = -2200.0f - 1500.0f / std::sqrt(3.0f);
    receive(IdBytes<UnitIdPacket>(1));
    play({SpawnBytes(1, 2, 0, 3000, 0, -3000), ChampionBytes(1, static_cast<int32_t>(ChampionId::Mage)),
          StatsBytes(1, 420, 610), LevelBytes(1, 6, 230, 680), InventoryBytes(1, {4, 3, -1, 0, -1, -1}),
          SpawnBytes(2, 2, 1, 3450, 0, ahead), ChampionBytes(2, static_cast<int32_t>(ChampionId::Archer)),
          StatsBytes(2, 300, 500), LevelBytes(2, 8, 0, 880), InventoryBytes(2, {7, 2, -1, -1, -1, -1}),
          ScoreBytes(0, 1, 3, 1, 2, 41), NameBytes(0, "Den"), ScoreBytes(1, 2, 1, 3, 0, 12),
          NameBytes(1, "WWWWWWWWWWWWWWWW"), NameBytes(2, "Bot Brute"), NameBytes(3, "Bot Knight"),
          NameBytes(4, "Bot Mage"), NameBytes(5, "Bot Mage 2"), NameBytes(6, "Bot Archer"), NameBytes(7, "Bot Brute 2"),
          NameBytes(8, "Bot Knight 2"), NameBytes(9, "Bot Archer 2"), TeamScoreBytes(0, 3, 1), TeamScoreBytes(1, 1, 0)});
    play({KillBytes(0, 0, 2, 1, 1, 2, KillFeedPacket::kFirstBlood), KillBytes(1, -1, 4, -1, 1),
          KillBytes(0, -1, 1, 3, 1), PingBytes(0, 3200, ahead), ChatBytes(1, 1, "gg \xC3\xA9 well played, all of you"),
          ChatBytes(0, 0, "push mid"), ChatBytes(-1, 2, "The match has begun")});
    game.OnKeyDown(Key::Enter);
    game.OnKeyUp(Key::Enter);
    for (const char* text : {"o", "n", " ", "m", "y", " ", "w", "a", "y"})
        game.OnText(text);
    game.Update(17);
    ASSERT_TRUE(game.IsChatOpen());
    ASSERT_TRUE(gl.Present([&](Renderer& target) { game.Render(&target); }));
    WriteShot(gl, "social-feed-" + std::to_string(width) + "x" + std::to_string(height));
    Frame frame;
    ASSERT_TRUE(gl.ReadFrame(frame));
    // The kill feed's dark band at the right edge of its top line.
    const Rgb band = frame.At(width - 10, 12);
    EXPECT_LT(std::max({band.r, band.g, band.b}), 40);

    game.OnKeyDown(Key::Escape);
    game.OnKeyDown(Key::Tab);
    game.Update(17);
    ASSERT_TRUE(game.IsScoreboardOpen());
    ASSERT_TRUE(gl.Present([&](Renderer& target) { game.Render(&target); }));
    WriteShot(gl, "social-scoreboard-" + std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(gl.ReadFrame(frame));
    const ScoreboardRect board = ScoreboardPlacement(5, 5, width, height); // ten players
    EXPECT_LE(board.top + board.height, MinimapPlacement(width, height).top); // clear of the HUD and the minimap
    const Rgb panel = frame.At(board.left + 3, board.top + board.height - 3);
    EXPECT_LT(std::max({panel.r, panel.g, panel.b}), 40);
    EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudWindow,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1920, 1080}));

} // namespace
} // namespace Dravo
