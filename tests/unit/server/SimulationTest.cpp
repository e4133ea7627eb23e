// The match rules without a network: pathing, combat, deaths, cooldowns, waves, towers,
// base buildings and the end of the match, determinism, and the messages of each step.
#include "Simulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "support/PacketBytes.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::Read;
using Testing::TypeOf;
using ::testing::HasSubstr;

float Distance(Vec2 a, Vec2 b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Nothing but what the test adds (one human champion in slot 0 when asked).
SimulationSetup EmptySetup(bool champion = false)
{
    SimulationSetup setup;
    setup.botCount = 0;
    setup.towers = false;
    setup.minionWaves = false;
    setup.humanSlots[0] = champion;
    return setup;
}

template <class P> std::vector<P> Collect(const std::vector<Simulation::Message>& messages)
{
    std::vector<P> found;
    for (const auto& m : messages)
        if (TypeOf(m) == P::kType)
            found.push_back(Read<P>(m));
    return found;
}

// ---- Pathing --------------------------------------------------------------------------------

TEST(ServerPathing, GoesAroundUnwalkableCells)
{
    // A U: two columns joined at the bottom; the gap between them (x 400-600) is not ground.
    Pathfinder paths = Testing::MakePathfinder({{0, -1000, 400, 0}, {0, -1000, 1000, -800}, {600, -1000, 1000, 0}});
    const Vec2 from{200, -100}, to{800, -100};
    ASSERT_FALSE(paths.IsLineClear(from, to));
    std::vector<Vec2> path = paths.FindPath(from, to);
    ASSERT_FALSE(path.empty());
    EXPECT_NEAR(path.back().x, 800, 0.01);
    EXPECT_NEAR(path.back().z, -100, 0.01);
    Vec2 at = from;
    float lowest = 0;
    for (Vec2 p : path) {
        EXPECT_TRUE(paths.IsLineClear(at, p)) << p.x << " " << p.z;
        lowest = std::min(lowest, p.z);
        at = p;
    }
    EXPECT_LT(lowest, -800); // it went through the bottom
    EXPECT_LT(path.size(), 6u); // corners pulled tight, not one point per cell

    // A goal in the gap ends at the nearest reachable cell; a straight way is one point.
    std::vector<Vec2> blocked = paths.FindPath(from, {500, -100});
    ASSERT_FALSE(blocked.empty());
    EXPECT_TRUE(paths.IsWalkable(blocked.back()));
    EXPECT_LT(Distance(blocked.back(), {500, -100}), 150);
    EXPECT_EQ(paths.FindPath(from, {300, -900}).size(), 1u);
}

// Ground cut off from the start: the way ends at the reachable cell nearest to the goal.
TEST(ServerPathing, GoalOnGroundCutOffEndsAtTheNearestReachableCell)
{
    const Pathfinder paths = Testing::MakePathfinder({{0, -1000, 400, 0}, {600, -1000, 1000, 0}});
    const std::vector<Vec2> way = paths.FindPath({200, -500}, {800, -500});
    ASSERT_FALSE(way.empty());
    EXPECT_EQ(way.back().x, 375); // the centre of the last cell before the gap, on the goal's row
    EXPECT_EQ(way.back().z, -525);
    EXPECT_EQ(paths.SearchCount(), 1u);
}

TEST(ServerPathing, ChampionWalksToTheOrderedPointThenIdles)
{
    std::ostringstream log;
    Simulation sim(EmptySetup(true), Testing::MakePathfinder({{0, -6000, 2000, 0}, {0, -6000, 6000, -5000}}), log);
    const std::uint64_t id = sim.ChampionOfSlot(0);
    ASSERT_NE(id, 0u);
    sim.Step();
    ASSERT_TRUE(sim.CommandMove(0, 1500, -5500));
    bool sawMove = false, sawIdle = false;
    for (int k = 0; k < 10 * kStepsPerSecond && !sawIdle; ++k) {
        const auto& out = sim.Step();
        for (const auto& move : Collect<UnitMovePacket>(out))
            sawMove |= move.unitId == std::uint32_t(id);
        for (const auto& idle : Collect<UnitIdlePacket>(out))
            sawIdle |= sawMove && idle.unitId == std::uint32_t(id);
        EXPECT_TRUE(sim.Paths().IsWalkable(sim.FindUnit(id)->position));
    }
    EXPECT_TRUE(sawIdle);
    EXPECT_LT(Distance(sim.FindUnit(id)->position, {1500, -5500}), 1);
}

// Found by fuzzing: a way that ends away from its goal (the goal is not ground) was planned
// again every step, and a chase every step even after a victim that stands still: an A* search
// of the grid 60 times a second for each such unit. A goal or a victim that stays put is
// planned for once.
TEST(ServerPathing, GoalOrVictimThatStaysPutIsPlannedForOnce)
{
    // A U: the left column holds the champion's spawn, the right one the tower; the gap between
    // them (x 2000-4000 above z -5000) is not ground.
    const Pathfinder paths = Testing::MakePathfinder({{0, -6000, 2000, 0}, {4000, -6000, 6000, 0}, {0, -6000, 6000, -5000}});
    struct Case {
        const char* name;
        bool attack; // attack the tower, else walk to a point in the gap
    } cases[] = {{"goal off the ground", false}, {"victim out of sight", true}};
    for (const Case& c : cases) {
        std::ostringstream log;
        Simulation sim(EmptySetup(true), paths, log);
        const std::uint64_t tower = sim.AddTower(1, {5000, -1000});
        sim.Step();
        ASSERT_TRUE(c.attack ? sim.CommandAttack(0, tower) : sim.CommandMove(0, 3000, -3000)) << c.name;
        for (int k = 0; k < 3 * kStepsPerSecond; ++k)
            sim.Step();
        EXPECT_EQ(sim.Paths().SearchCount(), 1u) << c.name;
        EXPECT_GT(Distance(sim.FindUnit(sim.ChampionOfSlot(0))->position, {950, -5300}), 500) << c.name << ": it walked";
    }
}

// A player may send sixteen orders a step: only the last one's way is searched for.
TEST(ServerPathing, OnlyTheLastOfAStepsMoveOrdersIsPlanned)
{
    const Pathfinder paths = Testing::MakePathfinder({{0, -6000, 2000, 0}, {4000, -6000, 6000, 0}, {0, -6000, 6000, -5000}});
    std::ostringstream log;
    Simulation sim(EmptySetup(true), paths, log);
    sim.Step();
    for (int k = 0; k < 16; ++k) // each across the gap, so each would need a search
        ASSERT_TRUE(sim.CommandMove(0, 4500 + 50 * float(k), -1000));
    sim.Step();
    EXPECT_EQ(sim.Paths().SearchCount(), 1u);
    const Unit& champion = *sim.FindUnit(sim.ChampionOfSlot(0));
    ASSERT_FALSE(champion.path.empty());
    EXPECT_EQ(champion.path.back().x, 4500 + 50 * 15);
    EXPECT_EQ(champion.path.back().z, -1000);
}

// ---- Messages of a step ---------------------------------------------------------------------

TEST(ServerSimulation, FirstStepSpawnsEverythingAfterTheFrameMarker)
{
    std::ostringstream log;
    SimulationSetup setup;
    setup.humanSlots[3] = true;
    setup.botCount = 4;
    Simulation sim(setup, Testing::OpenMap(), log);
    const auto& out = sim.Step();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(TypeOf(out[0]), PacketType::FrameMarker);
    EXPECT_EQ(out[0].size(), 16u);
    auto spawns = Collect<SpawnPacket>(out);
    int towers = 0, champions = 0;
    for (const auto& s : spawns) {
        towers += s.kind == 1;
        champions += s.kind == 2;
        EXPECT_GE(s.unitId, kFirstUnitId);
        EXPECT_TRUE(IsOnMap(s.x, s.z));
    }
    EXPECT_EQ(towers, 14); // two per lane per team, and the two base buildings
    EXPECT_EQ(champions, 5); // the player and four bots
    EXPECT_EQ(sim.FindUnit(sim.ChampionOfSlot(3))->bot, false);
    EXPECT_EQ(sim.ChampionOfSlot(9), 0u);
    // Every spawned unit also gets its health; a second step spawns nothing again.
    EXPECT_EQ(Collect<UnitStatsPacket>(out).size(), spawns.size());
    EXPECT_TRUE(Collect<SpawnPacket>(sim.Step()).empty());
}

// A champion walks while another and a tower of its team stand by, nobody in sight: the walker
// gets a move in each step it walks and one idle in the step after it stops; the two standing
// get nothing after their spawn, and nobody gets stats while health stays as it is.
TEST(ServerSimulation, OnlyAWalkingOrStoppingUnitGetsAStateMessage)
{
    std::ostringstream log;
    Simulation sim(EmptySetup(true), Testing::OpenMap(), log);
    const std::uint64_t walker = sim.ChampionOfSlot(0);
    sim.FindUnit(walker)->position = {3000, -1000};
    sim.AddChampion(2, false, {3000, -2000});
    sim.AddTower(0, {4000, -2000});
    sim.Step();
    ASSERT_TRUE(sim.CommandMove(0, 3000, -1700)); // 700 units at 340 a second: about 124 steps

    int walkingSteps = 0, idles = 0;
    bool walkedBefore = false;
    for (int step = 1; step <= 4 * kStepsPerSecond; ++step) {
        const Vec2 from = sim.FindUnit(walker)->position;
        const auto& out = sim.Step();
        const Vec2 at = sim.FindUnit(walker)->position;
        const bool walked = from.x != at.x || from.z != at.z;
        ASSERT_EQ(TypeOf(out[0]), PacketType::FrameMarker);
        const std::vector<Simulation::Message> messages(out.begin() + 1, out.end());
        if (!walked && !walkedBefore) {
            EXPECT_TRUE(messages.empty()) << "step " << step << ": " << messages.size() << " messages";
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << "step " << step;
        const auto state = walked ? static_cast<UnitStatePacket>(Read<UnitMovePacket>(messages[0]))
                                  : static_cast<UnitStatePacket>(Read<UnitIdlePacket>(messages[0]));
        EXPECT_EQ(TypeOf(messages[0]), walked ? PacketType::UnitMove : PacketType::UnitIdle) << "step " << step;
        EXPECT_EQ(state.unitId, std::uint32_t(walker));
        EXPECT_EQ(state.x, at.x);
        EXPECT_EQ(state.z, at.z);
        walkingSteps += walked;
        idles += !walked;
        walkedBefore = walked;
    }
    EXPECT_GT(walkingSteps, 100);
    EXPECT_EQ(idles, 1);
    EXPECT_LT(Distance(sim.FindUnit(walker)->position, {3000, -1700}), 1);
}

// What the clients know of a unit, rebuilt from the messages alone.
struct ClientView {
    Vec2 position;
    float facing = 0;
    ShownClip clip = ShownClip::None; // a spawn starts none; its idle message starts Idle
    std::optional<std::pair<std::uint32_t, std::uint32_t>> health; // health, maximum
};

// Two minutes of ten bots of every champion with minion waves, towers, casts (slows, stuns and
// buffs among them), champions' missiles, deaths and respawns: no message
// repeats what the clients already show of its unit (state, clip, health), and after every step
// the clients show each living unit where it stands, with its health, and playing its attack
// clip if it struck or cast, else its run clip exactly when it walked.
TEST(ServerSimulation, EveryMessageChangesTheClientsViewAndTheViewFollowsTheMatch)
{
    std::ostringstream log;
    SimulationSetup setup;
    setup.seed = 5;
    for (int slot = 0; slot < kSlotCount; ++slot)
        setup.champions[std::size_t(slot)] = static_cast<ChampionId>(slot % kChampionCount);
    Simulation sim(setup, Testing::OpenMap(), log);
    std::map<std::uint64_t, ClientView> views;
    int faults = 0, strikes = 0, attackMessages = 0, deaths = 0;
    auto fault = [&](int step, const std::string& what) {
        if (faults++ < 8)
            ADD_FAILURE() << "step " << step << ": " << what;
    };
    auto showState = [&](int step, const UnitStatePacket& p, ShownClip clip) {
        ClientView& view = views[p.unitId];
        if (view.position.x == p.x && view.position.z == p.z && view.facing == p.facing && view.clip == clip)
            fault(step, "state message for unit " + std::to_string(p.unitId) + " repeats what it shows");
        view.position = {p.x, p.z};
        view.facing = p.facing;
        view.clip = clip;
    };

    for (int step = 1; step <= 2 * 60 * kStepsPerSecond; ++step) {
        std::set<std::uint64_t> casters;
        for (const auto& m : sim.Step()) {
            switch (TypeOf(m)) {
            case PacketType::Spawn: {
                const auto spawn = Read<SpawnPacket>(m);
                views[spawn.unitId] = ClientView{{spawn.x, spawn.z}};
                break;
            }
            case PacketType::Despawn:
                views.erase(Read<DespawnPacket>(m).id);
                ++deaths;
                break;
            case PacketType::UnitMove: showState(step, Read<UnitMovePacket>(m), ShownClip::Run); break;
            case PacketType::UnitIdle: showState(step, Read<UnitIdlePacket>(m), ShownClip::Idle); break;
            case PacketType::UnitAttack: {
                ClientView& view = views[Read<UnitAttackPacket>(m).id];
                if (view.clip == ShownClip::Attack)
                    fault(step, "attack message for a unit already playing its attack clip");
                view.clip = ShownClip::Attack;
                ++attackMessages;
                break;
            }
            case PacketType::UnitStats: {
                const auto stats = Read<UnitStatsPacket>(m);
                auto& health = views[stats.unitId].health;
                if (health == std::pair(stats.health, stats.maxHealth))
                    fault(step, "stats message for unit " + std::to_string(stats.unitId) + " repeats its health");
                health = std::pair(stats.health, stats.maxHealth);
                break;
            }
            case PacketType::Cooldown: casters.insert(Read<CooldownPacket>(m).unitId); break;
            default: break;
            }
        }

        for (const auto& [id, unit] : sim.Units()) {
            const auto found = views.find(id);
            if (!unit.alive) {
                if (found != views.end())
                    fault(step, "dead champion " + std::to_string(id) + " still shown");
                continue;
            }
            if (found == views.end()) {
                fault(step, "unit " + std::to_string(id) + " not shown");
                continue;
            }
            const ClientView& view = found->second;
            if (view.position.x != unit.position.x || view.position.z != unit.position.z)
                fault(step, "unit " + std::to_string(id) + " shown away from where it stands");
            if (unit.kind != UnitKind::Missile &&
                view.health != std::pair(std::uint32_t(unit.health), std::uint32_t(unit.maxHealth)))
                fault(step, "unit " + std::to_string(id) + " shown with other health");
            const bool struck = unit.attackPeriod > 0 && unit.attackTimer == unit.attackPeriod;
            strikes += struck;
            if (struck || casters.count(id)) {
                if (view.clip != ShownClip::Attack)
                    fault(step, "unit " + std::to_string(id) + " struck or cast without its attack clip");
            } else if (unit.moved != (view.clip == ShownClip::Run)) {
                fault(step, "unit " + std::to_string(id) + (unit.moved ? " walked without" : " stands with") +
                                " its run clip");
            }
        }
        for (const auto& [id, view] : views)
            if (!sim.FindUnit(id))
                fault(step, "unit " + std::to_string(id) + " shown after it left the match");
    }
    EXPECT_EQ(faults, 0);
    // The match had what the rules are about; a unit striking again while its attack clip
    // plays got no message.
    EXPECT_GT(deaths, 50);
    EXPECT_THAT(log.str(), HasSubstr("cast ability"));
    EXPECT_THAT(log.str(), HasSubstr("respawned"));
    EXPECT_GT(attackMessages, 100);
    EXPECT_GT(strikes, attackMessages);
}

// ---- Combat ---------------------------------------------------------------------------------

TEST(ServerSimulation, MinionsFightUntilOneDiesAndIsDespawned)
{
    std::ostringstream log;
    Simulation sim(EmptySetup(), Testing::OpenMap(), log);
    const std::uint64_t a = sim.AddMinion(0, 1, {3000, -3000});
    const std::uint64_t b = sim.AddMinion(1, 1, {3100, -2900});
    std::uint64_t despawned = 0;
    bool sawStrike = false, sawHealthDrop = false;
    std::vector<PlayParticlePacket> effects;
    for (int k = 0; k < 60 * kStepsPerSecond && !despawned; ++k) {
        const auto& out = sim.Step();
        effects = Collect<PlayParticlePacket>(out);
        for (const auto& attack : Collect<UnitAttackPacket>(out))
            sawStrike |= attack.id == a || attack.id == b;
        for (const auto& stats : Collect<UnitStatsPacket>(out))
            sawHealthDrop |= stats.health < stats.maxHealth;
        for (const auto& d : Collect<DespawnPacket>(out))
            despawned = d.id;
    }
    ASSERT_TRUE(despawned == a || despawned == b);
    EXPECT_TRUE(sawStrike);
    EXPECT_TRUE(sawHealthDrop);
    EXPECT_EQ(sim.FindUnit(despawned), nullptr);
    const Unit* survivor = sim.FindUnit(despawned == a ? b : a);
    ASSERT_NE(survivor, nullptr);
    EXPECT_LT(survivor->health, survivor->maxHealth);
    EXPECT_THAT(log.str(), HasSubstr("unit " + std::to_string(despawned) + " died: minion of team"));
    // The death effect plays on the ground where it fell, in the frame of its despawn.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].path, "Persons/ChessPerson\\death.pts");
    EXPECT_EQ(effects[0].unitId, 0u);
    EXPECT_GT(effects[0].x, 2900);
}

TEST(ServerSimulation, TowerShootsMinionsBeforeChampionsWithMissiles)
{
    std::ostringstream log;
    Simulation sim(EmptySetup(), Testing::OpenMap(), log);
    const std::uint64_t tower = sim.AddTower(0, {3000, -3000});
    const std::uint64_t champion = sim.AddChampion(1, false, {3000, -2500}); // team 1, nearer
    const std::uint64_t minion = sim.AddMinion(1, 1, {3000, -2300});
    sim.FindUnit(minion)->speed = 0; // stays where it is
    std::uint64_t missile = 0;
    for (int k = 0; k < kStepsPerSecond && !missile; ++k) {
        for (const auto& s : Collect<SpawnPacket>(sim.Step()))
            if (s.kind == 3)
                missile = s.unitId;
    }
    ASSERT_NE(missile, 0u);
    EXPECT_EQ(sim.FindUnit(tower)->target, minion);
    EXPECT_EQ(sim.FindUnit(missile)->target, minion);

    // The missile flies (moves every step) and lands: despawned, the minion hurt.
    int moves = 0;
    bool landed = false;
    for (int k = 0; k < kStepsPerSecond && !landed; ++k) {
        const auto& out = sim.Step();
        for (const auto& m : Collect<UnitMovePacket>(out))
            moves += m.unitId == std::uint32_t(missile);
        for (const auto& d : Collect<DespawnPacket>(out))
            landed |= d.id == missile;
        for (const auto& e : Collect<PlayParticlePacket>(out))
            EXPECT_TRUE(e.unitId == std::uint32_t(minion) && e.path == "Persons/ChessPerson\\hit.pts") << e.path;
    }
    EXPECT_TRUE(landed);
    EXPECT_GT(moves, 3);
    EXPECT_LT(sim.FindUnit(minion)->health, sim.FindUnit(minion)->maxHealth);

    // With the minion gone the champion is next.
    sim.FindUnit(minion)->health = 0;
    for (int k = 0; k < 3 * kStepsPerSecond; ++k)
        sim.Step();
    EXPECT_EQ(sim.FindUnit(tower)->target, champion);
}

TEST(ServerSimulation, ChampionDiesAndRespawnsAtItsBase)
{
    std::ostringstream log;
    Simulation sim(EmptySetup(true), Testing::OpenMap(), log);
    const std::uint64_t id = sim.ChampionOfSlot(0);
    sim.AddTower(1, {3000, -3000});
    sim.FindUnit(id)->position = {3000, -2600};
    sim.FindUnit(id)->health = 50;
    int step = 0, diedAt = -1, respawnedAt = -1;
    for (; step < 10 * kStepsPerSecond && respawnedAt < 0; ++step) {
        const auto& out = sim.Step();
        for (const auto& d : Collect<DespawnPacket>(out))
            if (d.id == id)
                diedAt = step;
        for (const auto& s : Collect<SpawnPacket>(out))
            if (s.unitId == id && diedAt >= 0)
                respawnedAt = step;
    }
    ASSERT_GE(diedAt, 0);
    ASSERT_GT(respawnedAt, diedAt);
    EXPECT_EQ(respawnedAt - diedAt, 5 * kStepsPerSecond);
    const Unit& champion = *sim.FindUnit(id);
    EXPECT_EQ(champion.health, champion.maxHealth);
    EXPECT_LT(Distance(champion.position, kBase[0]), 300);
    EXPECT_THAT(log.str(), HasSubstr("unit " + std::to_string(id) + " died: champion of team 0"));
}

// ---- Abilities ------------------------------------------------------------------------------

TEST(ServerSimulation, AbilitiesSendEffectAndCooldownAndWaitForIt)
{
    std::ostringstream log;
    Simulation sim(EmptySetup(true), Testing::OpenMap(), log);
    const std::uint64_t id = sim.ChampionOfSlot(0);
    sim.FindUnit(id)->position = {3000, -3000};
    const std::uint64_t enemy = sim.AddMinion(1, 1, {3300, -3000});
    sim.FindUnit(enemy)->health = sim.FindUnit(enemy)->maxHealth = 2000; // survives Q and W
    const std::uint64_t far = sim.AddMinion(1, 1, {5000, -1000});
    const std::uint64_t friendly = sim.AddMinion(0, 1, {3100, -3000});
    sim.Step();

    ASSERT_TRUE(sim.CommandCast(0, 0, 3300, -3000)); // Q at the enemy
    auto out = sim.Step();
    auto cooldowns = Collect<CooldownPacket>(out);
    ASSERT_EQ(cooldowns.size(), 1u);
    EXPECT_EQ(cooldowns[0].unitId, id);
    EXPECT_EQ(cooldowns[0].slot, 0);
    EXPECT_EQ(cooldowns[0].remainingMs, 6000);
    EXPECT_EQ(cooldowns[0].fullMs, 6000);
    auto effects = Collect<PlayParticlePacket>(out);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].path, "Persons/ChessPerson\\blast.pts");
    EXPECT_EQ(effects[0].unitId, 0u);
    EXPECT_FLOAT_EQ(effects[0].x, 3300);
    EXPECT_LT(sim.FindUnit(enemy)->health, sim.FindUnit(enemy)->maxHealth);
    EXPECT_EQ(sim.FindUnit(friendly)->health, sim.FindUnit(friendly)->maxHealth);

    // Refused: on cooldown, the wrong kind of target, out of range, own team, bad values.
    EXPECT_FALSE(sim.CommandCast(0, 0, 3300, -3000));
    EXPECT_FALSE(sim.CommandCast(0, 1, 3300, -3000));
    EXPECT_FALSE(sim.CommandCastTarget(0, 0, enemy));
    EXPECT_FALSE(sim.CommandCastTarget(0, 1, far));
    EXPECT_FALSE(sim.CommandCastTarget(0, 1, friendly));
    EXPECT_FALSE(sim.CommandCastTarget(0, 7, enemy));
    EXPECT_FALSE(sim.CommandCast(0, -1, 3300, -3000));
    EXPECT_FALSE(sim.CommandCast(0, 2, NAN, -3000));
    EXPECT_FALSE(sim.CommandCast(0, 2, 3000, 500));
    EXPECT_TRUE(Collect<CooldownPacket>(sim.Step()).empty());

    // W on the enemy: effect attached to it; Q is ready again after its six seconds.
    ASSERT_TRUE(sim.CommandCastTarget(0, 1, enemy));
    effects = Collect<PlayParticlePacket>(sim.Step());
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].unitId, std::uint32_t(enemy));
    EXPECT_EQ(effects[0].path, "Persons/ChessPerson\\spark.pts");
    for (int k = 0; k < 6 * kStepsPerSecond - 4; ++k) // three steps ran since the cast
        sim.Step();
    EXPECT_FALSE(sim.CommandCast(0, 0, 3000, -3000));
    sim.Step();
    EXPECT_TRUE(sim.CommandCast(0, 0, 3000, -3000));
}

