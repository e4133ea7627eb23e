// Fog of war in the simulation: each team's messages tell of an enemy unit only while the team
// sees it (hidden, then spawned again where it stands), walls block the sight, towers stay
// known, missiles appear when they fly into sight, and bots act only on enemies they see.
#include "Simulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>

#include "net/Packets.h"
#include "support/PacketBytes.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::Read;
using Testing::TypeOf;
using Bytes = std::vector<std::uint8_t>;

// A team's step as its client gets it, in the order the server sends it.
std::vector<Bytes> Stream(const MessageWriter::TeamMessages& team, bool fog)
{
    std::vector<Bytes> all;
    for (const auto* list : {&team.main, fog ? &team.hiddenFog : &team.hiddenPlain, &team.tail, &team.roster})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

// The unit a message is about (every such message has its id's low 32 bits at offset 16).
std::optional<std::uint32_t> UnitOf(const Bytes& bytes)
{
    switch (TypeOf(bytes)) {
    case PacketType::Spawn:
    case PacketType::UnitMove:
    case PacketType::UnitIdle:
    case PacketType::Despawn:
    case PacketType::UnitStats:
    case PacketType::Cooldown:
    case PacketType::PlayParticle:
    case PacketType::UnitAttack:
    case PacketType::UnitChampion:
    case PacketType::UnitLevel:
    case PacketType::Inventory:
    case PacketType::UnitHidden: {
        std::uint32_t id = 0;
        std::memcpy(&id, bytes.data() + 16, sizeof id);
        return id;
    }
    default: return std::nullopt;
    }
}

// The types of the messages about unit `id`, in order.
std::vector<std::uint32_t> TypesAbout(const std::vector<Bytes>& stream, std::uint64_t id)
{
    std::vector<std::uint32_t> types;
    for (const Bytes& b : stream)
        if (UnitOf(b) == std::uint32_t(id))
            types.push_back(TypeOf(b));
    return types;
}

std::size_t CountOf(const std::vector<Bytes>& stream, std::uint32_t type)
{
    std::size_t n = 0;
    for (const Bytes& b : stream)
        n += TypeOf(b) == type;
    return n;
}

SimulationSetup OneChampion(bool bot = false)
{
    SimulationSetup setup;
    setup.botCount = bot ? 1 : 0;
    setup.towers = false;
    setup.minionWaves = false;
    setup.humanSlots[0] = !bot;
    return setup;
}

// Two open halves with a wall three sight cells thick between z = -3300 and z = -3000.
Pathfinder WalledMap()
{
    return Testing::MakePathfinder({{0, -6000, 6000, -3300}, {0, -3000, 6000, 0}});
}

// An enemy minion that stays where it is put.
Unit& StillMinion(Simulation& sim, int team, Vec2 at)
{
    Unit& minion = *sim.FindUnit(sim.AddMinion(team, 1, at));
    minion.speed = 0;
    return minion;
}

TEST(ServerFog, AnEnemyIsToldOnlyWhileSeenThenHiddenWithoutADeath)
{
    std::ostringstream log;
    Simulation sim(OneChampion(), Testing::OpenMap(), log);
    Unit& own = *sim.FindUnit(sim.ChampionOfSlot(0));
    own.position = {1000, -1000};
    Unit& minion = StillMinion(sim, 1, {4000, -4000});
    const std::uint64_t id = minion.id;

    // Far from every unit of team 0: nothing of it, while team 1 has it.
    for (int k = 0; k < 30; ++k) {
        sim.Step();
        if (k == 0)
            EXPECT_FALSE(TypesAbout(Stream(sim.TeamMessages(1), true), id).empty());
        EXPECT_TRUE(TypesAbout(Stream(sim.TeamMessages(0), true), id).empty());
    }

    // It comes near: a spawn where it stands now, its stand and health.
    minion.position = {1800, -1000};
    sim.Step();
    const std::vector<Bytes> seen = Stream(sim.TeamMessages(0), true);
    EXPECT_EQ(TypesAbout(seen, id),
              (std::vector<std::uint32_t>{PacketType::Spawn, PacketType::UnitIdle, PacketType::UnitStats}));
    for (const Bytes& b : seen)
        if (TypeOf(b) == PacketType::Spawn && UnitOf(b) == std::uint32_t(id))
            EXPECT_EQ(Read<SpawnPacket>(b).x, 1800.0f);

    // It leaves: hidden for a Fog client, a despawn for the others, no death effect either way.
    minion.position = {4000, -4000};
    sim.Step();
    for (bool fog : {true, false}) {
        const std::vector<Bytes> stream = Stream(sim.TeamMessages(0), fog);
        EXPECT_EQ(TypesAbout(stream, id),
                  std::vector<std::uint32_t>{fog ? PacketType::UnitHidden : PacketType::Despawn});
        EXPECT_EQ(CountOf(stream, PacketType::PlayParticle), 0u);
    }

    // It dies out of sight: a Fog client drops what it kept of it; no effect, no place.
    minion.health = 0;
    sim.Step();
    EXPECT_EQ(TypesAbout(Stream(sim.TeamMessages(0), true), id), std::vector<std::uint32_t>{PacketType::Despawn});
    EXPECT_TRUE(TypesAbout(Stream(sim.TeamMessages(0), false), id).empty());
    EXPECT_EQ(CountOf(Stream(sim.TeamMessages(0), true), PacketType::PlayParticle), 0u);
    // Team 1 saw it die: its death effect and despawn, as ever.
    EXPECT_EQ(TypesAbout(Stream(sim.TeamMessages(1), true), id), std::vector<std::uint32_t>{PacketType::Despawn});
    EXPECT_EQ(CountOf(Stream(sim.TeamMessages(1), true), PacketType::PlayParticle), 1u);
}

TEST(ServerFog, AWallHidesAnEnemyInRange)
{
    struct Case {
        const char* what;
        Vec2 at;
        bool seen;
    };
    const Case cases[] = {
        {"behind the wall, 600 away", {3000, -2850}, false},
        {"on the same side, 600 away", {3600, -3450}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream log;
        Simulation sim(OneChampion(), WalledMap(), log);
        sim.FindUnit(sim.ChampionOfSlot(0))->position = {3000, -3450};
        const std::uint64_t id = StillMinion(sim, 1, c.at).id;
        sim.Step();
        EXPECT_EQ(!TypesAbout(Stream(sim.TeamMessages(0), true), id).empty(), c.seen);
        // The enemy's own team always has it.
        EXPECT_FALSE(TypesAbout(Stream(sim.TeamMessages(1), true), id).empty());
    }
}

TEST(ServerFog, TowersAreAlwaysKnownTheirHealthOnlyWhileSeen)
{
    std::ostringstream log;
    Simulation sim(OneChampion(), Testing::OpenMap(), log);
    Unit& own = *sim.FindUnit(sim.ChampionOfSlot(0));
    own.position = {1000, -5000};
    const std::uint64_t tower = sim.AddTower(1, {5000, -1000});
    sim.Step();
    EXPECT_EQ(TypesAbout(Stream(sim.TeamMessages(0), true), tower),
              (std::vector<std::uint32_t>{PacketType::Spawn, PacketType::UnitIdle}));

    // Hurt out of sight: no word of it, and never hidden.
    sim.FindUnit(tower)->health -= 1000;
    for (int k = 0; k < 10; ++k) {
        sim.Step();
        EXPECT_TRUE(TypesAbout(Stream(sim.TeamMessages(0), true), tower).empty());
    }
    // Seen: its health as it is now.
    own.position = {4200, -1000};
    sim.Step();
    const std::vector<Bytes> seen = Stream(sim.TeamMessages(0), true);
    std::size_t stats = 0;
    for (const Bytes& b : seen)
        if (TypeOf(b) == PacketType::UnitStats && UnitOf(b) == std::uint32_t(tower)) {
            EXPECT_EQ(Read<UnitStatsPacket>(b).health, std::uint32_t(sim.FindUnit(tower)->health));
            ++stats;
        }
    EXPECT_EQ(stats, 1u);
    EXPECT_EQ(CountOf(seen, PacketType::Spawn), 0u);
}

TEST(ServerFog, AMissileAppearsWhenItFliesIntoSight)
{
    std::ostringstream log;
    Simulation sim(OneChampion(), Testing::OpenMap(), log);
    Unit& own = *sim.FindUnit(sim.ChampionOfSlot(0));
    own.position = {1000, -1000};
    const std::uint64_t source = StillMinion(sim, 1, {5000, -1000}).id;
    const std::uint64_t missile = sim.AddMissile(source, own.id, 1);
    std::optional<float> spawnedAtX;
    for (int k = 0; k < 5 * kStepsPerSecond && sim.FindUnit(missile) && !spawnedAtX; ++k) {
        sim.Step();
        for (const Bytes& b : Stream(sim.TeamMessages(0), true))
            if (TypeOf(b) == PacketType::Spawn && Read<SpawnPacket>(b).unitId == missile)
                spawnedAtX = Read<SpawnPacket>(b).x;
            else
                EXPECT_NE(UnitOf(b), std::uint32_t(missile)) << "before its spawn: type " << TypeOf(b);
    }
    ASSERT_TRUE(spawnedAtX);
    // Where team 0 sees it: within the champion's sight (and a cell), far from where it left.
    EXPECT_LE(*spawnedAtX, 1000 + VisionRadius(UnitKind::Champion) + SightGrid::kCellSize);
    EXPECT_GT(*spawnedAtX, 1000 + VisionRadius(UnitKind::Champion) - 2 * SightGrid::kCellSize);
}

TEST(ServerFog, ABotAttacksOnlyAnEnemyItsTeamSees)
{
    struct Case {
        const char* what;
        bool wall;
        bool attacked;
    };
    for (const Case& c : {Case{"behind a wall", true, false}, Case{"in the open", false, true}}) {
        SCOPED_TRACE(c.what);
        std::ostringstream log;
        Simulation sim(OneChampion(true), c.wall ? WalledMap() : Testing::OpenMap(), log);
        Unit& bot = *sim.FindUnit(sim.ChampionOfSlot(0));
        bot.position = {3000, -3450};
        // Within the bot's sight range (800) and vision (1200); too far for the minion to strike.
        Unit& minion = StillMinion(sim, 1, {3000, -2850});
        minion.attackDamage = 0;
        bool targeted = false;
        for (int k = 0; k < 2 * kStepsPerSecond; ++k) {
            sim.Step();
            targeted |= bot.target == minion.id;
        }
        EXPECT_EQ(targeted, c.attacked);
        EXPECT_EQ(minion.health < minion.maxHealth, c.attacked);
    }
}

} // namespace
} // namespace Dravo::Server
