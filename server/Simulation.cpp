// The match rules: orders, combat, abilities, waves, deaths, and the messages of each step.
//
// Sections: Tables (unit kinds, abilities) · Setup · Commands · Abilities · Step · Walking ·
// Combat · Deaths and messages. The bots' play is in Bots.cpp.
#include "Simulation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <ostream>

#include "net/Packets.h"

namespace Dravo::Server {

using namespace Dravo::Networking;

namespace {

constexpr float kStepSeconds = 1.0f / kStepsPerSecond;
constexpr int kRespawnSteps = 5 * kStepsPerSecond;
constexpr float kFountainRadius = 700;
constexpr int kMinionsPerLane = 3;
constexpr float kMinionLaneReach = 60; // this close to a lane point a minion heads for the next
constexpr int kBotThinkSteps = 12;     // a bot looks around five times a second

// ---- Tables ---------------------------------------------------------------------------------

// Unit table, indexed by UnitKind. A missile's damage is that of the strike that fired it.
constexpr UnitStats kUnitStats[] = {
    // health (hp), speed (units/s), attack range (units), attack damage (hp),
    // attack period (steps), sight range (units)
    {0, 0, 0, 0, 0, 0},           // Marker: never added
    {2500, 0, 750, 90, 72, 750},  // Tower
    {600, 340, 300, 45, 54, 800}, // Champion
    {1, 1500, 0, 0, 0, 0},        // Missile
    {220, 280, 180, 14, 60, 550}, // Minion
};
static_assert(std::size(kUnitStats) == static_cast<std::size_t>(UnitKind::Minion) + 1, "one row per UnitKind");
// A base building is a tower (kind and prefab) that stands three times as long.
constexpr UnitStats kBaseBuildingStats = {7500, 0, 750, 90, 72, 750};

// Ability table: Q blast at a point, W spark on a unit, E dash toward a point, R blast on a unit.
constexpr AbilityInfo kAbilities[4] = {
    {false, 900, 120, 6000, "Persons/ChessPerson\\blast.pts"},
    {true, 700, 150, 8000, "Persons/ChessPerson\\spark.pts"},
    {false, 450, 0, 10000, "Persons/ChessPerson\\spark.pts"},
    {true, 800, 300, 40000, "Persons/ChessPerson\\blast.pts"},
};
constexpr float kBlastRadius = 250;
constexpr const char* kHitEffect = "Persons/ChessPerson\\hit.pts";     // a missile lands
constexpr const char* kDeathEffect = "Persons/ChessPerson\\death.pts"; // a unit dies

float FacingToward(Vec2 from, Vec2 to, float otherwise)
{
    float dx = to.x - from.x, dz = to.z - from.z;
    if (dx == 0 && dz == 0)
        return otherwise;
    return std::atan2(dx, dz) * 57.29578f;
}

// A move or idle message with the unit's position and facing; ids travel as their low 32 bits.
template <class P> P StateMessage(const Unit& unit)
{
    P packet;
    packet.unitId = static_cast<std::uint32_t>(unit.id);
    packet.x = unit.position.x;
    packet.z = unit.position.z;
    packet.facing = unit.facing;
    return packet;
}

// `other` is a unit `self` may attack or target: alive, not a missile, not shielded, of the
// other team.
bool IsEnemy(const Unit& self, const Unit& other)
{
    return other.alive && other.health > 0 && other.kind != UnitKind::Missile && other.kind != UnitKind::Marker &&
           !other.shielded && other.team != self.team;
}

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
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, std::int64_t(health) * percent / 100));
}

std::uint32_t Health32(std::int32_t value)
{
    return static_cast<std::uint32_t>(std::max(0, value));
}

// Forgets the unit's way and the goal it was planned for: the next walk plans a new one.
void DropPath(Unit& unit)
{
    unit.path.clear();
    unit.pathIndex = 0;
    unit.pathGoal.reset();
}

} // namespace

