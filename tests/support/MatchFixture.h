// The match fixtures: a Game over the small match archive (support/MatchAssets.h), a handler
// that records what is drawn and asked for, and a clock the test sets. MatchTest hands the
// match a connection that counts as connected without a server (the scene, the HUD, the
// minimap and the panel need nothing more); ConnectedMatchTest connects it to a loopback ENet
// server, for the cases that read what the match sends or figures of a real connection.
#pragma once
#include "match/Game.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"
#include "support/MatchAssets.h"
#include "support/PacketBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Dravo::Testing {

// Key codes the match tests press.
constexpr uint8_t kQ = 81, kW = 87, kR = 82, kS = 83, kSpace = 32, kEscape = 0;
// Ground under the centre pixel (640, 360) of the renderer's default camera (2000, 1500, -800).
constexpr float kCentreGroundX = 2000.0f;
inline const float kCentreGroundZ = -800.0f - 1500.0f / std::sqrt(3.0f);

class MatchTest : public ::testing::Test {
protected:
    std::ostringstream netOut, netErr, out, err;
    FakeHandler handler;
    AssetManager assets;
    RecordingGraphics graphics;
    int64_t now = 1000;
    std::unique_ptr<Game> game;
    // The features the server is taken to know (its Hello answer); a fixture's constructor sets it.
    uint32_t serverFeatures = 0;

    void SetUp() override
    {
        MountMatchAssets(assets);
        handler.assets = &assets;
        game = std::make_unique<Game>(Network(), &handler, 1280, 720, Services());
    }

    // A new connection for a match: without a server here, counting as connected.
    virtual std::unique_ptr<ClientNetworkManager> Network()
    {
        auto network = std::make_unique<ClientNetworkManager>(netOut, netErr);
        network->ConnectOffline();
        network->SetServerFeatures(serverFeatures);
        return network;
    }

    GameServices Services() { return {[this] { return now; }, &graphics, &out, &err}; }

    // Hands bytes to the match's handler for their type, as the connection would.
    void Receive(const Bytes& bytes) { game->Handlers().at(TypeOf(bytes))(bytes); }
    // A frame marker arriving at `at`, followed by the frame's packets.
    void Frame(int64_t at, std::initializer_list<Bytes> packets = {})
    {
        now = at;
        Receive(FrameMarker());
        for (const Bytes& p : packets)
            Receive(p);
    }

    const GameObject& Unit(uint64_t id) { return *game->Units().at(id); }
    // Units and effects together, as the player sees them.
    static size_t SceneSize(const Game& match) { return match.Units().size() + match.Effects().size(); }
};

class ConnectedMatchTest : public MatchTest {
protected:
    EnetTestServer server;

    // A new connection to the test server, connected.
    std::unique_ptr<ClientNetworkManager> Network() override
    {
        auto network = std::make_unique<ClientNetworkManager>(netOut, netErr);
        network->Initialize(nullptr);
        network->Connect("127.0.0.1", server.port);
        const size_t clients = server.clients.size();
        EXPECT_TRUE(server.PumpUntil([&] { return network->IsConnected() && server.clients.size() > clients; },
                                     [&] { network->Update(); }));
        // The Hello the connection says on connecting is not the match's: the tests read only
        // the match's commands.
        EXPECT_TRUE(server.PumpUntil([&] { return !server.received.empty(); }, [&] { network->Update(); }));
        if (!server.received.empty() && TypeOf(server.received.front()) == Networking::HelloPacket::kType) {
            server.received.erase(server.received.begin());
            server.receivedChannels.erase(server.receivedChannels.begin());
            server.receivedReliable.erase(server.receivedReliable.begin());
        }
        network->SetServerFeatures(serverFeatures);
        return network;
    }

    // Everything the match sent so far, in order. A stop order (key S) sent last marks the end:
    // the channel is reliable and ordered, so all earlier commands have arrived with it.
    std::vector<Bytes> Commands()
    {
        game->OnKeyDown(kS);
        game->Update(0);
        game->OnKeyUp(kS);
        EXPECT_TRUE(server.PumpUntil(
            [&] {
                return !server.received.empty() &&
                       TypeOf(server.received.back()) == Networking::StopCommandPacket::kType;
            },
            [] {}));
        std::vector<Bytes> sent(server.received.begin(), server.received.end() - 1);
        server.received.clear();
        return sent;
    }

    static std::vector<uint32_t> Types(const std::vector<Bytes>& sent)
    {
        std::vector<uint32_t> types;
        for (const Bytes& b : sent)
            types.push_back(TypeOf(b));
        return types;
    }
};

// ---- What the match drew ------------------------------------------------------------------

MATCHER_P5(IsDraw, kind, left, top, width, height, "")
{
    return arg.kind == kind && arg.rect == RectF{static_cast<float>(left), static_cast<float>(top),
                                                 static_cast<float>(left + width), static_cast<float>(top + height)};
}

using K = Draw2D::Kind;

inline const Draw2D* FindDraw(const std::vector<Draw2D>& draws, K kind, float left, float top, float width,
                              float height)
{
    const RectF rect{left, top, left + width, top + height};
    for (const Draw2D& d : draws)
        if (d.kind == kind && d.rect == rect)
            return &d;
    return nullptr;
}

// What was drawn before the minimap's picture: the overlays and the HUD. The minimap comes
// after them all, ending with its frame.
inline std::vector<Draw2D> BeforeMinimap(const std::vector<Draw2D>& draws)
{
    const auto picture = std::find_if(draws.begin(), draws.end(), [](const Draw2D& d) {
        return d.kind == K::Bitmap && d.text == kMinimapPicturePath;
    });
    EXPECT_NE(picture, draws.end()) << "no minimap";
    EXPECT_EQ(draws.back().kind, K::DrawRect) << "the minimap's frame comes last";
    return {draws.begin(), picture};
}

inline bool HasText(const std::vector<Draw2D>& draws, const std::string& text)
{
    return std::any_of(draws.begin(), draws.end(), [&](const Draw2D& d) { return d.kind == K::Text && d.text == text; });
}

} // namespace Dravo::Testing
