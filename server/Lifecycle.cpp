// Waves, respawns, deaths, shields and the end of the match.
#include "Lifecycle.h"

#include <algorithm>
#include <ostream>

#include "Bots.h"
#include "Growth.h"
#include "Movement.h"

namespace Dravo::Server {

namespace {

// A champion waits longer the higher its level: 5 s at level 1, 2 s more for each level after
// (39 s at level 18), so a fight lost late in the match costs the team more.
constexpr int RespawnSteps(int level)
{
    return (5 + 2 * (ClampLevel(level) - 1)) * kStepsPerSecond;
}
// Reaches past both the spawn circle at 250 units and the base building at 600.
constexpr float kFountainRadius = 700;
constexpr int kMinionsPerLane = 3;

} // namespace

void Lifecycle::SpawnWave(MatchState& match)
{
    ++waveCount_;
    for (int team = 0; team < 2; ++team) {
        for (int lane = 0; lane < kLaneCount; ++lane) {
            const std::vector<Vec2> line = LaneWaypoints(team, lane);
            // The minions start in single file along the lane, the leader first: 450, 360 and 270
            // units from the base.
            for (int k = 0; k < kMinionsPerLane; ++k)
                match.world.AddMinion(team, lane, PointAlong(line, 450.0f - 90.0f * float(k)));
        }
    }
    match.log << "minion wave " << waveCount_ << " spawned\n";
}

void Lifecycle::RespawnChampions(MatchState& match, Bots& bots)
{
    for (auto& [id, unit] : match.world.Units()) {
        // The timer is the last test, so it ticks for dead champions only, once a call; calling
        // this more than once a step would shorten the wait.
        if (unit.kind != UnitKind::Champion || unit.alive || --unit.respawnTimer > 0)
            continue;
        unit.alive = true;
        // Health is filled and conditions are cleared before the refresh: the speed then comes out
        // unslowed, and any change of maximum moves health with it.
        unit.health = unit.maxHealth;
        unit.stunSteps = unit.slowSteps = unit.buffSteps = unit.barrierSteps = unit.barrier = 0;
        RefreshStats(unit);
        match.events.statsChanged.push_back(id);
        unit.position = ChampionSpawn(unit.slot);
        unit.target = 0;
        unit.goal.reset();
        DropPath(unit);
        bots.Respawned(id);
        match.log << "champion " << id << " respawned\n";
    }
}

void Lifecycle::HealAtFountain(MatchState& match, Unit& champion, std::uint64_t step)
{
    if (champion.position.DistanceTo(kBase[champion.team]) < kFountainRadius &&
        champion.health < champion.maxHealth && step % 12 == 0) {
        champion.health = std::min(champion.maxHealth, champion.health + champion.maxHealth / 100);
        match.events.statsChanged.push_back(champion.id);
    }
}

void Lifecycle::RemoveDead(MatchState& match)
{
    World::UnitMap& units = match.world.Units();
    for (auto it = units.begin(); it != units.end();) {
        Unit& unit = it->second;
        // A champion already waiting to respawn is passed over, so its death is reported and
        // rewarded once.
        if (!unit.alive || unit.health > 0) {
            ++it;
            continue;
        }
        // A missile that lands just goes; everything else shows its death where it fell.
        if (unit.kind == UnitKind::Missile) {
            match.events.happened.push_back(UnitLeft{unit.id, unit.position, std::nullopt});
        } else {
            match.events.happened.push_back(UnitLeft{unit.id, unit.position, EffectKind::Death});
            match.log << "unit " << unit.id << " died: " << KindName(unit.kind) << " of team " << unit.team << '\n';
            // Comes before the erase and the change of alive, while the victim's position, level
            // and lastHitBy can still be read.
            RewardDeath(match, unit);
        }
        // Only the first fall counts: if both base buildings drop in one step, the one met first
        // in the map loses.
        if (unit.baseBuilding && !winner_) {
            winner_ = 1 - unit.team;
            match.log << "match ended: team " << *winner_ << " won\n";
            match.events.happened.push_back(MatchEnded{*winner_});
        }
        // Champions stay in the map, which keeps their level, gold and items. Other units are
        // erased, and erase hands back the next iterator, so the loop must not advance again.
        if (unit.kind == UnitKind::Champion) {
            unit.alive = false;
            unit.respawnTimer = RespawnSteps(unit.level);
            unit.moved = false;
            ++it;
        } else {
            it = units.erase(it);
        }
    }
}

void Lifecycle::UpdateShields(MatchState& match)
{
    std::array<std::array<bool, kLaneCount>, 2> guarded{};
    for (const auto& [id, unit] : match.world.Units()) {
        // Tests health, so a tower at 0 no longer guards its lane even before RemoveDead erases
        // it. One standing tower is enough for a lane.
        if (unit.kind == UnitKind::Tower && !unit.baseBuilding && unit.health > 0)
            guarded[std::size_t(unit.team & 1)][std::size_t(unit.lane)] = true;
    }
    for (auto& [id, unit] : match.world.Units()) {
        if (!unit.baseBuilding)
            continue;
        const auto& lanes = guarded[std::size_t(unit.team & 1)];
        const bool shielded = std::all_of(lanes.begin(), lanes.end(), [](bool g) { return g; });
        // Logs only when the shield drops, not while it stays down.
        if (unit.shielded && !shielded)
            match.log << "base building " << id << " of team " << unit.team << " can be attacked now\n";
        unit.shielded = shielded;
    }
}

} // namespace Dravo::Server