const char* KindName(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Tower: return "tower";
    case UnitKind::Champion: return "champion";
    case UnitKind::Missile: return "missile";
    case UnitKind::Minion: return "minion";
    default: return "marker";
    }
}

const UnitStats& Stats(UnitKind kind)
{
    assert(static_cast<std::size_t>(kind) < std::size(kUnitStats));
    return kUnitStats[static_cast<std::size_t>(kind)];
}

const AbilityInfo& Ability(int slot)
{
    return kAbilities[std::clamp(slot, 0, 3)];
}

// ---- Setup ----------------------------------------------------------------------------------

Simulation::Simulation(const SimulationSetup& setup, Pathfinder pathfinder, std::ostream& log)
    : setup_(setup), pathfinder_(std::move(pathfinder)), log_(log), random_(setup.seed)
{
    if (setup_.towers) {
        for (const TowerSpot& spot : TowerSpots())
            AddTower(spot.team, spot.position, spot.lane);
        for (int team = 0; team < 2; ++team)
            AddBaseBuilding(team, BaseBuildingSpot(team));
    }
    int bots = setup_.botCount;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (setup_.humanSlots[std::size_t(slot)]) {
            AddChampion(slot, false, ChampionSpawn(slot));
        } else if (bots > 0) {
            --bots;
            AddChampion(slot, true, ChampionSpawn(slot));
        }
    }
}

// A unit of `kind` with the stats of its kind.
Unit& Simulation::NewUnit(UnitKind kind, int team, Vec2 position)
{
    Unit& unit = units_[nextId_];
    unit.id = nextId_++;
    unit.kind = kind;
    unit.team = team;
    unit.position = position;
    SetStats(unit, Stats(kind));
    return unit;
}

std::uint64_t Simulation::AddMinion(int team, int lane, Vec2 position)
{
    Unit& u = NewUnit(UnitKind::Minion, team, position);
    u.lane = std::clamp(lane, 0, kLaneCount - 1);
    u.waypoint = 1;
    return u.id;
}

std::uint64_t Simulation::AddTower(int team, Vec2 position, int lane)
{
    Unit& u = NewUnit(UnitKind::Tower, team, position);
    u.lane = std::clamp(lane, 0, kLaneCount - 1);
    u.health = u.maxHealth = BuildingHealth(u.maxHealth, setup_.buildingHealthPercent);
    UpdateShields();
    return u.id;
}

std::uint64_t Simulation::AddBaseBuilding(int team, Vec2 position)
{
    Unit& u = NewUnit(UnitKind::Tower, team, position);
    SetStats(u, kBaseBuildingStats);
    u.health = u.maxHealth = BuildingHealth(u.maxHealth, setup_.buildingHealthPercent);
    u.baseBuilding = true;
    UpdateShields();
    return u.id;
}

std::uint64_t Simulation::AddChampion(int slot, bool bot, Vec2 position)
{
    Unit& u = NewUnit(UnitKind::Champion, slot % 2, position);
    u.slot = slot;
    u.bot = bot;
    u.lane = (slot / 2) % kLaneCount;
    u.thinkTimer = int(random_() % kBotThinkSteps); // bots look around at different steps
    return u.id;
}

std::uint64_t Simulation::AddMissile(std::uint64_t source, std::uint64_t target, int damage)
{
    const Unit* from = FindUnit(source);
    Unit& u = NewUnit(UnitKind::Missile, from ? from->team : 0, from ? from->position : Vec2{});
    u.attackDamage = damage;
    u.source = source;
    u.target = target;
    return u.id;
}

Unit* Simulation::FindUnit(std::uint64_t id)
{
    auto it = units_.find(id);
    return it == units_.end() ? nullptr : &it->second;
}

const Unit* Simulation::FindUnit(std::uint64_t id) const
{
    auto it = units_.find(id);
    return it == units_.end() ? nullptr : &it->second;
}

