// The match when its connection ends: a server letting the players go after the match end leads
// to the main menu; a connection lost during the match shows "Connecting", which Escape leaves.
#include "match/Game.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"
#include "support/GameArchives.h"
#include "support/PacketBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;

constexpr uint8_t kEscape = 0;

class MatchEndConnection : public ::testing::Test {
protected:
    std::ostringstream netOut, netErr, out, err;
    EnetTestServer server;
    FakeHandler handler;
    AssetManager assets;
    int64_t now = 1000;
    std::unique_ptr<Game> game;

    void SetUp() override
    {
        MountGameArchives(assets, {"Maps/Map1.pak"}); // the navigation mesh and the minimap
        handler.assets = &assets;
        auto network = std::make_unique<ClientNetworkManager>(netOut, netErr);
        network->Initialize(nullptr);
        network->Connect("127.0.0.1", server.port);
        ASSERT_TRUE(server.PumpUntil([&] { return network->IsConnected() && !server.clients.empty(); },
                                     [&] { network->Update(); }));
        GameServices services;
        services.clock = [this] { return now; };
        services.out = &out;
        services.err = &err;
        game = std::make_unique<Game>(std::move(network), &handler, 1280, 720, std::move(services));
    }

    // Hands bytes to the match's handler for their type, as the connection would.
    void Receive(const Bytes& bytes) { game->Handlers().at(TypeOf(bytes))(bytes); }
    void Marker(int64_t at)
    {
        now = at;
        Bytes marker = BytesOf(StopCommandPacket()); // a header-only packet, retyped
        marker[0] = PacketType::FrameMarker;
        Receive(marker);
    }

    // The match-end message in a frame, played until the banner shows.
    void EndTheMatch()
    {
        Marker(1000);
        MatchEndPacket end;
        end.winningTeam = 0;
        Receive(BytesOf(end));
        Marker(1017);
        Marker(1034);
        Marker(1051);
        now = 1077;
        game->Update(0);
        const auto& draws = handler.Draw(*game);
        ASSERT_TRUE(std::any_of(draws.begin(), draws.end(), [](const Draw2D& d) { return d.text == "Continue"; }));
    }

    // The server ends the connection; the match updates until the manager has seen it go.
    void ServerLetsGo()
    {
        enet_peer_disconnect(server.clients.back(), 0);
        ASSERT_TRUE(server.PumpUntil([&] { return netOut.str().find("disconnected from server") != std::string::npos; },
                                     [&] { game->Update(16); }));
    }

    bool ShowsConnecting()
    {
        const auto& draws = handler.Draw(*game);
        return draws.size() == 1 && draws[0].text == "Connecting";
    }
};

TEST_F(MatchEndConnection, AServerClosingAfterTheEndLeadsToTheMainMenuWithOneLine)
{
    EndTheMatch();
    err.str("");
    ServerLetsGo();
    for (int i = 0; i < 3; ++i)
        game->Update(16); // the client would have switched after the first
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
    const std::string lines = err.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
}

TEST_F(MatchEndConnection, EscapeLeavesTheConnectingScreenForTheMainMenu)
{
    err.str("");
    ServerLetsGo(); // in the middle of the match
    game->Update(16);
    EXPECT_TRUE(ShowsConnecting());
    EXPECT_TRUE(handler.requests.empty());
    EXPECT_EQ(err.str(), "");

    game->OnKeyDown(kEscape);
    game->Update(16);
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
}

} // namespace
} // namespace Dravo