// E carries the caster toward a point over clear ground only, at most its range far. Cast
// between steps, the next step shows it standing where it landed (an idle there, as after a
// walk), playing its cast, with the spark on it and the cooldown.
TEST(ServerSimulation, DashCarriesTheCasterOverClearGroundOnly)
{
    // A U: the gap between the columns (x 400-600 above z -800) is not ground.
    const Pathfinder paths = Testing::MakePathfinder({{0, -1000, 400, 0}, {0, -1000, 1000, -800}, {600, -1000, 1000, 0}});
    std::ostringstream log;
    Simulation sim(EmptySetup(true), paths, log);
    const std::uint64_t id = sim.ChampionOfSlot(0);
    sim.FindUnit(id)->position = {200, -100};
    sim.Step();

    EXPECT_FALSE(sim.CommandCast(0, 2, 800, -100)); // across the gap
    EXPECT_THAT(log.str(), HasSubstr("cast refused: no clear ground toward"));
    EXPECT_TRUE(Collect<CooldownPacket>(sim.Step()).empty());

    ASSERT_TRUE(sim.CommandCast(0, 2, 200, -900)); // 800 away: pulled in to 450
    const Unit& champion = *sim.FindUnit(id);
    EXPECT_FLOAT_EQ(champion.position.x, 200);
    EXPECT_FLOAT_EQ(champion.position.z, -550);
    const auto& out = sim.Step();
    std::vector<std::uint32_t> types;
    for (const auto& m : out)
        types.push_back(TypeOf(m));
    ASSERT_EQ(types, (std::vector<std::uint32_t>{PacketType::FrameMarker, PacketType::UnitIdle, PacketType::UnitAttack,
                                                 PacketType::PlayParticle, PacketType::Cooldown}));
    const auto idle = Read<UnitIdlePacket>(out[1]);
    EXPECT_EQ(idle.unitId, std::uint32_t(id));
    EXPECT_FLOAT_EQ(idle.z, -550);
    const auto effect = Read<PlayParticlePacket>(out[3]);
    EXPECT_EQ(effect.unitId, std::uint32_t(id));
    EXPECT_EQ(effect.path, "Persons/ChessPerson\\spark.pts");
    EXPECT_EQ(Read<CooldownPacket>(out[4]).fullMs, 10000);
    EXPECT_EQ(sim.ClipShown(id), ShownClip::Attack);
}