std::uint64_t Simulation::BaseBuildingOf(int team) const
{
    for (const auto& [id, unit] : units_)
        if (unit.baseBuilding && unit.team == team)
            return id;
    return 0;
}

std::uint64_t Simulation::ChampionOfSlot(int slot) const
{
    for (const auto& [id, unit] : units_)
        if (unit.kind == UnitKind::Champion && unit.slot == slot)
            return id;
    return 0;
}

void Simulation::SetBot(int slot, bool bot)
{
    for (auto& [id, unit] : units_) {
        if (unit.kind == UnitKind::Champion && unit.slot == slot) {
            unit.bot = bot;
            log_ << "champion " << id << " of slot " << slot << (bot ? " played by a bot" : " played by its player")
                 << '\n';
        }
    }
}

// ---- Commands -------------------------------------------------------------------------------

Unit* Simulation::FindChampion(int slot, const char* command)
{
    if (slot < 0 || slot >= kSlotCount) {
        log_ << command << " refused: slot " << slot << " out of range\n";
        return nullptr;
    }
    Unit* unit = FindUnit(ChampionOfSlot(slot));
    if (!unit || !unit->alive) {
        log_ << command << " refused: slot " << slot << " has no living champion\n";
        return nullptr;
    }
    return unit;
}

bool Simulation::IsEnemyTarget(const Unit& self, std::uint64_t id) const
{
    const Unit* other = FindUnit(id);
    return other && IsEnemy(self, *other);
}

bool Simulation::CommandMove(int slot, float x, float z)
{
    Unit* unit = FindChampion(slot, "move");
    if (!unit)
        return false;
    if (!IsOnMap(x, z)) {
        log_ << "move refused: point " << x << " " << z << " is off the map\n";
        return false;
    }
    // Planned in the step, once for the last of the orders a step brings (a player may send
    // sixteen a step, each one searching the grid).
    unit->target = 0;
    unit->goal = Vec2{x, z};
    DropPath(*unit);
    return true;
}

bool Simulation::CommandAttack(int slot, std::uint64_t target)
{
    Unit* unit = FindChampion(slot, "attack");
    if (!unit)
        return false;
    if (!IsEnemyTarget(*unit, target)) {
        log_ << "attack refused: unit " << target << " is not an enemy that can be attacked\n";
        return false;
    }
    unit->target = target;
    unit->goal.reset();
    return true;
}

bool Simulation::CommandStop(int slot)
{
    Unit* unit = FindChampion(slot, "stop");
    if (!unit)
        return false;
    unit->target = 0;
    unit->goal.reset();
    DropPath(*unit);
    return true;
}

bool Simulation::CommandCast(int slot, int ability, float x, float z)
{
    Unit* unit = FindChampion(slot, "cast");
    if (!unit)
        return false;
    if (ability < 0 || ability > 3 || Ability(ability).targetsUnit) {
        log_ << "cast refused: ability " << ability << " is not cast at a point\n";
        return false;
    }
    if (!IsOnMap(x, z)) {
        log_ << "cast refused: point " << x << " " << z << " is off the map\n";
        return false;
    }
    return CastAbility(*unit, ability, {x, z}, nullptr);
}

bool Simulation::CommandCastTarget(int slot, int ability, std::uint64_t target)
{
    Unit* unit = FindChampion(slot, "cast");
    if (!unit)
        return false;
    if (ability < 0 || ability > 3 || !Ability(ability).targetsUnit) {
        log_ << "cast refused: ability " << ability << " is not cast at a unit\n";
        return false;
    }
    if (!IsEnemyTarget(*unit, target)) {
        log_ << "cast refused: unit " << target << " is not an enemy that can be targeted\n";
        return false;
    }
    return CastAbility(*unit, ability, FindUnit(target)->position, FindUnit(target));
}

// ---- Abilities ------------------------------------------------------------------------------

