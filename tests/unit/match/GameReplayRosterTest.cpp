// The roster's and the Social feature's messages in a replay: a live match records them with
// everything else, and the replay viewer plays them back into the same scene and HUD (a replay
// has no Hello: the messages themselves show the roster), without a shop or a chat line to send
// from.
#include "match/Game.h"
#include "match/ReplayViewer.h"
#include "replay/ReplayFile.h"
#include "support/MatchFixture.h"
#include "unit/match/RecordedReplay.h"
#include "unit/match/SocialBytes.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;

TEST_F(MatchTest, RosterMessagesAreRecordedAndPlayBackFromTheReplay)
{
    std::vector<uint8_t> records;
    GameServices services = RecordingInto(Services(), records);
    now = 0;
    auto live = std::make_unique<Game>(Network(), &handler, 1280, 720, std::move(services));
    game = nullptr;
    const auto receive = [&](const Bytes& bytes) { live->Handlers().at(TypeOf(bytes))(bytes); };
    receive(IdBytes<UnitIdPacket>(1));
    const std::vector<Bytes> opening = {FrameMarker(),
                                        SpawnBytes(1, 2, 0, 3000, 0, -3000),
                                        ChampionBytes(1, static_cast<int32_t>(ChampionId::Archer)),
                                        SpawnBytes(2, 3, 0, 3000, 0, -3100),
                                        ChampionBytes(2, static_cast<int32_t>(ChampionId::Archer)),
                                        LevelBytes(1, 5, 40, 580),
                                        GoldBytes(777, 20, 3000, -3000),
                                        InventoryBytes(1, {9, -1, -1, -1, -1, -1}),
                                        ScoreBytes(0, 1, 3, 1, 2, 41),
                                        NameBytes(0, "Den"),
                                        TeamScoreBytes(0, 3, 0),
                                        KillBytes(0, 0, 2, 1, 1, 1, KillFeedPacket::kFirstBlood),
                                        PingBytes(0, 3000, -3000),
                                        ChatBytes(0, 0, "hello")};
    for (const Bytes& bytes : opening)
        receive(bytes);
    for (int k = 1; k <= 30; ++k) {
        now = 17 * k;
        receive(FrameMarker());
    }
    live.reset();

    const auto viewer = ViewRecorded(&handler, records, "roster.vrp", out, err);
    for (int k = 0; k < 20; ++k)
        viewer->Update(17);

    const MatchScene& scene = viewer->Match().Scene();
    ASSERT_NE(scene.OwnUnit(), nullptr);
    EXPECT_EQ(scene.OwnChampion(), ChampionId::Archer);
    EXPECT_EQ(scene.OwnUnit()->renderableName, "archer");
    EXPECT_EQ(scene.FindObject(2)->renderableName, "arrow");
    EXPECT_EQ(scene.OwnUnit()->growth.level, 5);
    EXPECT_EQ(scene.OwnUnit()->growth.items[0], 9);
    EXPECT_EQ(scene.OwnGold(), 777u);
    EXPECT_EQ(scene.Slot(0).name, "Den");
    EXPECT_EQ(scene.Team(0).kills, 3u);
    EXPECT_EQ(scene.Pings().size(), 1u);
    ASSERT_EQ(viewer->Match().Chat().Lines().size(), 1u);
    EXPECT_EQ(viewer->Match().Chat().Lines()[0].text, "hello");
    EXPECT_NE(out.str().find("kill feed: Den slew Player 2\nkill feed: First blood!\n"), std::string::npos);
    EXPECT_NE(out.str().find("chat: Den (team): hello\n"), std::string::npos);

    const auto& d = handler.Draw(*viewer);
    EXPECT_TRUE(HasText(d, "Gold 777"));
    EXPECT_TRUE(HasText(d, "Level 5  40 / 580"));
    EXPECT_FALSE(HasText(d, "Shop")); // watching: nothing to buy with
    viewer->OnKeyDown(80);               // P
    EXPECT_FALSE(viewer->Match().IsShopOpen());
    viewer->OnKeyDown(Key::Enter); // watching: nothing to say
    EXPECT_FALSE(viewer->Match().IsChatOpen());
    EXPECT_TRUE(HasText(d, "Den"));         // the plate
    EXPECT_TRUE(HasText(d, "First blood!")); // the feed
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace Dravo