TEST(ServerSimulation, CommandsAreCheckedForSlotAndValues)
{
    std::ostringstream log;
    Simulation sim(EmptySetup(true), Testing::OpenMap(), log);
    const std::uint64_t own = sim.ChampionOfSlot(0);
    const std::uint64_t unseen = sim.AddMinion(1, 1, {3000, -3000});
    const Vec2 near = sim.FindUnit(own)->position;
    const std::uint64_t enemy = sim.AddMinion(1, 1, {near.x + 300, near.z});
    EXPECT_FALSE(sim.CommandMove(1, 100, -100));  // no champion in slot 1
    EXPECT_FALSE(sim.CommandMove(-1, 100, -100));
    EXPECT_FALSE(sim.CommandMove(10, 100, -100));
    EXPECT_FALSE(sim.CommandMove(0, INFINITY, -100));
    EXPECT_FALSE(sim.CommandMove(0, 6001, -100));
    EXPECT_FALSE(sim.CommandAttack(0, own));
    EXPECT_FALSE(sim.CommandAttack(0, 12345));
    EXPECT_FALSE(sim.CommandAttack(0, unseen)); // out of the team's sight
    EXPECT_FALSE(sim.CommandCastTarget(0, 0, unseen));
    EXPECT_TRUE(sim.CommandAttack(0, enemy));
    EXPECT_TRUE(sim.CommandStop(0));
    EXPECT_TRUE(sim.CommandMove(0, 6000, -6000));
    EXPECT_THAT(log.str(), HasSubstr("move refused: slot 1 has no living champion"));
}