bool Simulation::CastAbility(Unit& caster, int ability, Vec2 point, Unit* target)
{
    const AbilityInfo& info = Ability(ability);
    if (caster.cooldown[std::size_t(ability)] > 0) {
        log_ << "cast refused: ability " << ability << " of unit " << caster.id << " is cooling down\n";
        return false;
    }
    const float distance = caster.position.DistanceTo(point);
    if (target && distance > info.range) {
        log_ << "cast refused: unit " << target->id << " is out of range\n";
        return false;
    }
    // Ground points beyond the range are pulled in to it.
    if (!target && distance > info.range) {
        float u = info.range / distance;
        point = {caster.position.x + (point.x - caster.position.x) * u,
                 caster.position.z + (point.z - caster.position.z) * u};
    }

    PlayParticlePacket effect;
    effect.path = info.particle;
    if (ability == 0) { // blast on the ground: every enemy within the radius
        for (auto& [id, other] : units_) {
            if (IsEnemy(caster, other) && other.position.DistanceTo(point) <= kBlastRadius)
                Damage(other, RollDamage(info.damage));
        }
        effect.x = point.x;
        effect.z = point.z;
    } else if (ability == 2) { // dash: as far toward the point as the ground allows
        if (!pathfinder_.IsLineClear(caster.position, point)) {
            log_ << "cast refused: no clear ground toward " << point.x << " " << point.z << '\n';
            return false;
        }
        caster.facing = FacingToward(caster.position, point, caster.facing);
        caster.position = point;
        caster.moved = true;
        DropPath(caster);
        caster.goal.reset();
        effect.unitId = static_cast<std::uint32_t>(caster.id);
    } else { // W and R strike the target
        Damage(*target, RollDamage(info.damage));
        caster.facing = FacingToward(caster.position, target->position, caster.facing);
        effect.unitId = static_cast<std::uint32_t>(target->id);
    }
    Emit(actions_, effect);

    caster.cooldown[std::size_t(ability)] = info.cooldownMs * kStepsPerSecond / 1000;
    CooldownPacket cooldown;
    cooldown.unitId = caster.id;
    cooldown.slot = ability;
    cooldown.remainingMs = info.cooldownMs;
    cooldown.fullMs = info.cooldownMs;
    Emit(actions_, cooldown);
    caster.attackDue = true;
    log_ << "unit " << caster.id << " cast ability " << ability << '\n';
    return true;
}

int Simulation::RollDamage(int base)
{
    return base * int(90 + random_() % 21) / 100; // 90 % to 110 %
}

// ---- Step -----------------------------------------------------------------------------------

template <class P> void Simulation::Emit(std::vector<Message>& list, const P& packet)
{
    list.emplace_back();
    packet.Serialize(list.back());
}

const std::vector<Simulation::Message>& Simulation::Step()
{
    ++step_;
    out_.clear();
    for (auto& [id, unit] : units_) {
        unit.wasMoving = unit.moved;
        unit.moved = false;
    }

    if (setup_.minionWaves && int(step_) >= setup_.firstWaveStep &&
        (int(step_) - setup_.firstWaveStep) % setup_.waveInterval == 0)
        SpawnWave();
    RespawnChampions();

    for (auto& [id, unit] : units_) {
        if (!unit.alive)
            continue;
        if (unit.kind == UnitKind::Missile)
            ActMissile(unit);
        else
            ActUnit(unit);
    }
    RemoveDead();
    UpdateShields();
    EmitUnitStates();

    Emit(out_, HeaderOnlyPacket(PacketType::FrameMarker));
    // Messages of commands given since the last step (casts) are part of this step.
    for (auto* list : {&spawns_, &states_, &attacks_, &actions_, &stats_, &despawns_}) {
        for (Message& m : *list)
            out_.push_back(std::move(m));
        list->clear();
    }
    return out_;
}

