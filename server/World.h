// The units of a match and the ground they stand on: creation with the stats of their kind,
// ids, lookups, and the questions rules and bots ask of them (who is an enemy, the nearest one).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game/Champions.h"
#include "game/Items.h"
#include "MapLayout.h"
#include "navmesh/Sight.h"
#include "Pathfinder.h"
#include "Tables.h"

namespace Dravo::Server {

constexpr int kStepsPerSecond = 60;
constexpr int kSlotCount = 10;
// Unit ids start high. Our client keeps units and effects apart, but a client that keys the
// effects it shows by its count of applied frames in the same map as units would lose effects or
// units to low ids that collide with those counts.
constexpr std::uint64_t kFirstUnitId = 0x40000000;

constexpr std::array<std::int32_t, kInventorySlots> EmptyInventory()
{
    std::array<std::int32_t, kInventorySlots> items{};
    items.fill(kNoItem);
    return items;
}

// The team a slot's champion plays for: the slots alternate.
constexpr int SlotTeam(int slot)
{
    return slot % 2;
}

struct Unit {
    std::uint64_t id = 0;
    UnitKind kind = UnitKind::Marker;
    std::int32_t team = 0;
    Vec2 position;
    float facing = 0; // degrees about the vertical axis; 0 looks toward +z
    std::int32_t health = 0, maxHealth = 0;
    float speed = 0;       // units per second
    float attackRange = 0; // centre to centre
    int attackDamage = 0;
    int attackPeriod = 0;  // steps between strikes
    int attackTimer = 0;   // steps until the next strike may happen
    float sightRange = 0;  // minions and towers look for enemies this far
    bool moved = false;    // walked, flew or dashed in this step

    // Orders: attack `target`, else walk to `goal`.
    std::uint64_t target = 0;
    std::optional<Vec2> goal;
    std::vector<Vec2> path; // waypoints toward goal
    std::size_t pathIndex = 0;
    // The point the way in `path` was planned for; none while there is no plan. A way walked to
    // its end stays planned, so that a goal it cannot reach is not planned for again each step.
    std::optional<Vec2> pathGoal;

    // Champions
    int slot = -1;
    bool bot = false;
    bool alive = true;
    int respawnTimer = 0; // steps
    std::array<int, kAbilitySlots> cooldown{}; // steps left per ability slot
    int thinkTimer = 0; // steps until the bot playing it looks around again
    ChampionId champion = kDefaultChampion; // its row of the roster
    int level = 1;
    int experience = 0; // gained within its level
    int gold = 0;
    std::array<std::int32_t, kInventorySlots> items = EmptyInventory();
    // The unit whose damage brought its health to 0 (a missile's source): the last hit's credit.
    std::uint64_t lastHitBy = 0;

    // Conditions an ability puts on a unit, in steps left; each ends at 0.
    int stunSteps = 0;    // no walking, striking or casting
    int slowSteps = 0;    // runs `slowPercent` % slower
    int slowPercent = 0;
    int buffSteps = 0;    // strikes and runs `buffPercent` % faster
    int buffPercent = 0;
    int barrier = 0;      // hit points of damage it absorbs (a Shield ability)
    int barrierSteps = 0;

    // The lane a champion is sent to, the one a minion walks or the one a tower guards;
    // `waypoint` is the minion's next point on it (LaneWaypoints).
    int lane = 1;
    std::size_t waypoint = 1;

    // Missiles
    std::uint64_t source = 0;
    // The champion whose missile it is (its look on the clients); none for a tower's.
    std::optional<ChampionId> look;
    // An ability's projectile has no target: it flies toward `goal` and stops at the first
    // enemy within `hitRadius` of it, playing `hitEffect` there.
    float hitRadius = 0;
    EffectKind hitEffect = EffectKind::Hit;

    // Base buildings: towers whose fall ends the match. Shielded (no damage, nobody's target)
    // while the team still has a lane tower standing in every lane.
    bool baseBuilding = false;
    bool shielded = false;
};

// `other` is a unit `self` may attack or target: alive, not a missile, not shielded, of the
// other team.
bool IsEnemy(const Unit& self, const Unit& other);

class World {
public:
    using UnitMap = std::map<std::uint64_t, Unit>; // id order is the order of every pass

    explicit World(Pathfinder paths);

    // ---- Creation: each a new id, with the stats of its kind. Building health is scaled to
    // `healthPercent` of the table (at least 1 hit point).
    Unit& AddMinion(int team, int lane, Vec2 position);
    Unit& AddTower(int team, Vec2 position, int lane, int healthPercent);
    Unit& AddBaseBuilding(int team, Vec2 position, int healthPercent);
    // `thinkTimer`: steps until its bot first looks around. Level 1, the starting gold, no items.
    Unit& AddChampion(int slot, bool bot, Vec2 position, int thinkTimer, ChampionId champion = kDefaultChampion);
    // A missile from `source` (at its position, of its team) flying at `target`; a champion's
    // missile has its look.
    Unit& AddMissile(std::uint64_t source, std::uint64_t target, int damage);

    // ---- Lookups
    Unit* FindUnit(std::uint64_t id)
    {
        auto it = units_.find(id);
        return it == units_.end() ? nullptr : &it->second;
    }
    const Unit* FindUnit(std::uint64_t id) const
    {
        auto it = units_.find(id);
        return it == units_.end() ? nullptr : &it->second;
    }
    UnitMap& Units() { return units_; }
    const UnitMap& Units() const { return units_; }
    const Pathfinder& Paths() const { return paths_; }
    // The champion of `slot`, or 0 when that slot has none.
    std::uint64_t ChampionOfSlot(int slot) const;
    // The base building of `team`, or 0 when it has none (fallen, or a setup without towers).
    std::uint64_t BaseBuildingOf(int team) const;
    // The id the next unit will get: every unit added later has this one or a higher one.
    std::uint64_t NextId() const { return nextId_; }
    // Whether `self` may attack or target unit `id` (IsEnemy).
    bool IsEnemyTarget(const Unit& self, std::uint64_t id) const;
    // The nearest enemy of `self` within `range`, ties to the lower id; with `minionsFirst`
    // the nearest minion when there is one; with `sight` only the enemies it sees. Null when
    // none is in range.
    const Unit* NearestEnemy(const Unit& self, float range, bool minionsFirst, const TeamVision* sight = nullptr) const;

private:
    Unit& NewUnit(UnitKind kind, int team, Vec2 position);

    Pathfinder paths_;
    UnitMap units_;
    std::uint64_t nextId_ = kFirstUnitId;
};

} // namespace Dravo::Server
