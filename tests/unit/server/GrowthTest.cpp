// How champions grow in a match: experience shared at a death and the level curve, bounties to
// the last hit, the shop (refusals, combining, selling, item stats), each kind of ability, and
// the roster messages of a step.
#include "Simulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "Abilities.h"
#include "Growth.h"
#include "common/ByteReader.h"
#include "support/PacketBytes.h"
#include "support/ServerWorlds.h"

namespace Dravo::Server {
namespace {

using namespace Dravo::Networking;
using Testing::Read;
using Testing::TypeOf;
using ::testing::HasSubstr;

// Champions in the given slots (their picks as given), nothing else; all far from both bases.
struct Match {
    std::ostringstream log;
    Simulation sim;

    explicit Match(std::array<ChampionId, kSlotCount> picks = SimulationSetup::DefaultChampions(),
                   std::uint32_t seed = 1)
        : sim(Setup(picks, seed), Testing::OpenMap(), log)
    {
    }
    static SimulationSetup Setup(std::array<ChampionId, kSlotCount> picks, std::uint32_t seed)
    {
        SimulationSetup setup;
        setup.seed = seed;
        setup.botCount = 0;
        setup.towers = false;
        setup.minionWaves = false;
        setup.champions = picks;
        return setup;
    }
    Unit& Add(int slot, Vec2 at)
    {
        return *sim.FindUnit(sim.AddChampion(slot, false, at));
    }
    Unit& Minion(int team, Vec2 at)
    {
        Unit& minion = *sim.FindUnit(sim.AddMinion(team, 1, at));
        minion.speed = 0;
        return minion;
    }
};

std::array<ChampionId, kSlotCount> Picks(ChampionId slot0, ChampionId slot1 = kDefaultChampion,
                                         ChampionId slot2 = kDefaultChampion)
{
    auto picks = SimulationSetup::DefaultChampions();
    picks[0] = slot0;
    picks[1] = slot1;
    picks[2] = slot2;
    return picks;
}

// A step's messages for a client that knows the roster: the original ones, then the roster's.
std::vector<Simulation::Message> StepAll(Simulation& sim)
{
    std::vector<Simulation::Message> all = sim.Step();
    all.insert(all.end(), sim.RosterMessages().begin(), sim.RosterMessages().end());
    return all;
}

template <class P> std::vector<P> Collect(const std::vector<Simulation::Message>& messages)
{
    std::vector<P> found;
    for (const auto& m : messages)
        if (TypeOf(m) == P::kType)
            found.push_back(Read<P>(m));
    return found;
}

// ---- Experience and levels ------------------------------------------------------------------

// A death's experience goes in equal parts to the living enemy champions near it; nobody of its
// own team, nobody farther than kExperienceRange and no dead champion gets any.
TEST(ServerGrowth, ADeathsExperienceIsSharedByTheEnemyChampionsNearIt)
{
    Match m;
    const Vec2 at{3000, -3000};
    Unit& nearA = m.Add(0, {3000, -2500});
    Unit& nearB = m.Add(2, {3500, -3000});
    Unit& far = m.Add(4, {3000, -3000 + kExperienceRange + 50});
    Unit& dead = m.Add(6, {3000, -3100});
    Unit& sameTeam = m.Add(1, {3000, -3100}); // team 1, like the victim
    m.sim.Step();
    dead.health = 0;
    m.sim.Step();
    ASSERT_FALSE(dead.alive);
    const int others = far.experience + dead.experience + sameTeam.experience; // the death of `dead` gave some

    struct Case {
        const char* victim;
        int experience;
    } cases[] = {{"minion", kMinionExperience}, {"champion", ChampionExperience(1)}};
    for (const Case& c : cases) {
        const int before = nearA.experience;
        if (std::string(c.victim) == "minion") {
            m.Minion(1, at).health = 0;
        } else {
            Unit& victim = m.Add(3, at);
            victim.health = 0;
        }
        m.sim.Step();
        EXPECT_EQ(nearA.experience - before, c.experience / 2) << c.victim;
        EXPECT_EQ(nearB.experience, nearA.experience) << c.victim;
        EXPECT_EQ(far.experience + dead.experience + sameTeam.experience, others) << c.victim;
    }
}

// Levels follow ExperienceToNext up to 18; each raises the maximum and the health by the same
// amount, and the attack, and tells the clients (a LevelUp effect, stats).
TEST(ServerGrowth, LevelsFollowTheCurveAndRaiseTheStats)
{
    Match m(Picks(ChampionId::Brute));
    Unit& brute = m.Add(0, {3000, -3000});
    m.sim.Step();
    brute.health -= 100;
    const ChampionRow& row = Champion(ChampionId::Brute);

    // kills of champions of level 18 give 840 each; the curve needs 16,660 for level 18
    std::vector<int> levels;
    int levelUps = 0;
    for (int k = 0; k < 25; ++k) {
        Unit& victim = m.Add(1, {3100, -3000});
        victim.level = kMaxLevel;
        victim.health = 0;
        for (const auto& e : Collect<PlayParticlePacket>(StepAll(m.sim)))
            levelUps += e.unitId == std::uint32_t(brute.id) && e.path == Effect(EffectKind::LevelUp).particleFile;
        levels.push_back(brute.level);
    }
    EXPECT_EQ(brute.level, kMaxLevel);
    EXPECT_EQ(brute.experience, 0); // nothing is kept past the last level
    EXPECT_EQ(levelUps, kMaxLevel - 1);
    EXPECT_EQ(brute.maxHealth, row.healthAt(kMaxLevel));
    EXPECT_EQ(brute.health, brute.maxHealth - 100);
    EXPECT_EQ(brute.attackDamage, row.attackDamageAt(kMaxLevel));
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
}

TEST(ServerGrowth, ExperienceCurveReachesLevelEighteen)
{
    EXPECT_EQ(ExperienceForLevel(2), ExperienceToNext(1));
    EXPECT_EQ(ExperienceForLevel(kMaxLevel), 16660);
    EXPECT_EQ(ExperienceToNext(kMaxLevel), 0);
}

// ---- Bounties -------------------------------------------------------------------------------

// The last hit earns the bounty, whatever dealt it: a strike, a ranged champion's missile, an
// ability. A minion's last hit earns nobody anything.
TEST(ServerGrowth, TheLastHitEarnsTheBounty)
{
    struct Case {
        const char* name;
        ChampionId champion;
        int ability; // -1: a basic attack
        bool minionKills;
        int bounty;
    } cases[] = {
        {"knight's strike", ChampionId::Knight, -1, false, kMinionBounty},
        {"archer's missile", ChampionId::Archer, -1, false, kMinionBounty},
        {"knight's lunge", ChampionId::Knight, 1, false, kMinionBounty},
        {"mage's bolt", ChampionId::Mage, 0, false, kMinionBounty},
        {"a minion's strike", ChampionId::Knight, -1, true, 0},
    };
    for (const Case& c : cases) {
        Match m(Picks(c.champion));
        Unit& champion = m.Add(0, {3000, -3000});
        Unit& victim = m.Minion(1, {3000, -2800});
        victim.health = 1;
        if (c.minionKills)
            m.Minion(0, {3000, -2700});
        m.sim.Step();
        const int gold = champion.gold;
        if (c.minionKills)
            ; // the friendly minion finds it by itself
        else if (c.ability < 0)
            ASSERT_TRUE(m.sim.CommandAttack(0, victim.id)) << c.name;
        else if (AbilityOf(champion, c.ability).target() == AbilityTarget::Ground)
            ASSERT_TRUE(m.sim.CommandCast(0, c.ability, 3000, -2800)) << c.name;
        else
            ASSERT_TRUE(m.sim.CommandCastTarget(0, c.ability, victim.id)) << c.name;
        const std::uint64_t victimId = victim.id;
        for (int k = 0; k < 50 && m.sim.FindUnit(victimId); ++k) // less than a second: no income
            m.sim.Step();
        EXPECT_EQ(m.sim.FindUnit(victimId), nullptr) << c.name;
        EXPECT_EQ(champion.gold - gold, c.bounty) << c.name;
    }
}

// ---- Shop -----------------------------------------------------------------------------------

TEST(ServerShop, BuyingAndSellingAreCheckedAndItemsApply)
{
    const Vec2 base = kBase[0], away{3000, -3000};
    constexpr std::int32_t sword = 0, ruby = 1, dagger = 2, warhammer = 6;
    using Items = std::array<std::int32_t, kInventorySlots>;
    const Items none = EmptyInventory();
    const Items full = {dagger, dagger, dagger, dagger, dagger, dagger};
    const Items parts = {sword, dagger, dagger, dagger, dagger, ruby};
    struct Case {
        const char* name;
        Vec2 at;
        bool dead;
        int gold;
        Items items;
        Order order;
        bool done;
        int goldAfter;
        Items itemsAfter;
        const char* logged;
    } cases[] = {
        {"buy at base", base, false, 500, none, BuyOrder{sword}, true, 150, {sword, -1, -1, -1, -1, -1}, "bought"},
        {"buy while dead, away", away, true, 500, none, BuyOrder{sword}, true, 150, {sword, -1, -1, -1, -1, -1}, "bought"},
        {"too little gold", base, false, 349, none, BuyOrder{sword}, false, 349, none, "costs 350"},
        {"away from base", away, false, 5000, none, BuyOrder{sword}, false, 5000, none, "away from its base"},
        {"full inventory", base, false, 5000, full, BuyOrder{sword}, false, 5000, full, "is full"},
        {"unknown item", base, false, 5000, none, BuyOrder{kItemCount}, false, 5000, none, "no item"},
        // the parts carried count toward the price and make room for it
        {"combine", base, false, 450, parts, BuyOrder{warhammer}, true, 0,
         {warhammer, dagger, dagger, dagger, dagger, -1}, "bought Warhammer for 450"},
        {"sell", away, true, 0, parts, SellOrder{5}, true, SellPrice(kItems[ruby]),
         {sword, dagger, dagger, dagger, dagger, -1}, "sold"},
        {"sell an empty slot", base, false, 0, none, SellOrder{2}, false, 0, none, "is empty"},
        {"sell a slot out of range", base, false, 0, none, SellOrder{kInventorySlots}, false, 0, none, "no inventory slot"},
        {"sell away from base", away, false, 0, parts, SellOrder{0}, false, 0, parts, "away from its base"},
    };
    for (const Case& c : cases) {
        Match m;
        Unit& champion = m.Add(0, c.at);
        champion.gold = c.gold;
        champion.items = c.items;
        RefreshStats(champion);
        if (c.dead) {
            champion.health = 0;
            m.sim.Step();
            ASSERT_FALSE(champion.alive) << c.name;
        }
        EXPECT_EQ(m.sim.Command(0, c.order), c.done) << c.name;
        EXPECT_EQ(champion.gold, c.goldAfter) << c.name;
        EXPECT_EQ(champion.items, c.itemsAfter) << c.name;
        EXPECT_THAT(m.log.str(), HasSubstr(c.logged)) << c.name;
    }
}

// What each item adds: health (the health rises with the maximum), attack, attack speed, run
// speed; ability power (here a heal, which has no roll) and health each second.
TEST(ServerShop, ItemStatsApply)
{
    const ChampionRow& row = Champion(ChampionId::Brute);
    for (const ItemRow& item : kItems) {
        Match m(Picks(ChampionId::Brute, kDefaultChampion, ChampionId::Brute));
        Unit& brute = m.Add(0, {3000, -3000});
        Unit& ally = m.Add(2, {3100, -3000});
        m.sim.Step();
        brute.health -= 100;
        brute.items[3] = item.id;
        RefreshStats(brute);
        const ItemStats& adds = item.stats;
        EXPECT_EQ(brute.maxHealth, row.health + adds.health) << item.name;
        EXPECT_EQ(brute.health, brute.maxHealth - 100) << item.name;
        EXPECT_EQ(brute.attackDamage, row.attackDamage + adds.attackDamage) << item.name;
        EXPECT_EQ(brute.attackPeriod, row.attackPeriod * 100 / (100 + adds.attackSpeedPercent)) << item.name;
        EXPECT_FLOAT_EQ(brute.speed, row.speed + float(adds.moveSpeed)) << item.name;

        ally.health = 100;
        ASSERT_TRUE(m.sim.CommandCastTarget(0, 3, ally.id)); // Second Wind
        EXPECT_EQ(ally.health, 100 + row.abilities[3].damage * (100 + adds.abilityPercent) / 100) << item.name;
        const int before = brute.health;
        for (int k = 0; k < kStepsPerSecond; ++k)
            m.sim.Step();
        EXPECT_EQ(brute.health, before + adds.regenPerSecond) << item.name;
    }
}

// ---- Abilities by kind ----------------------------------------------------------------------

// Each kind does what it says to whom it says: a caster in slot 0 (team 0), an ally in slot 2,
// an enemy champion in slot 1 in front of the caster.
TEST(ServerAbilities, EachKindActsOnItsTarget)
{
    enum class Aim { Ground, Enemy, Ally, Self };
    struct Case {
        const char* name;
        ChampionId champion;
        int ability;
        Aim aim;
        EffectKind effect;
        std::function<void(const Unit& caster, const Unit& ally, const Unit& enemy)> check;
    };
    const ChampionRow& knight = Champion(ChampionId::Knight);
    const int heal = Champion(ChampionId::Brute).abilities[3].damage; // a heal has no roll
    const Case cases[] = {
        {"projectile", ChampionId::Archer, 0, Aim::Ground, EffectKind::Bolt,
         [](const Unit&, const Unit&, const Unit& enemy) { EXPECT_LT(enemy.health, enemy.maxHealth); }},
        {"slow", ChampionId::Archer, 1, Aim::Enemy, EffectKind::Slow,
         [&](const Unit&, const Unit&, const Unit& enemy) {
             EXPECT_LT(enemy.health, enemy.maxHealth);
             EXPECT_FLOAT_EQ(enemy.speed, knight.speed * 60 / 100);
         }},
        {"stun", ChampionId::Mage, 1, Aim::Enemy, EffectKind::Stun,
         [](const Unit&, const Unit&, const Unit& enemy) {
             EXPECT_LT(enemy.health, enemy.maxHealth);
             EXPECT_GT(enemy.stunSteps, 0);
         }},
        {"ground blast that slows", ChampionId::Brute, 0, Aim::Ground, EffectKind::Quake,
         [&](const Unit&, const Unit&, const Unit& enemy) {
             EXPECT_LT(enemy.health, enemy.maxHealth);
             EXPECT_FLOAT_EQ(enemy.speed, knight.speed * 70 / 100);
         }},
        {"shield on an ally", ChampionId::Mage, 3, Aim::Ally, EffectKind::Shield,
         [](const Unit&, const Unit& ally, const Unit&) { EXPECT_EQ(ally.barrier, Champion(ChampionId::Mage).abilities[3].damage); }},
        {"heal on an ally", ChampionId::Brute, 3, Aim::Ally, EffectKind::Heal,
         [&](const Unit&, const Unit& ally, const Unit&) { EXPECT_EQ(ally.health, 100 + heal); }},
        {"heal on itself", ChampionId::Brute, 3, Aim::Self, EffectKind::Heal,
         [&](const Unit& caster, const Unit&, const Unit&) { EXPECT_EQ(caster.health, 100 + heal); }},
        {"self buff", ChampionId::Archer, 3, Aim::Self, EffectKind::Buff,
         [](const Unit& caster, const Unit&, const Unit&) {
             const ChampionRow& row = Champion(ChampionId::Archer);
             EXPECT_FLOAT_EQ(caster.speed, row.speed * 150 / 100);
             EXPECT_EQ(caster.attackPeriod, row.attackPeriod * 100 / 150);
         }},
    };
    for (const Case& c : cases) {
        Match m(Picks(c.champion));
        Unit& caster = m.Add(0, {3000, -3000});
        Unit& ally = m.Add(2, {3000, -3200});
        Unit& enemy = m.Add(1, {3000, -2700});
        m.sim.Step();
        caster.health = ally.health = 100;
        std::uint64_t target = c.aim == Aim::Enemy ? enemy.id : c.aim == Aim::Ally ? ally.id : caster.id;
        if (c.aim == Aim::Ground)
            ASSERT_TRUE(m.sim.CommandCast(0, c.ability, 3000, -2700)) << c.name;
        else
            ASSERT_TRUE(m.sim.CommandCastTarget(0, c.ability, target)) << c.name;
        bool played = false;
        for (int k = 0; k < 20 && !played; ++k) // a projectile needs a few steps to land
            for (const auto& e : Collect<PlayParticlePacket>(StepAll(m.sim)))
                played |= e.path == Effect(c.effect).particleFile;
        EXPECT_TRUE(played) << c.name;
        c.check(caster, ally, enemy);

        // Every condition ends within its time (5 s at most): speeds and strikes are as before.
        for (int k = 0; k < 6 * kStepsPerSecond; ++k)
            m.sim.Step();
        for (const Unit* unit : {&caster, &ally, &enemy}) {
            const ChampionRow& row = Champion(unit->champion);
            EXPECT_FLOAT_EQ(unit->speed, row.speed) << c.name;
            EXPECT_EQ(unit->attackPeriod, row.attackPeriod) << c.name;
            EXPECT_EQ(unit->stunSteps + unit->barrier, 0) << c.name;
        }
    }
}

// Conditions hold for their time, then end; a stunned champion neither walks, strikes nor casts;
// a shield takes damage before health; a projectile stops at the first enemy it meets.
TEST(ServerAbilities, ConditionsLastTheirTimeAndProjectilesStopAtTheFirstEnemy)
{
    Match m(Picks(ChampionId::Mage, ChampionId::Knight, ChampionId::Mage));
    Unit& mage = m.Add(0, {3000, -3000});
    Unit& knight = m.Add(1, {3000, -2800});
    Unit& behind = m.Add(3, {3000, -2600});
    m.sim.Step();
    ASSERT_TRUE(m.sim.CommandCastTarget(0, 1, knight.id)); // Frost Bind: 1.2 s
    ASSERT_TRUE(m.sim.CommandMove(1, 3000, -2000));
    ASSERT_FALSE(m.sim.CommandCast(1, 0, 3000, -3000)) << "a stunned champion casts";
    const Vec2 held = knight.position;
    for (int k = 0; k < kStepsPerSecond; ++k)
        m.sim.Step();
    EXPECT_EQ(knight.position.x, held.x);
    EXPECT_EQ(knight.position.z, held.z);
    for (int k = 0; k < kStepsPerSecond; ++k)
        m.sim.Step();
    EXPECT_NE(knight.position.z, held.z) << "the stun ended";

    // The bolt flies north: the knight (nearer) takes it, the one behind does not.
    knight.position = {3000, -2800};
    behind.position = {3000, -2600};
    m.sim.CommandStop(1);
    const int knightBefore = knight.health, behindBefore = behind.health;
    ASSERT_TRUE(m.sim.CommandCast(0, 0, 3000, -2000));
    for (int k = 0; k < kStepsPerSecond; ++k)
        m.sim.Step();
    EXPECT_LT(knight.health, knightBefore);
    EXPECT_EQ(behind.health, behindBefore);

    // Arcane Ward on itself absorbs a strike of the knight's.
    ASSERT_FALSE(m.sim.CommandCastTarget(0, 3, 0)); // an Ally ability: 0 is no ally
    EXPECT_THAT(m.log.str(), HasSubstr("is not an allied champion"));
    ASSERT_TRUE(m.sim.CommandCastTarget(0, 3, mage.id));
    const int health = mage.health;
    ASSERT_TRUE(m.sim.CommandAttack(1, mage.id));
    for (int k = 0; k < 2 * kStepsPerSecond; ++k)
        m.sim.Step();
    EXPECT_EQ(mage.health, health);
    EXPECT_LT(mage.barrier, Champion(ChampionId::Mage).abilities[3].damage);
}

// ---- Messages -------------------------------------------------------------------------------

// Three minutes of ten bots of every champion: the same seed gives the same bytes, roster and
// per-player messages included; every champion spawn and every ranged champion's missile is
// named, every gold message goes to a slot with a champion.
TEST(ServerRosterMessages, SameSeedSameMessagesAndEverySpawnNamed)
{
    const auto play = [](std::vector<std::uint8_t>& all, int& named, int& missiles) {
        std::ostringstream log;
        SimulationSetup setup;
        setup.seed = 11;
        for (int slot = 0; slot < kSlotCount; ++slot)
            setup.champions[std::size_t(slot)] = static_cast<ChampionId>(slot % kChampionCount);
        Simulation sim(setup, Testing::OpenMap(), log);
        for (int step = 0; step < 3 * 60 * kStepsPerSecond; ++step) {
            for (const auto& m : sim.Step()) {
                all.insert(all.end(), m.begin(), m.end());
                if (TypeOf(m) == PacketType::Spawn) {
                    const auto spawn = Read<SpawnPacket>(m);
                    const Unit* unit = sim.FindUnit(spawn.unitId);
                    missiles += unit && unit->look && spawn.kind == std::uint64_t(UnitKind::Missile);
                }
            }
            for (const auto& m : sim.RosterMessages()) {
                all.insert(all.end(), m.begin(), m.end());
                if (TypeOf(m) == PacketType::UnitChampion) {
                    const Unit* unit = sim.FindUnit(Read<UnitChampionPacket>(m).unitId);
                    named += unit && unit->kind == UnitKind::Missile;
                }
                // Never about a champion the clients do not have (a dead one shopping): only
                // its player hears of that.
                if (TypeOf(m) == PacketType::Inventory || TypeOf(m) == PacketType::UnitLevel) {
                    const Unit* unit = sim.FindUnit(ByteReader(m).U32(16)); // both begin with the unit
                    EXPECT_TRUE(unit && unit->alive) << "type " << TypeOf(m);
                }
            }
            for (const auto& [slot, m] : sim.SlotMessages()) {
                EXPECT_NE(sim.ChampionOfSlot(slot), 0u);
                all.push_back(std::uint8_t(slot));
                all.insert(all.end(), m.begin(), m.end());
            }
        }
    };
    std::vector<std::uint8_t> first, second;
    int named = 0, missiles = 0, ignored = 0;
    play(first, named, missiles);
    play(second, ignored, ignored);
    EXPECT_TRUE(first == second);
    EXPECT_GT(missiles, 10);
    EXPECT_EQ(named, missiles);
}

} // namespace
} // namespace Dravo::Server