void Simulation::SpawnWave()
{
    ++waveCount_;
    for (int team = 0; team < 2; ++team) {
        for (int lane = 0; lane < kLaneCount; ++lane) {
            const std::vector<Vec2> line = LaneWaypoints(team, lane);
            for (int k = 0; k < kMinionsPerLane; ++k)
                AddMinion(team, lane, PointAlong(line, 450.0f - 90.0f * float(k)));
        }
    }
    log_ << "minion wave " << waveCount_ << " spawned\n";
}

void Simulation::RespawnChampions()
{
    for (auto& [id, unit] : units_) {
        if (unit.kind != UnitKind::Champion || unit.alive || --unit.respawnTimer > 0)
            continue;
        unit.alive = true;
        unit.announced = false;
        unit.health = unit.maxHealth;
        unit.statsDirty = true;
        unit.position = ChampionSpawn(unit.slot);
        unit.target = 0;
        unit.goal.reset();
        DropPath(unit);
        bots_.Respawned(id);
        log_ << "champion " << id << " respawned\n";
    }
}

void Simulation::ActUnit(Unit& unit)
{
    if (unit.attackTimer > 0)
        --unit.attackTimer;
    if (unit.kind == UnitKind::Champion) {
        for (int& c : unit.cooldown)
            c = std::max(0, c - 1);
        // Healing at the own base: 5 % of the maximum a second.
        if (unit.position.DistanceTo(kBase[unit.team]) < kFountainRadius && unit.health < unit.maxHealth &&
            step_ % 12 == 0) {
            unit.health = std::min(unit.maxHealth, unit.health + unit.maxHealth / 100);
            unit.statsDirty = true;
        }
        if (unit.bot && --unit.thinkTimer <= 0) {
            unit.thinkTimer = kBotThinkSteps;
            bots_.Think(*this, unit, random_);
        }
    }

    // Minions and towers pick the nearest enemy they see; minions keep walking their lane.
    if (unit.kind == UnitKind::Minion || unit.kind == UnitKind::Tower) {
        const Unit* current = FindUnit(unit.target);
        bool keep = IsEnemyTarget(unit, unit.target) &&
                    current->position.DistanceTo(unit.position) <= unit.sightRange;
        if (!keep) {
            const Unit* enemy = NearestEnemy(unit, unit.sightRange, unit.kind == UnitKind::Tower);
            unit.target = enemy ? enemy->id : 0;
        }
    }

    if (unit.target && !IsEnemyTarget(unit, unit.target))
        unit.target = 0;
    if (unit.target) {
        Unit& victim = *FindUnit(unit.target);
        if (unit.position.DistanceTo(victim.position) <= unit.attackRange) {
            unit.facing = FacingToward(unit.position, victim.position, unit.facing);
            if (unit.attackTimer == 0)
                Strike(unit, victim);
        } else if (unit.speed > 0) {
            MoveAlong(unit, victim.position, unit.attackRange * 0.9f);
        }
        return;
    }
    if (unit.kind == UnitKind::Minion) {
        FollowLane(unit);
        return;
    }
    if (unit.goal) {
        MoveAlong(unit, *unit.goal, 0);
        if (unit.position.DistanceTo(*unit.goal) < 1)
            unit.goal.reset();
    }
}

// ---- Walking --------------------------------------------------------------------------------

// A minion with no enemy in sight walks on toward the enemy base.
void Simulation::FollowLane(Unit& unit)
{
    const LaneStep next = NextLanePoint(unit.team, unit.lane, unit.position, kMinionLaneReach, unit.waypoint);
    if (next.movedOn)
        DropPath(unit);
    if (unit.position.DistanceTo(next.point) >= kMinionLaneReach)
        MoveAlong(unit, next.point, 0);
}

