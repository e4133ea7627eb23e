// Names, the scoreboard, the kill feed, pings and chat in the running match: what is drawn from
// the server's messages, what Tab writes, and what Alt+click and the chat line send.
#include "game/ClientContent.h"
#include "match/Game.h"
#include "match/Hud.h"
#include "match/KillFeed.h"
#include "match/Minimap.h"
#include "match/Picking.h"
#include "support/MatchFixture.h"
#include "unit/match/SocialBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using ::testing::ElementsAre;

// Feeds hand-built server messages into a running match, then checks the texts, shapes and log
// lines that come out, or the commands that go back. Tests of what is shown use SocialView; tests
// of what is sent use SocialCommands, whose base has a connection to read commands from. A message
// put in a frame shows once Play() has queued later frames and updated the match, so the usual
// order is Frame, Play, then a fresh draw. Time moves in two ways: `now` dates the frames and the
// ping limit, while the milliseconds given to Update age feed lines, pings and chat.
constexpr int32_t kArcher = static_cast<int32_t>(ChampionId::Archer);
constexpr uint8_t kP = 80, kEnter = Key::Enter, kTab = Key::Tab;

// What both fixtures share: the own champion (unit 1, slot 0) at (3000, 0, -3000), where the
// camera centres; the player calls itself "Me".
template <class Base> class SocialFixture : public Base {
protected:
    // Set in the constructor because gtest calls SetUp later, and the match exists once
    // Base::SetUp returns. Base is a template parameter, so inherited members need `this->` to be
    // found.
    SocialFixture() { this->serverFeatures = Features::Roster | Features::Social; }

    // Names the player before the manager is handed on. "Me" is what the own plate falls back to
    // until the server names slot 0.
    std::unique_ptr<ClientNetworkManager> Network() override
    {
        auto network = Base::Network();
        network->SetPlayerName("Me");
        return network;
    }

    void SetUp() override
    {
        Base::SetUp();
        // Icons and portraits are registered before the first draw, as tests look drawn bitmaps up
        // by these names.
        for (const ItemRow& item : kItems)
            AddBitmaps(this->handler.renderer, {item.icon});
        for (const ChampionLook& look : kChampionLooks)
            AddBitmaps(this->handler.renderer, {look.portrait});
        // The own unit's id comes ahead of the frame that spawns it, so unit 1 is the player's
        // from its first appearance.
        this->Receive(IdBytes<UnitIdPacket>(1));
        this->Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000)});
        Play();
        // Parks the cursor inside the window; at a screen edge it would pan the camera away from
        // the champion.
        this->game->OnMouseMove(100, 100);
    }

    // Plays every queued frame (playback runs a frame behind), then draws once.
    void Play()
    {
        // Eight empty frames 17 ms apart push the messages queued before them through playback.
        // Each call therefore also ages the match by 136 ms, which tests of timed displays must
        // allow for.
        for (int k = 0; k < 8; ++k) {
            this->Frame(this->now + 17);
            this->game->Update(17);
        }
        // Drawing also gives the renderer's camera the match's current eye, and later clicks on
        // the ground are picked through that camera.
        this->handler.Draw(*this->game);
    }
    void Press(uint8_t code)
    {
        // The update between down and up lets the match see the key held, and its 0 ms ages
        // nothing. No text event is sent, so a pressed Q leaves no letter in the chat line.
        this->game->OnKeyDown(code);
        this->game->Update(0);
        this->game->OnKeyUp(code);
    }
    void Type(const std::string& text)
    {
        // Sends one text event per byte, so the text must be plain ASCII: a longer UTF-8 character
        // would arrive in pieces.
        for (char ch : text)
            this->game->OnText(std::string(1, ch));
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const Draw2D& d : this->handler.Draw(*this->game))
            if (d.kind == K::Text)
                texts.push_back(d.text);
        return texts;
    }
};

using SocialView = SocialFixture<MatchTest>;
using SocialCommands = SocialFixture<ConnectedMatchTest>;

