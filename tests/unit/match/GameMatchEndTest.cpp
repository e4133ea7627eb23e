// The match end: the banner, no more commands, and Continue back to the main menu.
#include "match/Game.h"
#include "support/MatchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using ::testing::Contains;
using ConnectedGameTest = ConnectedMatchTest;

TEST_F(ConnectedGameTest, MatchEndShowsTheBannerStopsCommandsAndContinueLeaves)
{
    const auto matchEnd = [](int32_t winner) {
        MatchEndPacket end;
        end.winningTeam = winner;
        return BytesOf(end);
    };
    const struct {
        int32_t ownTeam;
        int32_t winner;
        const char* banner;
    } cases[] = {{0, 0, "Victory"}, {1, 0, "Defeat"}, {1, 1, "Victory"}};
    for (const auto& c : cases) {
        // A fresh match each case.
        now = 1000;
        game = std::make_unique<Game>(Network(), &handler, 1280, 720, Services());
        handler.requests.clear();
        server.received.clear();
        Receive(IdBytes<UnitIdPacket>(1));
        Frame(1000, {SpawnBytes(1, 2, c.ownTeam, 100, 0, 200)});
        Frame(1017, {matchEnd(c.winner)});
        Frame(1034);
        Frame(1051);
        now = 1077;
        game->Update(0);
        const auto d = BeforeMinimap(handler.Draw(*game));
        const Draw2D* banner = FindDraw(d, K::Text, 440, 250, 400, 80);
        ASSERT_NE(banner, nullptr) << c.banner;
        EXPECT_EQ(banner->text, c.banner);
        ASSERT_NE(FindDraw(d, K::Bitmap, 490, 360, 300, 80), nullptr) << "the Continue button";
        EXPECT_TRUE(HasText(d, "Continue"));
        EXPECT_EQ(d.back().text, "Continue") << "the banner is drawn over everything but the minimap";

        // No more commands: a stop, a ground order and a cast are not sent.
        game->OnKeyDown(kS);
        game->OnKeyDown(kQ);
        game->OnMouseMove(640, 500);
        game->OnMouseDown(2);
        game->Update(200);
        game->OnKeyUp(kS);
        game->OnKeyUp(kQ);
        game->OnMouseUp(2);
        server.PumpUntil([] { return false; }, [] {}, std::chrono::seconds(1));
        EXPECT_TRUE(server.received.empty()) << c.banner;

        // A click beside the button does nothing; on it, the main menu.
        game->OnMouseMove(100, 100);
        game->OnMouseDown(0);
        EXPECT_THAT(handler.requests, ::testing::Not(Contains(std::string("GoToMainMenu"))));
        game->OnMouseMove(640, 400);
        game->OnMouseDown(0);
        EXPECT_THAT(handler.requests, Contains(std::string("GoToMainMenu")));
    }
}

// The match when its connection ends: a server letting the players go after the match end leads
// to the main menu; a connection lost during the match shows "Connecting", which Escape leaves.
class MatchEndConnection : public ConnectedMatchTest {
protected:
    // The match-end message in a frame, played until the banner shows.
    void EndTheMatch()
    {
        MatchEndPacket end;
        end.winningTeam = 0;
        Frame(1000, {BytesOf(end)});
        Frame(1017);
        Frame(1034);
        Frame(1051);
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