// One step of walking toward `goal` along the pathfinder's waypoints; stops `stopDistance`
// short of it. The way is planned again only when there is none or the goal is not the point
// it was planned for (a victim that moved): a way that ends away from its goal, which cannot be
// reached (inside a rock, beyond a wall), stays walked, where planning it again every step
// searched the grid 60 times a second for as long as the order or the chase lasted.
void Simulation::MoveAlong(Unit& unit, Vec2 goal, float stopDistance)
{
    if (unit.position.DistanceTo(goal) <= stopDistance)
        return;
    if (!unit.pathGoal || unit.pathGoal->x != goal.x || unit.pathGoal->z != goal.z)
        PlanPath(unit, goal);
    float budget = unit.speed * kStepSeconds;
    while (budget > 0 && unit.pathIndex < unit.path.size()) {
        Vec2 next = unit.path[unit.pathIndex];
        float distance = unit.position.DistanceTo(next);
        if (unit.pathIndex + 1 == unit.path.size())
            distance -= stopDistance;
        if (distance <= 0) {
            ++unit.pathIndex;
            continue;
        }
        unit.facing = FacingToward(unit.position, next, unit.facing);
        float walk = std::min(budget, distance);
        float total = unit.position.DistanceTo(next);
        unit.position.x += (next.x - unit.position.x) * walk / total;
        unit.position.z += (next.z - unit.position.z) * walk / total;
        unit.moved = true;
        budget -= walk;
        if (walk >= distance)
            ++unit.pathIndex;
    }
    if (unit.pathIndex >= unit.path.size())
        unit.path.clear();
}

void Simulation::PlanPath(Unit& unit, Vec2 goal)
{
    unit.path = pathfinder_.FindPath(unit.position, goal);
    unit.pathIndex = 0;
    unit.pathGoal = goal;
}

// ---- Combat ---------------------------------------------------------------------------------

void Simulation::Strike(Unit& attacker, Unit& victim)
{
    attacker.attackTimer = attacker.attackPeriod;
    attacker.attackDue = true;
    if (attacker.kind == UnitKind::Tower)
        AddMissile(attacker.id, victim.id, RollDamage(attacker.attackDamage));
    else
        Damage(victim, RollDamage(attacker.attackDamage));
}

void Simulation::Damage(Unit& victim, int amount)
{
    if (amount <= 0 || victim.health <= 0 || victim.shielded)
        return;
    victim.health = std::max(0, victim.health - amount);
    victim.statsDirty = true;
}

void Simulation::ActMissile(Unit& missile)
{
    Unit* target = FindUnit(missile.target);
    if (!target || !target->alive || target->health <= 0) {
        missile.health = 0; // lands on nothing
        return;
    }
    const float distance = missile.position.DistanceTo(target->position);
    const float flight = missile.speed * kStepSeconds;
    missile.facing = FacingToward(missile.position, target->position, missile.facing);
    if (distance <= flight) {
        missile.position = target->position;
        missile.moved = true;
        Damage(*target, missile.attackDamage);
        PlayParticlePacket hit;
        hit.unitId = static_cast<std::uint32_t>(target->id);
        hit.path = kHitEffect;
        Emit(actions_, hit);
        missile.health = 0;
        return;
    }
    missile.position.x += (target->position.x - missile.position.x) * flight / distance;
    missile.position.z += (target->position.z - missile.position.z) * flight / distance;
    missile.moved = true;
}

