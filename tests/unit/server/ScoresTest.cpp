// Names and scores in the simulation: names cleaned and made unique (bots' included), and the
// counting of kills, deaths, assists and minions with first blood, multi-kills, buildings and
// deaths no champion is credited with, as the kill feed and the score messages tell them.
#include "Simulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "Names.h"
#include "common/Text.h"
#include "support/PacketBytes.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::Read;
using Testing::TypeOf;
using ::testing::HasSubstr;

// ---- Names ----------------------------------------------------------------------------------

TEST(ServerNames, CleaningKeepsAShortSpacedLineOfPrintableText)
{
    struct Case {
        std::string bytes, clean;
    } cases[] = {
        {"  Den  ", "Den"},
        {"A    B", "A B"},
        {"A\xC2\xA0\xE3\x80\x80" "B", "A B"},                 // wide and no-break spaces are spaces
        {"\x01" "D\xE2\x80\xAE" "e\tn\x7F", "Den"},           // controls, a bidi override
        {"\xFF\xFE" "Ab\xC3", "Ab"},                          // malformed bytes
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP"},          // 16 characters
        {"Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC", "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC"},
        {"ABCDEFGHIJKLMNO  Z", "ABCDEFGHIJKLMNO"},            // cut after a space: no space left at the end
        {"   ", ""},
        {"\x01\x02", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanName(c.bytes), c.clean) << EscapeForLog(c.bytes);
}

TEST(ServerNames, ATakenNameGetsTheFirstFreeNumberWithinSixteenCharacters)
{
    std::vector<std::string> taken;
    const auto isTaken = [&](const std::string& name) { return std::count(taken.begin(), taken.end(), name) > 0; };
    struct Case {
        std::string wish, given;
    } cases[] = {
        {"Den", "Den"},
        {"Den", "Den 2"},
        {"Den", "Den 3"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMN 2"},
        {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMN 3"}, // the wish cut to 16 first, which is taken
        {"ABCDEFGHIJKLM X", "ABCDEFGHIJKLM X"},
        {"ABCDEFGHIJKLM X", "ABCDEFGHIJKLM 2"}, // cut at the space: no double space
        {"Player 2", "Player 2"},
        {"Player 2", "Player 2 2"},
    };
    for (const Case& c : cases) {
        const std::string name = UniqueName(c.wish, isTaken);
        EXPECT_EQ(name, c.given) << c.wish;
        taken.push_back(name);
    }
}

TEST(ServerNames, BotsAreNamedAfterTheirChampionUniqueAmongThePlayers)
{
    SimulationSetup setup;
    setup.towers = false;
    setup.minionWaves = false;
    setup.botCount = 3;
    setup.humanSlots[1] = setup.humanSlots[4] = true;
    setup.names[1] = "Bot Knight"; // a player's name stays; the bot gives way
    setup.champions[2] = ChampionId::Mage;
    std::ostringstream log;
    Simulation sim(setup, Testing::OpenMap(), log);
    EXPECT_EQ(sim.SlotName(0), "Bot Knight 2");
    EXPECT_EQ(sim.SlotName(1), "Bot Knight");
    EXPECT_EQ(sim.SlotName(2), "Bot Mage");
    EXPECT_EQ(sim.SlotName(3), "Bot Knight 3");
    EXPECT_EQ(sim.SlotName(4), "Player 5"); // a player without a name
}

// ---- Scores ---------------------------------------------------------------------------------

// Champions placed by the test far from both bases, nothing else unless added; every step's
// score messages are kept.
struct ScoreMatch {
    std::ostringstream log;
    Simulation sim;
    std::vector<Simulation::Message> social;

    ScoreMatch() : sim(Setup(), Testing::OpenMap(), log) {}
    static SimulationSetup Setup()
    {
        SimulationSetup setup;
        setup.botCount = 0;
        setup.towers = false;
        setup.minionWaves = false;
        for (int slot = 0; slot < kSlotCount; ++slot)
            setup.names[std::size_t(slot)] = std::string(1, char('A' + slot));
        return setup;
    }
    Unit& Add(int slot, Vec2 at) { return *sim.FindUnit(sim.AddChampion(slot, false, at)); }
    void Step(int steps = 1)
    {
        for (int k = 0; k < steps; ++k) {
            sim.Step();
            social.insert(social.end(), sim.SocialMessages().begin(), sim.SocialMessages().end());
        }
    }
    // The champion of `slot` strikes `victim` (beside it) until it took damage or fell, then stops.
    void Strike(int slot, Unit& victim)
    {
        const int before = victim.health;
        ASSERT_TRUE(sim.CommandAttack(slot, victim.id));
        for (int k = 0; k < 200 && victim.alive && victim.health == before; ++k)
            Step();
        ASSERT_NE(victim.health, before);
        sim.CommandStop(slot);
    }
    void Kill(int slot, Unit& victim)
    {
        victim.health = 1;
        Strike(slot, victim);
        Step(); // the death is counted at the end of the step the blow landed in
        ASSERT_FALSE(victim.alive);
    }
    template <class P> std::vector<P> Sent() const
    {
        std::vector<P> found;
        for (const auto& m : social)
            if (TypeOf(m) == P::kType)
                found.push_back(Read<P>(m));
        return found;
    }
    // The last PlayerScore of `slot`, as kills/deaths/assists/minions.
    std::string ScoreOf(int slot) const
    {
        std::string last = "none";
        for (const PlayerScorePacket& p : Sent<PlayerScorePacket>())
            if (p.slot == slot)
                last = std::to_string(p.kills) + "/" + std::to_string(p.deaths) + "/" + std::to_string(p.assists) +
                       "/" + std::to_string(p.minions);
        return last;
    }
};

// Team 0 (A in slot 0, C in slot 2) against team 1 (B, D, F in slots 1, 3, 5).
TEST(ServerScores, KillsAssistsFirstBloodAndADoubleKill)
{
    ScoreMatch m;
    Unit& a = m.Add(0, {3000, -3000});
    Unit& c = m.Add(2, {3000, -3100});
    Unit& b = m.Add(1, {3100, -3000});
    Unit& d = m.Add(3, {3100, -3100});
    m.Step();
    // Every champion's score with its unit and both teams' at the first step.
    for (int slot : {0, 1, 2, 3})
        EXPECT_EQ(m.ScoreOf(slot), "0/0/0/0") << slot;
    EXPECT_EQ(m.Sent<PlayerScorePacket>()[0].unitId, std::uint32_t(a.id));
    ASSERT_EQ(m.Sent<TeamScorePacket>().size(), 2u);

    m.Strike(2, b);   // C helps ...
    m.Kill(0, b);     // ... and A lands the blow: first blood
    m.Kill(0, d);     // a second kill within 10 s: a double
    EXPECT_EQ(m.ScoreOf(0), "2/0/0/0");
    EXPECT_EQ(m.ScoreOf(2), "0/0/1/0"); // C damaged B only
    EXPECT_EQ(m.ScoreOf(1), "0/1/0/0");
    EXPECT_EQ(m.ScoreOf(3), "0/1/0/0");
    const std::vector<KillFeedPacket> feed = m.Sent<KillFeedPacket>();
    ASSERT_EQ(feed.size(), 2u);
    EXPECT_EQ(feed[0].event, std::uint32_t(KillEvent::ChampionSlain));
    EXPECT_EQ(feed[0].killerSlot, 0);
    EXPECT_EQ(feed[0].killerKind, std::uint32_t(UnitKind::Champion));
    EXPECT_EQ(feed[0].victimSlot, 1);
    EXPECT_EQ(feed[0].victimTeam, 1);
    EXPECT_EQ(feed[0].flags, KillFeedPacket::kFirstBlood);
    EXPECT_EQ(feed[0].multiKill, 1u);
    EXPECT_EQ(feed[1].flags, 0u);
    EXPECT_EQ(feed[1].multiKill, 2u);
    const std::vector<TeamScorePacket> teams = m.Sent<TeamScorePacket>();
    ASSERT_EQ(teams.size(), 6u); // both teams at the start and after each kill, team 1 second
    EXPECT_EQ(teams[4].team, 0);
    EXPECT_EQ(teams[4].kills, 2u);
    EXPECT_EQ(teams[5].kills, 0u);
    EXPECT_THAT(m.log.str(), HasSubstr("kill: A slew B, assisted by C (first blood)\n"));
    EXPECT_THAT(m.log.str(), HasSubstr("kill: A slew D (double kill)\n"));

    // More than 10 s later the row starts again; the victim's own row ended with its death.
    m.Step(10 * kStepsPerSecond + 1);
    b.position = {3100, -3000}; // back beside A after its respawn
    m.Kill(0, b);
    EXPECT_EQ(m.Sent<KillFeedPacket>().back().multiKill, 1u);
    EXPECT_EQ(m.ScoreOf(2), "0/0/1/0"); // C's hit on B long ago is no assist
    // A respawned champion's score comes again with its unit.
    EXPECT_GE(std::count_if(m.social.begin(), m.social.end(),
                            [&](const auto& msg) { return TypeOf(msg) == PacketType::PlayerScore &&
                                                          Read<PlayerScorePacket>(msg).slot == 1; }),
              4);
}

// A tower's or a minion's kill is a death nobody is credited with; the enemy champions who
// damaged the victim get their assists and, when there is one, their team the kill. Minions
// killed count a champion's last hits; a building's fall is a feed line for its last hit.
TEST(ServerScores, DeathsWithoutAChampionsBlowMinionsAndBuildings)
{
    ScoreMatch m;
    Unit& a = m.Add(0, {5000, -5000});
    Unit& b = m.Add(1, {5100, -5000});
    Unit& d = m.Add(3, {1000, -1000});
    m.Step();
    m.Strike(0, b);
    b.health = 1;
    m.sim.AddTower(0, {5100, -4800});
    const auto stepUntil = [&](const std::function<bool()>& done) {
        for (int k = 0; k < 600 && !done(); ++k)
            m.Step();
        ASSERT_TRUE(done());
    };
    stepUntil([&] { return !b.alive; });
    Unit& minion0 = *m.sim.FindUnit(m.sim.AddMinion(0, 1, {1080, -1000}));
    minion0.speed = 0;
    d.health = 1;
    stepUntil([&] { return !d.alive; });
    EXPECT_EQ(m.ScoreOf(0), "0/0/1/0");
    EXPECT_EQ(m.ScoreOf(1), "0/1/0/0");
    EXPECT_EQ(m.ScoreOf(3), "0/1/0/0");
    EXPECT_EQ(m.sim.Scores().OfTeam(0).kills, 1); // B's death, with A's assist; D's with none
    std::vector<KillFeedPacket> feed = m.Sent<KillFeedPacket>();
    ASSERT_EQ(feed.size(), 2u);
    EXPECT_EQ(feed[0].killerSlot, -1);
    EXPECT_EQ(feed[0].killerKind, std::uint32_t(UnitKind::Tower));
    EXPECT_EQ(feed[0].flags, 0u); // no first blood without a champion's blow
    EXPECT_EQ(feed[1].killerKind, std::uint32_t(UnitKind::Minion));
    EXPECT_THAT(m.log.str(), HasSubstr("kill: A tower slew B, assisted by A\n"));
    EXPECT_THAT(m.log.str(), HasSubstr("kill: A minion slew D\n"));

    // A last-hits a minion, then destroys a tower; a minion brings the base building down.
    a.position = {3000, -3000};
    Unit& minion1 = *m.sim.FindUnit(m.sim.AddMinion(1, 1, {3080, -3000}));
    minion1.speed = 0;
    minion1.health = 1;
    const std::uint64_t minionId = minion1.id;
    ASSERT_TRUE(m.sim.CommandAttack(0, minionId));
    stepUntil([&] { return m.sim.FindUnit(minionId) == nullptr; });
    Unit& tower = *m.sim.FindUnit(m.sim.AddTower(1, {3100, -3000}));
    tower.health = 1;
    const std::uint64_t towerId = tower.id;
    ASSERT_TRUE(m.sim.CommandAttack(0, towerId));
    stepUntil([&] { return m.sim.FindUnit(towerId) == nullptr; });
    Unit& base = *m.sim.FindUnit(m.sim.AddBaseBuilding(1, {1000, -5000}));
    base.health = 1;
    m.sim.FindUnit(m.sim.AddMinion(0, 1, {1100, -5000}))->speed = 0;
    stepUntil([&] { return m.sim.Winner().has_value(); });

    EXPECT_EQ(m.ScoreOf(0), "0/0/1/1");
    EXPECT_EQ(m.sim.Scores().OfTeam(0).towers, 2);
    feed = m.Sent<KillFeedPacket>();
    ASSERT_EQ(feed.size(), 4u);
    EXPECT_EQ(feed[2].event, std::uint32_t(KillEvent::TowerDestroyed));
    EXPECT_EQ(feed[2].killerSlot, 0);
    EXPECT_EQ(feed[2].victimSlot, -1);
    EXPECT_EQ(feed[2].victimTeam, 1);
    EXPECT_EQ(feed[3].event, std::uint32_t(KillEvent::BaseDestroyed));
    EXPECT_EQ(feed[3].killerSlot, -1);
    EXPECT_EQ(feed[3].killerKind, std::uint32_t(UnitKind::Minion));
    const TeamScorePacket last = m.Sent<TeamScorePacket>()[m.Sent<TeamScorePacket>().size() - 2];
    EXPECT_EQ(last.team, 0);
    EXPECT_EQ(last.towers, 2u);
    EXPECT_THAT(m.log.str(), HasSubstr("kill: A destroyed a tower (team 1)\n"));
    EXPECT_THAT(m.log.str(), HasSubstr("kill: A minion destroyed the base (team 1)\n"));
    EXPECT_THAT(m.log.str(), HasSubstr("score: slot 0 \"A\" 0/0/1 cs 1\nscore: slot 1 \"B\" 0/1/0 cs 0\n"));
}

} // namespace
} // namespace Dravo::Server