// The server names every slot and states the scores as the match starts, before its first frame.
TEST_F(MatchTest, NamesAndScoresBeforeTheFirstFrameApplyAtOnce)
{
    Receive(IdBytes<UnitIdPacket>(1));
    Receive(NameBytes(0, "Den"));
    Receive(ScoreBytes(0, 1, 0, 0, 0, 0));
    Receive(TeamScoreBytes(1, 0, 0));
    Receive(ChatBytes(-1, 2, "The match begins"));
    // Checked before any frame or update, which is what shows that the name did not wait for
    // playback.
    EXPECT_EQ(game->Scene().SlotName(0), "Den");
    EXPECT_TRUE(game->Scene().Team(1).known);
    Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000)});
    Frame(1017);
    game->Update(17);
    game->Update(17);
    // The score message tied slot 0 to unit 1, and unit 1 is the player's, so the own slot is 0.
    EXPECT_EQ(game->Scene().OwnSlot(), 0);
    // Exactly one line: playing the first frames must not add the early message a second time.
    ASSERT_EQ(game->Chat().Lines().size(), 1u);
    EXPECT_EQ(game->Chat().Lines()[0].text, "The match begins");
    EXPECT_EQ(err.str(), "");
}

TEST_F(SocialView, NamePlatesShowSlotNamesElseTheOwnNameOrTheChampion)
{
    Frame(now, {SpawnBytes(2, 2, 1, 3300, 0, -3000), ChampionBytes(2, kArcher), SpawnBytes(3, 2, 0, 2700, 0, -3000)});
    Play();
    const auto plates = [&] {
        std::vector<std::string> names;
        // A plate's text is recognised by its 160-pixel box; stopping at the minimap leaves out
        // whatever is drawn from there on.
        for (const Draw2D& d : BeforeMinimap(handler.Draw(*game)))
            if (d.kind == K::Text && d.rect.right - d.rect.left == 160)
                names.push_back(d.text);
        return names;
    };
    // One unit for each fallback: unit 1 is the player's own, unit 2 was given a champion, and
    // unit 3 has neither a name nor a champion message. The order checked is the draw order.
    EXPECT_THAT(plates(), ElementsAre("Me", "Archer", kDefaultPlateName));

    // A name longer than the plate is cut to it; a slot without a name keeps its champion's.
    Frame(now, {ScoreBytes(0, 1, 0, 0, 0, 0), NameBytes(0, "Den"), ScoreBytes(1, 2, 0, 0, 0, 0),
                ScoreBytes(2, 3, 0, 0, 0, 0), NameBytes(2, "WWWWWWWWWWWWWWWWWW")});
    Play();
    // The server's "Den" now wins over the player's own "Me".
    EXPECT_THAT(plates(), ElementsAre("Den", "Archer", "WWWWWWWWWWWWWWWW"));
    EXPECT_EQ(err.str(), "");
}