// Towers ask with `minionsFirst`: they prefer minions to champions.
const Unit* Simulation::NearestEnemy(const Unit& self, float range, bool minionsFirst) const
{
    const Unit* best = nullptr;
    const Unit* bestMinion = nullptr;
    float bestDistance = range, bestMinionDistance = range;
    for (const auto& [id, other] : units_) {
        if (!IsEnemy(self, other))
            continue;
        float d = self.position.DistanceTo(other.position);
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

// ---- Deaths and messages --------------------------------------------------------------------

void Simulation::RemoveDead()
{
    for (auto it = units_.begin(); it != units_.end();) {
        Unit& unit = it->second;
        if (!unit.alive || unit.health > 0) {
            ++it;
            continue;
        }
        if (unit.announced && unit.kind != UnitKind::Missile) {
            PlayParticlePacket death;
            death.x = unit.position.x;
            death.z = unit.position.z;
            death.path = kDeathEffect;
            Emit(actions_, death);
        }
        if (unit.announced) {
            DespawnPacket despawn;
            despawn.id = unit.id;
            Emit(despawns_, despawn);
        }
        if (unit.kind != UnitKind::Missile)
            log_ << "unit " << unit.id << " died: " << KindName(unit.kind) << " of team " << unit.team << '\n';
        if (unit.baseBuilding && !winner_) {
            winner_ = 1 - unit.team;
            log_ << "match ended: team " << *winner_ << " won\n";
            MatchEndPacket end;
            end.winningTeam = *winner_;
            Emit(despawns_, end); // after the building's despawn
        }
        if (unit.kind == UnitKind::Champion) {
            unit.alive = false;
            unit.respawnTimer = kRespawnSteps;
            unit.moved = false;
            ++it;
        } else {
            it = units_.erase(it);
        }
    }
}

// A base building is shielded while its team has a lane tower standing in every lane; once a
// lane has lost all its towers the shield is gone for good (towers are never rebuilt).
void Simulation::UpdateShields()
{
    std::array<std::array<bool, kLaneCount>, 2> guarded{};
    for (const auto& [id, unit] : units_) {
        if (unit.kind == UnitKind::Tower && !unit.baseBuilding && unit.health > 0)
            guarded[std::size_t(unit.team & 1)][std::size_t(unit.lane)] = true;
    }
    for (auto& [id, unit] : units_) {
        if (!unit.baseBuilding)
            continue;
        const auto& lanes = guarded[std::size_t(unit.team & 1)];
        const bool shielded = std::all_of(lanes.begin(), lanes.end(), [](bool g) { return g; });
        if (unit.shielded && !shielded)
            log_ << "base building " << id << " of team " << unit.team << " can be attacked now\n";
        unit.shielded = shielded;
    }
}

void Simulation::EmitUnitStates()
{
    for (auto& [id, unit] : units_) {
        if (!unit.alive) {
            unit.attackDue = false; // a despawned unit shows nothing (a champion waits to respawn)
            continue;
        }
        if (!unit.announced) {
            unit.announced = true;
            SpawnPacket spawn;
            spawn.unitId = id;
            spawn.kind = static_cast<std::uint64_t>(unit.kind);
            spawn.team = unit.team;
            spawn.x = unit.position.x;
            spawn.z = unit.position.z;
            Emit(spawns_, spawn);
            unit.statsDirty = true;
            unit.shownClip = ShownClip::None;
            if (unit.kind != UnitKind::Missile) {
                Emit(spawns_, StateMessage<UnitIdlePacket>(unit)); // starts the idle clip
                unit.shownClip = ShownClip::Idle;
            }
            unit.moved = false;
        } else if (unit.moved) {
            Emit(states_, StateMessage<UnitMovePacket>(unit));
            unit.shownClip = ShownClip::Run;
        } else if (unit.wasMoving) {
            Emit(states_, StateMessage<UnitIdlePacket>(unit));
            unit.shownClip = ShownClip::Idle;
        }
        // The attack clip loops until a move or idle replaces it: a unit striking again while it
        // plays gets no second attack message, which would change nothing on the clients.
        if (unit.attackDue && unit.shownClip != ShownClip::Attack) {
            UnitAttackPacket animation;
            animation.id = id;
            Emit(attacks_, animation);
            unit.shownClip = ShownClip::Attack;
        }
        unit.attackDue = false;
        if (unit.statsDirty && unit.kind != UnitKind::Missile) {
            unit.statsDirty = false;
            UnitStatsPacket stats;
            stats.unitId = static_cast<std::uint32_t>(id);
            stats.health = Health32(unit.health);
            stats.maxHealth = Health32(unit.maxHealth);
            Emit(stats_, stats);
        }
    }
}

} // namespace Dravo::Server
