// A scripted match in a real window: a loopback server sends the own unit, spawns and moves;
// the test clicks the ground and reads the frame back (saved as match_screenshot.png).
#include "match/Game.h"
#include "match/ParticleSystem.h"
#include "render/Renderer.h"
#include "states/CLoadingState.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"
#include "support/GameArchives.h"
#include "support/GlWindow.h"
#include "support/MatchAssets.h"
#include "support/PacketBytes.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

bool Near(Rgb c, int r, int g, int b)
{
    return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
}

TEST(MatchWindow, ScriptedMatchShowsMapUnitsMarkerAndHud)
{
    GlWindow gl(kWidth, kHeight);
    Renderer& renderer = *gl.renderer;

    AssetManager assets;
    MountGameArchives(assets, CLoadingState::kArchives);
    ::testing::internal::CaptureStdout(); // loader progress
    renderer.LoadRenderables(&assets, CLoadingState::GameRenderables());
    ::testing::internal::GetCapturedStdout();

    EnetTestServer server;
    std::ostringstream netLog;
    auto network = std::make_unique<ClientNetworkManager>(netLog, netLog);
    network->Initialize(nullptr);
    network->Connect("127.0.0.1", server.port);
    ASSERT_TRUE(server.PumpUntil([&] { return network->IsConnected() && !server.clients.empty(); },
                                 [&] { network->Update(); }));

    FakeHandler handler(renderer, &assets);
    int64_t now = 100000;
    std::ostringstream out, err;
    GameServices services;
    services.clock = [&] { return now; };
    services.out = &out;
    services.err = &err;
    Game game(std::move(network), &handler, gl.window->width, gl.window->height, services);

    // Own champion, an enemy minion walking toward it and an enemy tower.
    UnitIdPacket own;
    own.id = 1;
    server.Send(own);
    server.Send(RawPacket(FrameMarker()));
    server.Send(RawPacket(SpawnBytes(1, 2, 0, 1000, 0, -1800)));
    server.Send(RawPacket(SpawnBytes(2, 4, 1, 1400, 0, -1900)));
    server.Send(RawPacket(SpawnBytes(3, 1, 1, 600, 0, -2300)));
    server.Send(RawPacket(StatsBytes(1, 350, 500)));
    server.Send(RawPacket(CooldownBytes(1, 0, 3000, 4000)));

    auto drawFrame = [&] { gl.Present([&](Renderer& r) { game.Render(&r); }); };
    auto step = [&](int i) {
        server.Service();
        server.Send(RawPacket(FrameMarker()));
        server.Send(RawPacket(UnitStateBytes<UnitIdlePacket>(1, 1000, 0, -1800, 0)));
        server.Send(RawPacket(UnitStateBytes<UnitMovePacket>(2, 1400.0f - 3.0f * i, 0, -1900, 270)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        now += 17;
        game.Update(50.0f / 3.0f);
        drawFrame();
    };

    game.OnKeyDown(32); // centre the camera on the own unit
    for (int i = 0; i < 30; ++i)
        step(i);
    game.OnKeyUp(32);
    ASSERT_TRUE(game.Units().contains(1));

    // Order a move to the ground left of the champion.
    game.OnMouseMove(420, 470);
    game.OnMouseDown(2);
    step(30);
    game.OnMouseUp(2);
    for (int i = 31; i < 36; ++i)
        step(i);

    Frame frame;
    ASSERT_TRUE(gl.ReadFrame(frame));
    const auto png = ImageFiles::MakePng(frame.width, frame.height, [&](int x, int y) {
        const Rgb c = frame.At(x, y);
        return ImageFiles::Rgba{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), 255};
    });
    std::ofstream("match_screenshot.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    // The server got the move; the marker stands in the scene.
    server.PumpUntil([&] {
        return std::any_of(server.received.begin(), server.received.end(),
                           [](const Bytes& b) { return b[0] == MoveCommandPacket::kType; });
    }, [] {});
    const size_t markers = game.Effects().size();
    EXPECT_EQ(markers, 1u);

    // The map fills the view around the units.
    EXPECT_GT(frame.Count(0, 100, kWidth, 600, [](Rgb c) { return c.r + c.g + c.b > 60; }), kWidth * 400);
    // Heads-up display: the clock box, the own health bar (350 / 500 of 400 pixels), the
    // ability boxes with the Q icon's cooldown sweep in blue.
    EXPECT_GT(frame.Count(590, 10, 690, 30, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 10);
    EXPECT_GT(frame.Count(440, 670, 720, 695, [](Rgb c) { return Near(c, 0, 128, 0); }), 200 * 20);
    EXPECT_GT(frame.Count(526, 611, 574, 659, [](Rgb c) { return Near(c, 0, 0, 255); }), 500);
    // Overlays: red bars over the enemies, a green bar and the name plate over the champion.
    EXPECT_GT(frame.Count(0, 0, kWidth, 600, [](Rgb c) { return Near(c, 255, 0, 0); }), 2 * 80 * 4);
    EXPECT_GT(frame.Count(0, 0, kWidth, 600, [](Rgb c) { return Near(c, 0, 255, 0); }), 60 * 12);
}

} // namespace
} // namespace Dravo