// ---- Waves and bots -------------------------------------------------------------------------

TEST(ServerSimulation, MinionWavesLeaveBothBasesEveryThirtySeconds)
{
    std::ostringstream log;
    SimulationSetup setup = EmptySetup();
    setup.minionWaves = true;
    Simulation sim(setup, Testing::OpenMap(), log);
    auto countMinions = [&sim] {
        int n = 0;
        for (const auto& [id, u] : sim.Units())
            n += u.kind == UnitKind::Minion;
        return n;
    };
    for (int k = 0; k < setup.firstWaveStep - 1; ++k)
        sim.Step();
    EXPECT_EQ(countMinions(), 0);
    auto spawns = Collect<SpawnPacket>(sim.Step());
    EXPECT_EQ(spawns.size(), 18u); // three lanes, three minions, two teams
    EXPECT_EQ(countMinions(), 18);

    // They walk their lanes toward the enemy base.
    std::map<std::uint64_t, float> before;
    for (const auto& [id, u] : sim.Units())
        before[id] = Distance(u.position, kBase[1 - u.team]);
    for (int k = 0; k < 3 * kStepsPerSecond; ++k)
        sim.Step();
    for (const auto& [id, u] : sim.Units())
        EXPECT_LT(Distance(u.position, kBase[1 - u.team]), before[id] - 300) << id;

    for (std::uint64_t k = sim.StepCount(); k < std::uint64_t(setup.firstWaveStep + setup.waveInterval) - 1; ++k)
        sim.Step();
    EXPECT_EQ(Collect<SpawnPacket>(sim.Step()).size(), 18u);
    EXPECT_THAT(log.str(), HasSubstr("minion wave 2 spawned"));
}