TEST_F(SocialView, TabShowsTheScoreboardWhileHeldAndWritesItsRowsOnce)
{
    // Score values are slot, unit, kills, deaths, assists and cs: (0, 1, 3, 1, 2, 41) becomes slot
    // 0's "3/1/2 cs 41". Unit 2 gets no level message and so shows level 1; -1 marks an empty
    // inventory place.
    Frame(now, {SpawnBytes(2, 2, 1, 3300, 0, -3000), ChampionBytes(2, kArcher), ScoreBytes(0, 1, 3, 1, 2, 41),
                NameBytes(0, "Den"), ScoreBytes(1, 2, 0, 3, 0, 12), NameBytes(1, "Bot Archer"),
                LevelBytes(1, 7, 0, 100), InventoryBytes(1, {2, -1, -1, -1, 8, -1}), TeamScoreBytes(0, 5, 1)});
    Play();
    // The whole stream is compared below, so anything logged earlier has to go first.
    out.str("");
    EXPECT_FALSE(game->IsScoreboardOpen());
    game->OnKeyDown(kTab);
    game->OnKeyDown(kTab); // held: the key repeats
    ASSERT_TRUE(game->IsScoreboardOpen());
    // Each row appears once although the key came down twice. Team 1 has no line because no score
    // came for it.
    EXPECT_EQ(out.str(), "scoreboard: slot 0 \"Den\" Knight level 7 3/1/2 cs 41\n"
                         "scoreboard: slot 1 \"Bot Archer\" Archer level 1 0/3/0 cs 12\n"
                         "scoreboard: team 0 kills 5 towers 1\n");
    const auto d = handler.Draw(*game);
    // The clock still reads 00:00: about 18 frames have been queued, and at 60 a second that is
    // under one second.
    for (const char* text : {"Den", "Bot Archer", "3/1/2", "0/3/0", "41", "Lv 7", "Archer", "Team 0 (yours)",
                             "kills 5  towers 1", "Scoreboard  00:00"})
        EXPECT_TRUE(HasText(d, text)) << text;
    const auto drawn = [&](const std::string& bitmap) {
        return std::count_if(d.begin(), d.end(),
                             [&](const Draw2D& x) { return x.kind == K::Bitmap && x.text == bitmap; });
    };
    EXPECT_EQ(drawn("ItemRunicStaff"), 2); // the HUD's slot and the scoreboard's
    EXPECT_EQ(drawn("PortraitArcher"), 1);
    // The panel is drawn after the minimap.
    const auto picture =
        std::find_if(d.begin(), d.end(), [](const Draw2D& x) { return x.text == kMinimapPicturePath; });
    const auto panel = std::find_if(d.begin(), d.end(), [](const Draw2D& x) { return x.text == "Scoreboard  00:00"; });
    // Both iterators point into the same list of draws, so the greater one was painted later and
    // lies on top.
    EXPECT_GT(panel, picture);

    game->OnKeyUp(kTab);
    EXPECT_FALSE(game->IsScoreboardOpen());
    EXPECT_FALSE(HasText(handler.Draw(*game), "3/1/2"));
}

TEST_F(MatchTest, WithoutNamesTheScoreboardShowsTheChampionsItSees)
{
    Receive(IdBytes<UnitIdPacket>(1));
    Frame(1000, {SpawnBytes(1, 2, 0, 3000, 0, -3000), SpawnBytes(2, 2, 1, 3300, 0, -3000)});
    Frame(1017);
    game->Update(17);
    game->Update(17);
    out.str("");
    game->OnKeyDown(Key::Tab);
    // No score or name message came, so the rows are built from the units in the scene and carry
    // no slot number or K/D/A.
    EXPECT_EQ(out.str(), "scoreboard: champion Knight team 0 level 1\nscoreboard: champion Knight team 1 level 1\n");
    const auto d = handler.Draw(*game);
    EXPECT_TRUE(HasText(d, "Knight"));
    EXPECT_TRUE(HasText(d, "-")); // no K / D / A known
}

