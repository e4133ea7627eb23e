// The match's units: creation, lookups and the enemy queries.
#include "World.h"

#include <algorithm>
#include <cmath>

#include "Growth.h"

namespace Dravo::Server {

namespace {

void SetStats(Unit& unit, const UnitStats& stats)
{
    unit.health = unit.maxHealth = stats.health;
    unit.speed = stats.speed;
    unit.attackRange = stats.attackRange;
    unit.attackDamage = stats.attackDamage;
    unit.attackPeriod = stats.attackPeriod;
    unit.sightRange = stats.sightRange;
}

// `health` scaled by the setup's building health, at least 1.
std::int32_t BuildingHealth(std::int32_t health, int percent)
{
    // Multiplied in 64 bits, as 80000 hit points would overflow 32 bits from 26844 percent on.
    // 34000 at 50 percent gives 17000; 0 percent gives 1, so a building does not start at zero
    // health.
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, std::int64_t(health) * percent / 100));
}

} // namespace

// Health is tested besides `alive`, so a unit at 0 health is no target even while its flag is
// still set. The test runs one way: of `self` only the team counts.
bool IsEnemy(const Unit& self, const Unit& other)
{
    return other.alive && other.health > 0 && other.kind != UnitKind::Missile && other.kind != UnitKind::Marker &&
           !other.shielded && other.team != self.team;
}

World::World(Pathfinder paths) : paths_(std::move(paths)) {}

// ---- Creation -------------------------------------------------------------------------------

Unit& World::NewUnit(UnitKind kind, int team, Vec2 position)
{
    // Ids only grow, so the new unit goes to the end of the map, and a loop over the units that
    // adds one will reach it too. References to other units stay valid.
    Unit& unit = units_[nextId_];
    unit.id = nextId_++;
    unit.kind = kind;
    unit.team = team;
    unit.position = position;
    SetStats(unit, Stats(kind));
    return unit;
}

Unit& World::AddMinion(int team, int lane, Vec2 position)
{
    Unit& u = NewUnit(UnitKind::Minion, team, position);
    u.lane = std::clamp(lane, 0, kLaneCount - 1);
    u.waypoint = 1;
    return u;
}

Unit& World::AddTower(int team, Vec2 position, int lane, int healthPercent)
{
    Unit& u = NewUnit(UnitKind::Tower, team, position);
    u.lane = std::clamp(lane, 0, kLaneCount - 1);
    u.health = u.maxHealth = BuildingHealth(u.maxHealth, healthPercent);
    return u;
}

Unit& World::AddBaseBuilding(int team, Vec2 position, int healthPercent)
{
    Unit& u = NewUnit(UnitKind::Tower, team, position);
    // Replaces the lane tower's row from NewUnit and must come before the scaling, which starts
    // from maxHealth: 80000 at 50 percent becomes 40000.
    SetStats(u, BaseBuildingStats());
    u.health = u.maxHealth = BuildingHealth(u.maxHealth, healthPercent);
    u.baseBuilding = true;
    return u;
}

Unit& World::AddChampion(int slot, bool bot, Vec2 position, int thinkTimer, ChampionId champion)
{
    Unit& u = NewUnit(UnitKind::Champion, SlotTeam(slot), position);
    u.slot = slot;
    u.bot = bot;
    // Slots 0 and 1 share lane 0; as teams alternate by slot, such a pair are opponents.
    u.lane = (slot / 2) % kLaneCount;
    u.thinkTimer = thinkTimer;
    u.champion = champion;
    u.gold = kStartingGold;
    RefreshStats(u);
    // Filled after the refresh, so the champion starts at full health whatever maximum that
    // leaves.
    u.health = u.maxHealth;
    return u;
}

// When the source is gone the missile is still made, for team 0 at a default position. `from` can
// be read after NewUnit because adding to a map moves no element.
Unit& World::AddMissile(std::uint64_t source, std::uint64_t target, int damage)
{
    const Unit* from = FindUnit(source);
    const int team = from ? from->team : 0;
    const Vec2 position = from ? from->position : Vec2{};
    Unit& u = NewUnit(UnitKind::Missile, team, position);
    u.attackDamage = damage;
    u.source = source;
    u.target = target;
    if (from && from->kind == UnitKind::Champion)
        u.look = from->champion;
    return u;
}

// ---- Lookups --------------------------------------------------------------------------------

std::uint64_t World::ChampionOfSlot(int slot) const
{
    // 0 can stand for none because ids start at kFirstUnitId.
    for (const auto& [id, unit] : units_)
        if (unit.kind == UnitKind::Champion && unit.slot == slot)
            return id;
    return 0;
}

std::uint64_t World::BaseBuildingOf(int team) const
{
    for (const auto& [id, unit] : units_)
        if (unit.baseBuilding && unit.team == team)
            return id;
    return 0;
}

bool World::IsEnemyTarget(const Unit& self, std::uint64_t id) const
{
    const Unit* other = FindUnit(id);
    return other && IsEnemy(self, *other);
}

// Towers ask with `minionsFirst`: they prefer minions to champions. A unit farther along x or
// z alone than both best distances so far cannot be nearer: it is passed over without taking
// its distance (the search runs for every minion and tower each step; the distance is exact
// only through hypot, which is never below either side).
const Unit* World::NearestEnemy(const Unit& self, float range, bool minionsFirst, const TeamVision* sight) const
{
    const Unit* best = nullptr;
    const Unit* bestMinion = nullptr;
    float bestDistance = range, bestMinionDistance = range;
    for (const auto& [id, other] : units_) {
        if (!IsEnemy(self, other))
            continue;
        // The larger bound is used so that a close champion does not hide a minion: with a
        // champion at 200, no minion yet and a range of 750, a minion at 500 is still measured.
        const float reach = std::max(bestDistance, bestMinionDistance);
        const float dx = std::abs(self.position.x - other.position.x);
        const float dz = std::abs(self.position.z - other.position.z);
        if (dx > reach || dz > reach)
            continue;
        // Unseen enemies drop out before they can tighten a bound and shut out a visible one
        // farther away.
        if (sight && !sight->Sees(other.position.x, other.position.z))
            continue;
        float d = self.position.DistanceTo(other.position);
        // The first find may lie exactly at `range`; later ones must be strictly nearer, so ties
        // stay with the lower id, which the map yields first.
        if (d <= bestDistance && (!best || d < bestDistance)) {
            best = &other;
            bestDistance = d;
        }
        if (other.kind == UnitKind::Minion && d <= bestMinionDistance && (!bestMinion || d < bestMinionDistance)) {
            bestMinion = &other;
            bestMinionDistance = d;
        }
    }
    return minionsFirst && bestMinion ? bestMinion : best;
}

} // namespace Dravo::Server