TEST(ServerSimulation, SameSeedGivesSameMatchAndBotsPlay)
{
    auto run = [](std::uint32_t seed, std::string& log) {
        std::ostringstream out;
        SimulationSetup setup;
        setup.seed = seed;
        Simulation sim(setup, Testing::OpenMap(), out);
        std::vector<std::uint8_t> all;
        for (int k = 0; k < 50 * kStepsPerSecond; ++k)
            for (const auto& m : sim.Step())
                all.insert(all.end(), m.begin(), m.end());
        log = out.str();
        return all;
    };
    std::string logA, logB, logC;
    const auto a = run(7, logA);
    const auto b = run(7, logB);
    const auto c = run(8, logC);
    EXPECT_EQ(a, b);
    EXPECT_EQ(logA, logB);
    EXPECT_NE(a, c);
    // Ten bots fight: abilities are cast and units die.
    EXPECT_THAT(logA, HasSubstr("cast ability"));
    EXPECT_THAT(logA, HasSubstr("died: minion"));
}

// ---- Base buildings and the end of the match ------------------------------------------------

// Whether team `team` has a lane tower standing in each of the three lanes.
bool HoldsEveryLane(const Simulation& sim, int team)
{
    std::array<bool, kLaneCount> held{};
    for (const auto& [id, u] : sim.Units())
        if (u.kind == UnitKind::Tower && !u.baseBuilding && u.team == team)
            held[std::size_t(u.lane)] = true;
    return held == std::array<bool, kLaneCount>{true, true, true};
}

