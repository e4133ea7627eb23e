// Names, scores, the kill feed, pings and chat in the scene: what each message changes, which
// ones it leaves out, the feed's and the pings' lives, and the lines written for the log.
#include "match/KillFeed.h"
#include "match/MatchScene.h"
#include "match/Scoreboard.h"
#include "support/MatchAssets.h"
#include "unit/match/SocialBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace Dravo {
namespace {

using namespace Networking;
using namespace Testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends encoded server messages through the packet reader into a MatchScene and checks the state
// and the two output streams afterwards. The fixture sets up an own champion in slot 0 and an
// archer in slot 1, and the tests build on those two. Accepted kill and chat messages are logged
// to `out`, refused ones leave one line in `err`, so a test can tell an ignored message from a
// reported one. Feed lines and pings age through Update, while names and scores stay for the
// scoreboard.
constexpr uint32_t kSlain = 0, kTower = 1, kBase = 2;
constexpr uint32_t kByChampion = 2, kByMinion = 4, kByTower = 1;

// Slot 0 belongs to "Den" of team 0, and slot 1 is left without a name so that its champion's name
// has to stand in. The score messages are what ties units 1 and 2 to their slots.
class SocialScene : public testing::Test {
protected:
    SocialScene()
    {
        scene.SetOwnUnit(1);
        Apply(SpawnBytes(1, 2, 0, 0, 0, 0), &MatchScene::ApplySpawn);   // own champion, slot 0
        Apply(SpawnBytes(2, 2, 1, 500, 0, 0), &MatchScene::ApplySpawn); // an archer in slot 1
        Apply(ChampionBytes(2, static_cast<int32_t>(ChampionId::Archer)), &MatchScene::ApplyChampion);
        Apply(ScoreBytes(0, 1, 0, 0, 0, 0), &MatchScene::ApplyPlayerScore);
        Apply(ScoreBytes(1, 2, 0, 0, 0, 0), &MatchScene::ApplyPlayerScore);
        Apply(NameBytes(0, "Den", 7), &MatchScene::ApplyPlayerName);
    }

    // Decodes the bytes before handing them over, so a message takes the way through the reader as
    // well. P follows from the handler passed in, which keeps the packet type and the handler from
    // disagreeing.
    template <class P> void Apply(const Bytes& bytes, void (MatchScene::*apply)(const P&, float))
    {
        (scene.*apply)(Read<P>(bytes), 1.0f);
    }
    // The lines as plain text in the scene's order, the newest first.
    std::vector<std::string> Feed() const
    {
        std::vector<std::string> lines;
        for (const FeedLine& line : scene.KillFeed())
            lines.push_back(JoinRuns(line.runs));
        return lines;
    }

