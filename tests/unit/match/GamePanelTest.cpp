// The F3 panel of frame and network figures.
#include "match/Game.h"
#include "support/MatchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using GameTest = MatchTest;
using ConnectedGameTest = ConnectedMatchTest;

// The run's choices as a new run has them, once the test is over.
struct RunChoicesReset {
    ~RunChoicesReset() { RunMatchChoices() = {}; }
};

// Kind, box and text of each 2D draw.
std::vector<std::string> Described(const std::vector<Draw2D>& draws)
{
    std::vector<std::string> described;
    for (const Draw2D& d : draws)
        described.push_back(std::to_string(static_cast<int>(d.kind)) + " " + std::to_string(d.rect.left) + "," +
                            std::to_string(d.rect.top) + "," + std::to_string(d.rect.right) + "," +
                            std::to_string(d.rect.bottom) + " " + d.text);
    return described;
}

TEST_F(GameTest, F3TogglesThePanelForTheRestOfTheRun)
{
    const RunChoicesReset reset;
    const uint8_t kF3 = Game::kStatsPanelKey;
    const auto off = Described(handler.Draw(*game));
    EXPECT_FALSE(game->IsStatsPanelShown());

    game->OnKeyDown(kF3);
    game->OnKeyDown(kF3); // still held: no second toggle
    ASSERT_TRUE(game->IsStatsPanelShown());
    const auto& on = handler.Draw(*game);
    // Over everything else: the box, then one line a row.
    ASSERT_EQ(on.size(), off.size() + 8);
    EXPECT_EQ(Described({on.begin(), on.begin() + static_cast<long>(off.size())}), off);
    EXPECT_THAT(on[off.size()], IsDraw(K::FillRect, 8, 8, 230, 130));
    for (int row = 0; row < 7; ++row)
        EXPECT_THAT(on[off.size() + 1 + row], IsDraw(K::Text, 8, 10 + 18 * row, 230, 18)) << row;
    EXPECT_EQ(on[on.size() - 2].text, "queued frames 0");
    EXPECT_EQ(on.back().text, "Render 100 % (auto)");
    handler.renderer.SetRenderQuality(70);
    EXPECT_EQ(handler.Draw(*game).back().text, "Render 70 %");
    handler.renderer.SetRenderQuality(0);
    game->OnKeyUp(kF3);

    // The next match of the run opens with it; F3 there hides it again.
    game = std::make_unique<Game>(Network(), &handler, 1280, 720, Services());
    EXPECT_TRUE(game->IsStatsPanelShown());
    EXPECT_EQ(handler.Draw(*game).size(), off.size() + 8);
    game->OnKeyDown(kF3);
    game->OnKeyUp(kF3);
    EXPECT_FALSE(game->IsStatsPanelShown());
    EXPECT_EQ(Described(handler.Draw(*game)), off);
}

// Figures of a real connection: frame times from the updates, the game packets each way, ENet's
// round trip and the frames playback has not reached.
TEST_F(ConnectedGameTest, PanelShowsTrafficRoundTripAndQueuedFramesOfTheConnection)
{
    const RunChoicesReset reset;
    game->OnKeyDown(Game::kStatsPanelKey);
    game->Update(100); // the rates count from the end of this frame
    game->OnKeyDown(kS); // a 16-byte stop order out
    game->Update(0);
    game->OnKeyUp(kS);
    server.SendBytes({FrameMarker(), FrameMarker(), FrameMarker(), FrameMarker()});
    ASSERT_TRUE(server.PumpUntil([&] { return game->FrameCount() == 4; }, [&] { game->Update(0); }));
    game->Update(100); // 200 ms in the window, however many updates the wait took

    const auto& d = handler.Draw(*game);
    ASSERT_GE(d.size(), 7u);
    std::vector<std::string> lines;
    for (auto it = d.end() - 7; it != d.end() - 1; ++it)
        lines.push_back(it->text);
    EXPECT_THAT(lines[1], ::testing::EndsWith(" ms (worst 100 ms)"));
    EXPECT_THAT(lines[2], ::testing::MatchesRegex("ping [0-9]+ ms"));
    EXPECT_EQ(lines[3], "in 20 pkt/s, 0.3 KB/s"); // four 16-byte markers in 0.2 s
    EXPECT_EQ(lines[4], "out 5 pkt/s, 0.1 KB/s");
    EXPECT_EQ(lines[5], "queued frames 4"); // the clock stands still: none is due yet
}

} // namespace
} // namespace Dravo