struct ShieldCase {
    const char* name;
    std::vector<int> fallenLanes; // one tower of team 1 falls in each lane listed
    bool shielded;
};

TEST(ServerBaseBuilding, ShieldedUntilALaneHasLostAllItsTowers)
{
    const ShieldCase cases[] = {
        {"no tower lost", {}, true},
        {"one tower lost in every lane", {0, 1, 2}, true},
        {"both towers of the bottom lane lost", {2, 2}, false},
    };
    for (const ShieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream log;
        SimulationSetup setup = EmptySetup(true);
        setup.towers = true;
        Simulation sim(setup, Testing::OpenMap(), log);
        for (int lane : c.fallenLanes) {
            for (auto& [id, u] : sim.Units()) {
                if (u.kind == UnitKind::Tower && !u.baseBuilding && u.team == 1 && u.lane == lane && u.health > 0) {
                    sim.FindUnit(id)->health = 0;
                    break;
                }
            }
        }
        sim.Step();
        const std::uint64_t base = sim.BaseBuildingOf(1);
        ASSERT_NE(base, 0u);
        EXPECT_EQ(sim.FindUnit(base)->shielded, c.shielded);
        EXPECT_EQ(HoldsEveryLane(sim, 1), c.shielded);

        // A sturdy champion right beside it tries everything: attack, W, Q on the ground under
        // it, and a missile of its own.
        Unit& champion = *sim.FindUnit(sim.ChampionOfSlot(0));
        const Vec2 at = sim.FindUnit(base)->position;
        champion.position = {at.x - 150, at.z};
        champion.health = champion.maxHealth = 100000;
        EXPECT_EQ(sim.CommandAttack(0, base), !c.shielded);
        EXPECT_EQ(sim.CommandCastTarget(0, 1, base), !c.shielded);
        EXPECT_TRUE(sim.CommandCast(0, 0, at.x, at.z));
        sim.AddMissile(champion.id, base, 100);
        for (int k = 0; k < 2 * kStepsPerSecond; ++k)
            sim.Step();
        const Unit& building = *sim.FindUnit(base);
        EXPECT_EQ(building.health == building.maxHealth, c.shielded);
        EXPECT_EQ(log.str().find("attack refused: unit " + std::to_string(base)) != std::string::npos, c.shielded);
        EXPECT_EQ(log.str().find("base building " + std::to_string(base) + " of team 1 can be attacked now") !=
                      std::string::npos,
                  !c.shielded);
    }
}