    AssetManager assets;
    RecordingGraphics graphics;
    std::ostringstream out, err;
    // Declared last because it is given the assets, graphics and streams above: they have to exist
    // before it and be destroyed after it.
    MatchScene scene{assets, &graphics, nullptr, out, err};
};

TEST_F(SocialScene, NamesAndScoresFillTheSlotsAndNameTheirChampions)
{
    // Replaces the zero score sent by the fixture for the same slot.
    Apply(ScoreBytes(0, 1, 3, 1, 2, 41), &MatchScene::ApplyPlayerScore);
    Apply(TeamScoreBytes(1, 5, 2), &MatchScene::ApplyTeamScore);
    // Control, bidi and zero-width characters go; a name is cut to 16 characters.
    Apply(NameBytes(4, "B\x07o\xE2\x80\xAEt\xE2\x80\x8B \xC3\xA9\xFF"), &MatchScene::ApplyPlayerName);
    Apply(NameBytes(6, "abcdefghijklmnopqrstuvwxyz"), &MatchScene::ApplyPlayerName);
    EXPECT_EQ(err.str(), "");

    EXPECT_TRUE(scene.SocialSeen());
    EXPECT_EQ(scene.Slot(0).name, "Den");
    EXPECT_EQ(scene.Slot(0).playerId, 7u);
    EXPECT_EQ(scene.Slot(0).kills, 3u);
    EXPECT_EQ(scene.Slot(0).deaths, 1u);
    EXPECT_EQ(scene.Slot(0).assists, 2u);
    EXPECT_EQ(scene.Slot(0).minions, 41u);
    EXPECT_EQ(scene.Team(1).kills, 5u);
    EXPECT_EQ(scene.Team(1).towers, 2u);
    // A team without a score message stays unknown, which is not the same as a known score of
    // zero.
    EXPECT_FALSE(scene.Team(0).known);
    // The lone \xFF, which is not valid UTF-8, is gone as well, while the two-byte accented letter
    // is kept.
    EXPECT_EQ(scene.Slot(4).name, "Bot \xC3\xA9");
    EXPECT_EQ(scene.Slot(6).name, "abcdefghijklmnop");

    EXPECT_EQ(scene.SlotOfUnit(2), 1);
    EXPECT_EQ(scene.OwnSlot(), 0);
    // Unit 3 has no score message, so no slot is found for it.
    EXPECT_EQ(scene.SlotOfUnit(3), std::nullopt);
    EXPECT_EQ(scene.SlotName(0), "Den");
    EXPECT_EQ(scene.SlotName(1), "Archer"); // no name: its champion's
    // With neither a name nor a champion the slot's number is used, counted from 1: slot 3 is
    // "Player 4".
    EXPECT_EQ(scene.SlotName(3), "Player 4");
}

TEST_F(SocialScene, MessagesOutsideTheSlotsTeamsEventsAndScopesAreLeftOutWithOneLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // What counts as valid depends on the message. Slot -1 is refused for a score, yet the kill
    // feed takes it for a killer that is no player, and a tower's fall needs no victim slot while
    // a slain champion does.
    const struct {
        const char* what;
        // Held as a function so that the message is applied inside the loop, after `err` has been
        // emptied.
        std::function<void()> apply;
        std::string line;
    } cases[] = {
        {"name of slot 10", [&] { Apply(NameBytes(10, "X"), &MatchScene::ApplyPlayerName); },
         "Dropped name message for slot 10"},
        {"score of slot -1", [&] { Apply(ScoreBytes(-1, 1, 9, 9, 9, 9), &MatchScene::ApplyPlayerScore); },
         "Dropped score message for slot -1"},
        {"team 2", [&] { Apply(TeamScoreBytes(2, 9, 9), &MatchScene::ApplyTeamScore); },
         "Dropped team score message for team 2"},
        {"event 3", [&] { Apply(KillBytes(3, 0, kByChampion, 1, 1), &MatchScene::ApplyKillFeed); },
         "Dropped kill feed message: event 3, killer slot 0, victim slot 1, victim team 1"},
        {"killer slot 12", [&] { Apply(KillBytes(kSlain, 12, kByChampion, 1, 1), &MatchScene::ApplyKillFeed); },
         "Dropped kill feed message: event 0, killer slot 12, victim slot 1, victim team 1"},
        {"champion slain without a victim",
         [&] { Apply(KillBytes(kSlain, 0, kByChampion, -1, 1), &MatchScene::ApplyKillFeed); },
         "Dropped kill feed message: event 0, killer slot 0, victim slot -1, victim team 1"},
        {"tower of team 5", [&] { Apply(KillBytes(kTower, 0, kByChampion, -1, 5), &MatchScene::ApplyKillFeed); },
         "Dropped kill feed message: event 1, killer slot 0, victim slot -1, victim team 5"},
        {"ping of slot 10", [&] { Apply(PingBytes(10, 1, 1), &MatchScene::ApplyPing); },
         "Dropped ping message for slot 10"},
        {"ping at no point", [&] { Apply(PingBytes(0, nan, 1), &MatchScene::ApplyPing); },
         "Dropped ping message for slot 0"},
        {"chat of slot -2", [&] { Apply(ChatBytes(-2, 0, "hi"), &MatchScene::ApplyChat); },
         "Dropped chat message from slot -2 with scope 0"},
        {"chat scope 3", [&] { Apply(ChatBytes(0, 3, "hi"), &MatchScene::ApplyChat); },
         "Dropped chat message from slot 0 with scope 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        err.str("");
        c.apply();
        EXPECT_EQ(err.str(), c.line + "\n");
    }
    // None of the refused messages may leave a trace: the score still has the fixture's zeros, the
    // lists are empty and nothing was logged.
    EXPECT_EQ(scene.Slot(0).kills, 0u);
    EXPECT_FALSE(scene.Team(0).known);
    EXPECT_FALSE(scene.Team(1).known);
    EXPECT_THAT(scene.KillFeed(), IsEmpty());
    EXPECT_THAT(scene.Pings(), IsEmpty());
    EXPECT_EQ(scene.ChatCount(), 0u);
    EXPECT_EQ(out.str(), "");
}

TEST_F(SocialScene, TheKillFeedTellsWhoSlewWhomAnnouncesAndForgetsAfterItsTime)
{
    // A multi-kill of 2 or 3 has its own words, a higher one is written as a number. With killer
    // slot -1 the kind names the killer, and with kind 0 as well the line just says the victim
    // died.
    const struct {
        Bytes message;
        std::vector<std::string> added; // in the order they go on top
    } cases[] = {
        {KillBytes(kSlain, 0, kByChampion, 1, 1, 1, KillFeedPacket::kFirstBlood), {"Den slew Archer", "First blood!"}},
        {KillBytes(kSlain, 0, kByChampion, 1, 1, 2), {"Den slew Archer", "Double kill!"}},
        {KillBytes(kSlain, 0, kByChampion, 1, 1, 3), {"Den slew Archer", "Triple kill!"}},
        {KillBytes(kSlain, 0, kByChampion, 1, 1, 7), {"Den slew Archer", "7 kills in a row!"}},
        {KillBytes(kSlain, -1, kByMinion, 0, 0), {"A minion slew Den"}},
        {KillBytes(kSlain, -1, kByTower, 0, 0), {"A tower slew Den"}},
        {KillBytes(kSlain, -1, 0, 3, 1), {"Player 4 died"}},
        {KillBytes(kTower, 1, kByChampion, -1, 0), {"Archer destroyed a tower"}},
        {KillBytes(kTower, -1, kByMinion, -1, 1), {"A minion destroyed a tower"}},
        {KillBytes(kBase, 0, kByChampion, -1, 1), {"Den destroyed the base"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added.front());
        std::vector<std::string> lines;
        // Called directly with a name lookup, so these cases leave the scene's own feed empty for
        // the checks that follow.
        for (const FeedLine& line : KillFeedLines(Read<KillFeedPacket>(c.message), [&](int32_t slot) {
                 return scene.SlotName(slot);
             }))
            lines.push_back(JoinRuns(line.runs));
        EXPECT_EQ(lines, c.added);
    }

    // The killer's name in its team's colour; the announcement in the notices'.
    out.str("");
    Apply(KillBytes(kSlain, 0, kByChampion, 1, 1, 2, KillFeedPacket::kFirstBlood), &MatchScene::ApplyKillFeed);
    // One message can add three lines. The feed shows the newest on top, while the log has them in
    // the order they were added.
    EXPECT_THAT(Feed(), ElementsAre("Double kill!", "First blood!", "Den slew Archer"));
    const FeedLine& deed = scene.KillFeed()[2];
    // Run 0 is the killer and run 2 the victim; the words between them are run 1.
    EXPECT_EQ(deed.runs[0].color, TeamNameColor(0));
    EXPECT_EQ(deed.runs[2].color, TeamNameColor(1));
    EXPECT_EQ(out.str(), "kill feed: Den slew Archer\nkill feed: First blood!\nkill feed: Double kill!\n");

    // Each line for six seconds; at most six at once, the oldest leaving first.
    scene.Update(kFeedLineMs - 1);
    // Added one millisecond before the first three lines expire, so the next update of 1 ms must
    // remove those three and keep this one.
    Apply(KillBytes(kTower, 1, kByChampion, -1, 0), &MatchScene::ApplyKillFeed);
    EXPECT_EQ(scene.KillFeed().size(), 4u);
    scene.Update(1);
    EXPECT_THAT(Feed(), ElementsAre("Archer destroyed a tower"));
    // One line is left from before, so six more make seven; the tower's line is the oldest and
    // drops out.
    for (int k = 0; k < 6; ++k)
        Apply(KillBytes(kSlain, -1, kByMinion, 0, 0), &MatchScene::ApplyKillFeed);
    EXPECT_EQ(scene.KillFeed().size(), kMaxFeedLines);
    EXPECT_EQ(Feed().back(), "A minion slew Den");

    // The match's end closes the feed from the player's side.
    MatchEndPacket end;
    end.winningTeam = 1;
    scene.ApplyMatchEnd(end, 1.0f);
    // The own unit is on team 0, so a win for team 1 reads as a defeat. Without an own team, as in
    // the next check, the line names the winner instead.
    EXPECT_EQ(Feed().front(), "Defeat");
    EXPECT_EQ(JoinRuns(MatchEndLine(1, std::nullopt).runs), "Team 1 wins");
    EXPECT_EQ(err.str(), "");
}

TEST_F(SocialScene, ChatLinesAreCleanedKeptInOrderAndWrittenEscaped)
{
    Apply(ChatBytes(0, 0, "hello"), &MatchScene::ApplyChat);
    // Without its escape byte, the sequence that would clear a terminal is left as the harmless
    // text "[2J". The direction override before the exclamation mark goes too.
    Apply(ChatBytes(1, 1, "gg \xC3\xA9\x1B[2J\xE2\x80\xAE!"), &MatchScene::ApplyChat);
    Apply(ChatBytes(-1, 2, "The match begins"), &MatchScene::ApplyChat);
    // Cleaning leaves this text empty, so it is dropped without a line in `err`: five messages are
    // sent and four are kept.
    Apply(ChatBytes(0, 0, "\x01\x02"), &MatchScene::ApplyChat); // nothing left to show
    Apply(ChatBytes(1, 2, "Slot 1 left"), &MatchScene::ApplyChat); // a notice naming a slot
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(scene.ChatCount(), 4u);
    const auto& entries = scene.ChatEntries();
    ASSERT_EQ(entries.size(), 4u);
    // The server scope decides, not the slot: the notice names slot 1 but has no sender.
    EXPECT_EQ(entries[3].sender.text, "");
    EXPECT_EQ(entries[0].sender.text, "Den");
    EXPECT_EQ(entries[0].sender.color, TeamNameColor(0));
    // The entry keeps the accented letter for the screen; the log below writes the same two bytes
    // as \xc3\xa9, so it stays plain ASCII.
    EXPECT_EQ(entries[1].text, "gg \xC3\xA9[2J!");
    EXPECT_EQ(entries[1].scope, ChatScope::All);
    EXPECT_EQ(entries[2].scope, ChatScope::Server);
    EXPECT_EQ(entries[2].sender.text, "");
    EXPECT_EQ(out.str(), "chat: Den (team): hello\n"
                         "chat: Archer (all): gg \\xc3\\xa9[2J!\n"
                         "chat: server: The match begins\n"
                         "chat: server: Slot 1 left\n");
}

TEST_F(SocialScene, PingsStayThreeSecondsAndAFloodDropsTheOldest)
{
    Apply(PingBytes(1, 300, -400), &MatchScene::ApplyPing);
    ASSERT_EQ(scene.Pings().size(), 1u);
    EXPECT_EQ(scene.Pings()[0].slot, 1);
    EXPECT_EQ(scene.Pings()[0].x, 300.0f);
    // One millisecond short of its time the ping is still there; it goes once its age reaches
    // kPingMs.
    scene.Update(kPingMs - 1);
    EXPECT_EQ(scene.Pings().size(), 1u);
    scene.Update(1);
    EXPECT_THAT(scene.Pings(), IsEmpty());
    for (int k = 0; k < 40; ++k)
        Apply(PingBytes(0, static_cast<float>(k), 0), &MatchScene::ApplyPing);
    EXPECT_EQ(scene.Pings().size(), kMaxPings);
    // The x values number the pings, so 39 at the back shows that the newest one survived the
    // limit.
    EXPECT_EQ(scene.Pings().back().x, 39.0f);
}

TEST_F(SocialScene, ScoreboardRowsJoinScoresLevelsAndItemsAndFallBackToTheScene)
{
    Apply(ScoreBytes(0, 1, 3, 1, 2, 41), &MatchScene::ApplyPlayerScore);
    Apply(LevelBytes(1, 7, 0, 100), &MatchScene::ApplyLevel);
    // Entry 4 of the six holds item 8, which the row must show at the same place.
    Apply(InventoryBytes(1, {2, -1, -1, -1, 8, -1}), &MatchScene::ApplyInventory);
    Apply(TeamScoreBytes(0, 5, 1), &MatchScene::ApplyTeamScore);
    // The quotes would end the quoted name early in the log, so they are written as \x22 there;
    // the newline is removed from the name.
    Apply(NameBytes(1, "Bot \"Q\"\n"), &MatchScene::ApplyPlayerName);
    // A champion no score claims (a server without names and scores), and the own one dead.
    Apply(SpawnBytes(9, 2, 1, 0, 0, 0), &MatchScene::ApplySpawn);
    Apply(LevelBytes(9, 4, 0, 100), &MatchScene::ApplyLevel);
    Apply(IdBytes<DespawnPacket>(1), &MatchScene::ApplyDespawn);
    // Runs one update after the despawn without letting any time pass.
    scene.Update(0);

    const std::vector<ScoreRow> rows = ScoreboardRows(scene);
    // The despawned own champion keeps its row through its score, and the champion without a score
    // gets one from its unit, placed after the rows that have a slot.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].slot, 0);
    EXPECT_EQ(rows[0].level, 7); // kept while it waits to respawn
    EXPECT_EQ(rows[0].items[4], 8);
    EXPECT_EQ(rows[1].slot, 1);
    // No level message came for this champion, so the log shows level 1.
    EXPECT_EQ(rows[1].champion, ChampionId::Archer);
    EXPECT_EQ(rows[2].slot, std::nullopt);
    EXPECT_EQ(rows[2].level, 4);
    // Team 1 has no line because no team score came for it. The champion without a slot is listed
    // by kind, team and level, since it has neither a name nor a score.
    EXPECT_THAT(ScoreboardLogLines(scene),
                ElementsAre("scoreboard: slot 0 \"Den\" Knight level 7 3/1/2 cs 41",
                            "scoreboard: slot 1 \"Bot \\x22Q\\x22\" Archer level 1 0/0/0 cs 0",
                            "scoreboard: champion Knight team 1 level 4", "scoreboard: team 0 kills 5 towers 1"));
}

} // namespace
} // namespace Dravo