TEST_F(SocialView, TheKillFeedStaysInTheTopRightCornerForSixSeconds)
{
    const std::string longName = "\xE2\x82\xAC" + std::string(15, 'W'); // 16 characters, 18 bytes
    Frame(now, {ScoreBytes(0, 1, 0, 0, 0, 0), NameBytes(0, longName), NameBytes(1, "WWWWWWWWWWWWWWWW"),
                KillBytes(0, 0, 2, 1, 1, 2, KillFeedPacket::kFirstBlood)});
    Play();
    const auto feed = [&] {
        std::vector<Draw2D> lines;
        // Keeps texts starting in the three 22-pixel rows below y = 10, right of the middle. The
        // match clock is in the same rows, but its box starts at x = 590 and is left out.
        for (const Draw2D& d : handler.Draw(*game))
            if (d.kind == K::Text && d.rect.top >= 10 && d.rect.top < 10 + 3 * 22 && d.rect.left > 640)
                lines.push_back(d);
        return lines;
    };
    const std::vector<Draw2D> lines = feed();
    ASSERT_FALSE(lines.empty());
    // The feed ends 8 pixels short of the right edge, and its lines must stay within KillFeedWidth
    // of there.
    const float left = 1280 - 8 - KillFeedWidth(1280);
    for (const Draw2D& line : lines) {
        EXPECT_GE(line.rect.left, left) << line.text;
        EXPECT_LE(line.rect.right, 1280 - 8) << line.text;
        // Compares the measured text with its box, as a box in the right place could still hold a
        // name that runs out of it.
        EXPECT_LE(line.rect.left + Renderer::TextWidth(line.text), line.rect.right) << line.text;
    }
    EXPECT_EQ(lines.front().text, "Double kill!"); // newest on top
    const auto killer = std::find_if(lines.begin(), lines.end(), [&](const Draw2D& d) { return d.text == longName; });
    ASSERT_NE(killer, lines.end());
    EXPECT_EQ(killer->color, TeamNameColor(0));
    // The log writes the euro sign as its three escaped bytes, while the drawn text above keeps
    // the character itself.
    EXPECT_NE(out.str().find("kill feed: \\xe2\\x82\\xacWWWWWWWWWWWWWWW slew WWWWWWWWWWWWWWWW\n"), std::string::npos);

    // Play() has already aged the line by up to 136 ms. That is less than the 200 held back, so
    // the line is still there now, and the next 200 ms take it past its full time.
    game->Update(kFeedLineMs - 200);
    EXPECT_FALSE(feed().empty());
    game->Update(200);
    EXPECT_TRUE(feed().empty());
}

TEST_F(SocialView, ReceivedPingsShowOnTheGroundAndTheMinimapForThreeSeconds)
{
    Frame(now, {PingBytes(1, 3000, -3000)});
    Play();
    const Color3 color = TeamNameColor(1);
    const auto marks = [&] {
        const auto d = handler.Draw(*game);
        const auto picture =
            std::find_if(d.begin(), d.end(), [](const Draw2D& x) { return x.text == kMinimapPicturePath; });
        std::pair<int, int> count{0, 0}; // on the ground, on the minimap
        const MinimapRect rect = MinimapPlacement(1280, 720);
        for (auto x = d.begin(); x != d.end(); ++x)
            if (x->kind == K::FillShape && x->color == color) {
                // A shape belongs to the minimap if it was drawn after the minimap's picture and
                // its first point is not left of the minimap; the rest count as ground marks.
                const bool onMinimap = x > picture && x->points[0].x >= static_cast<float>(rect.left);
                (onMinimap ? count.second : count.first)++;
            }
        return count;
    };
    const auto [ground, onMinimap] = marks();
    EXPECT_EQ(ground, 2);    // the ring and its centre
    EXPECT_EQ(onMinimap, 2);
    game->Update(kPingMs);
    EXPECT_EQ(marks(), (std::pair{0, 0}));
}

TEST_F(SocialCommands, AltClickPingsTheGroundOrTheMinimapAndHoldsBackAfterThreeInFiveSeconds)
{
    game->modifiers = Modifier::Alt;
    const auto click = [&](int32_t x, int32_t y) {
        game->OnMouseMove(x, y);
        game->OnMouseDown(MouseButton::Left);
        game->Update(0);
        game->OnMouseUp(MouseButton::Left);
    };
    // `now` stands still during these clicks, so all four fall within one limit window.
    for (int k = 0; k < 4; ++k)
        click(640, 400);
    std::vector<Bytes> sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(38u, 38u, 38u)); // no move, no fourth
    const PingCmd ping = Read<PingCmd>(sent[0]);
    // The view's centre lies near z = -3066. Pixel y = 400 is 40 below the centre row, so its
    // ground is a little nearer the eye, yet still short of -2900.
    EXPECT_NEAR(ping.x, 3000.0f, 50.0f); // under the cursor, a little below the centre
    EXPECT_LT(ping.z, -2900.0f);

    // A whole window later the limit is free again. The single ping expected below also shows that
    // the refused fourth one was dropped, not kept for later.
    now += PingLimiter::kPingWindowMs;
    const MinimapRect rect = MinimapPlacement(1280, 720);
    click(rect.left + rect.size / 2, rect.top + rect.size / 2);
    sent = Commands();
    ASSERT_THAT(Types(sent), ElementsAre(38u));
    // The expected point comes from the same pixel-to-ground conversion over the navigation mesh's
    // extent, so it can be compared exactly.
    const Float3 centre = Minimap(MapExtentOf(game->Navigation())).ToGround(rect.left + rect.size / 2,
                                                                              rect.top + rect.size / 2, 1280, 720);
    EXPECT_EQ(Read<PingCmd>(sent[0]).x, centre.x);
    EXPECT_EQ(Read<PingCmd>(sent[0]).z, centre.z);
    EXPECT_EQ(game->CameraPosition()[0], 3000.0f); // the minimap did not move the camera

    // Without Alt a left click on the ground sends nothing.
    game->modifiers = 0;
    click(640, 400);
    EXPECT_THAT(Commands(), ::testing::IsEmpty());
}