TEST(ServerBaseBuilding, TenBotsEndTheMatchWithScaledBuildingHealth)
{
    std::ostringstream log;
    SimulationSetup setup;
    setup.buildingHealthPercent = 10;
    Simulation sim(setup, Testing::OpenMap(), log);
    for (const auto& [id, u] : sim.Units()) {
        if (u.kind == UnitKind::Tower) {
            EXPECT_EQ(u.maxHealth, (u.baseBuilding ? BaseBuildingStats() : Stats(UnitKind::Tower)).health / 10);
        }
    }

    std::vector<MatchEndPacket> ends;
    std::uint64_t endStep = 0;
    const std::uint64_t limit = 30 * 60 * kStepsPerSecond; // seed 1 ends after about six minutes
    while (sim.StepCount() < limit && (!endStep || sim.StepCount() < endStep + 5 * kStepsPerSecond)) {
        for (const MatchEndPacket& end : Collect<MatchEndPacket>(sim.Step())) {
            ends.push_back(end);
            endStep = sim.StepCount();
        }
        // A base building is untouched while its team still holds every lane.
        for (int team = 0; team < 2; ++team) {
            const Unit* building = sim.FindUnit(sim.BaseBuildingOf(team));
            if (building && HoldsEveryLane(sim, team)) {
                ASSERT_EQ(building->health, building->maxHealth) << "team " << team << " step " << sim.StepCount();
            }
        }
    }
    ASSERT_EQ(ends.size(), 1u) << "no end within thirty minutes";
    const int winner = ends[0].winningTeam;
    ASSERT_TRUE(winner == 0 || winner == 1);
    EXPECT_EQ(sim.Winner(), winner);
    EXPECT_EQ(sim.BaseBuildingOf(1 - winner), 0u); // the loser's building is gone
    EXPECT_FALSE(HoldsEveryLane(sim, 1 - winner));
    EXPECT_THAT(log.str(), HasSubstr("match ended: team " + std::to_string(winner) + " won"));
}

} // namespace
} // namespace Dravo::Server