TEST_F(SocialCommands, EnterOpensTheChatLineWhichTakesTheKeysUntilItSendsOrCancels)
{
    Press(kEnter);
    ASSERT_TRUE(game->IsChatOpen());
    Press(kQ); // not a cast
    Press(kP); // not the shop
    EXPECT_FALSE(game->IsShopOpen());
    // Two backspaces take off the "q" and then the space, leaving "hi".
    Type("hi q");
    Press(Key::Backspace);
    Press(Key::Backspace);
    Press(kEnter);
    EXPECT_FALSE(game->IsChatOpen());
    Press(kEnter);
    // The "/all " prefix picks the scope and is not part of the text sent.
    Type("/all gg wp");
    Press(kEnter);
    Press(kEnter);
    Type("never sent");
    Press(kEscape); // cancels the line, stays in the match
    EXPECT_FALSE(game->IsChatOpen());
    EXPECT_THAT(handler.requests, ::testing::Not(::testing::Contains(std::string("GoToMainMenu"))));
    Press(kQ); // the line closed: Q casts again

    const std::vector<Bytes> sent = Commands();
    // Two chat lines and one cast: the Q pressed while the line was open and the cancelled text
    // sent nothing.
    ASSERT_THAT(Types(sent), ElementsAre(34u, 34u, 17u));
    EXPECT_EQ(Read<ChatCmd>(sent[0]).scope, ChatScope::Team);
    EXPECT_EQ(Read<ChatCmd>(sent[0]).text, "hi");
    EXPECT_EQ(Read<ChatCmd>(sent[1]).scope, ChatScope::All);
    EXPECT_EQ(Read<ChatCmd>(sent[1]).text, "gg wp");
}

TEST_F(SocialView, ChatLinesShowBottomLeftWithTheSendersNameInItsColourAndFade)
{
    Frame(now, {NameBytes(1, "Bot"), ChatBytes(1, 1, "gg"), ChatBytes(-1, 2, "Tower down")});
    Play();
    const auto d = handler.Draw(*game);
    const auto find = [&](const std::string& text) {
        return std::find_if(d.begin(), d.end(), [&](const Draw2D& x) { return x.kind == K::Text && x.text == text; });
    };
    // The name is drawn as a text of its own, apart from the message, so that it can have its own
    // colour.
    const auto name = find("Bot:");
    ASSERT_NE(name, d.end());
    EXPECT_EQ(name->color, TeamNameColor(1));
    EXPECT_LT(name->rect.left, 20.0f);
    // The limit is y = 600, just above the ability boxes, which start at 610.
    EXPECT_LT(name->rect.bottom, 720.0f - 120.0f); // above the HUD
    EXPECT_NE(find("[all] gg"), d.end());
    EXPECT_NE(find("Tower down"), d.end());
    game->Update(ChatBox::kShowMs);
    EXPECT_FALSE(HasText(handler.Draw(*game), "[all] gg"));
}

} // namespace
} // namespace Dravo
