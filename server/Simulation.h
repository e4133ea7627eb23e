// The match itself, free of any network: champions, towers, minion waves, missiles,
// abilities, deaths and respawns, advanced in whole steps of 1/60 s; bots (Bots.h) play the
// slots without a player. The match ends when a team's base building falls. Each step yields its messages for the clients (frame marker first)
// as serialized packets. Deterministic: the same seed and the same commands give the same bytes.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Bots.h"
#include "MapLayout.h"
#include "Pathfinder.h"

namespace Dravo::Server {

constexpr int kStepsPerSecond = 60;
constexpr int kSlotCount = 10;
// Unit ids start high: the client keys particle effects by its count of applied frames in the
// same map as units, so low unit ids would collide with them.
constexpr std::uint64_t kFirstUnitId = 0x40000000;

// Prefab kinds of the spawn message.
enum class UnitKind : std::uint64_t { Marker = 0, Tower = 1, Champion = 2, Missile = 3, Minion = 4 };
const char* KindName(UnitKind kind);

// What a unit of a kind starts with. Distances in map units (the map is 6000 across).
struct UnitStats {
    std::int32_t health; // hit points, also the maximum
    float speed;         // units per second; 0 for units that stay where they are
    float attackRange;   // centre to centre
    int attackDamage;    // hit points per strike, before the 90 % to 110 % roll
    int attackPeriod;    // steps between strikes (60 a second)
    float sightRange;    // how far a unit looks for enemies (minions, towers, bots)
};
const UnitStats& Stats(UnitKind kind);

// The four abilities: Q (0) and E (2) at a ground point, W (1) and R (3) at a unit.
struct AbilityInfo {
    bool targetsUnit;
    float range;
    int damage;
    int cooldownMs;
    const char* particle; // particle system file in the game archives
};
const AbilityInfo& Ability(int slot);

// The clip the clients play for a unit, as the messages sent so far set it: a spawn with its
// idle message starts Idle (a missile has none), a move Run, an idle Idle, an attack Attack.
// Clients switch clips only on a new name, so a message for the clip already playing is not sent.
enum class ShownClip { None, Idle, Run, Attack };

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
    std::array<int, 4> cooldown{}; // steps left per ability
    int thinkTimer = 0; // steps until the bot playing it looks around again

    // The lane a champion is sent to, the one a minion walks or the one a tower guards;
    // `waypoint` is the minion's next point on it (LaneWaypoints).
    int lane = 1;
    std::size_t waypoint = 1;

    // Missiles
    std::uint64_t source = 0;

    // Base buildings: towers whose fall ends the match. Shielded (no damage, nobody's target)
    // while the team still has a lane tower standing in every lane.
    bool baseBuilding = false;
    bool shielded = false;

    // Message bookkeeping: only what changed for the clients is sent. A unit standing still
    // gets no move or idle message after the one idle that tells of its stop.
    bool announced = false;   // spawn message sent
    bool moved = false;       // moved in this step
    bool wasMoving = false;   // moved in the previous step
    bool statsDirty = true;   // health or maximum changed since the last stats message
    bool attackDue = false;   // struck or cast since the last step's messages
    ShownClip shownClip = ShownClip::None;
};

struct SimulationSetup {
    std::uint32_t seed = 1;
    std::array<bool, kSlotCount> humanSlots{}; // slots with a connected player
    int botCount = kSlotCount;                 // bots for empty slots, lowest slots first
    bool towers = true;                        // lane towers and base buildings
    int buildingHealthPercent = 100;           // health of towers and base buildings, in % of the table
    bool minionWaves = true;
    int firstWaveStep = 2 * kStepsPerSecond;
    int waveInterval = 30 * kStepsPerSecond;
};

class Simulation {
public:
    using Message = std::vector<std::uint8_t>;

    // `log` receives one line per notable event.
    Simulation(const SimulationSetup& setup, Pathfinder pathfinder, std::ostream& log);

    // ---- Commands of the player in `slot` (checked here: an unknown slot, a dead or missing
    // champion, a bad target or a point off the map is refused with a log line). True when
    // the order was taken.
    bool CommandMove(int slot, float x, float z);
    bool CommandAttack(int slot, std::uint64_t target);
    bool CommandStop(int slot);
    bool CommandCast(int slot, int ability, float x, float z);
    bool CommandCastTarget(int slot, int ability, std::uint64_t target);
    // A player left or came back: bots play the slots without a player.
    void SetBot(int slot, bool bot);

    // Advances one step and returns its messages: a frame marker, then spawns (each but a
    // missile's with its idle), moves and idles, attack animations, effects, cooldowns, stats,
    // despawns, and in the step a base building falls the match end (MatchEndPacket). Unit
    // states go out only when they change: a move for each step a unit walks, one idle when it
    // stops, an attack when its clip is not the attack already, stats when health changed.
    const std::vector<Message>& Step();

    // ---- Setup for tests and benchmarks
    std::uint64_t AddMinion(int team, int lane, Vec2 position);
    std::uint64_t AddTower(int team, Vec2 position, int lane = 1);
    std::uint64_t AddBaseBuilding(int team, Vec2 position);
    std::uint64_t AddChampion(int slot, bool bot, Vec2 position);
    std::uint64_t AddMissile(std::uint64_t source, std::uint64_t target, int damage);

    // ---- Queries
    Unit* FindUnit(std::uint64_t id);
    const Unit* FindUnit(std::uint64_t id) const;
    const std::map<std::uint64_t, Unit>& Units() const { return units_; }
    // The champion of `slot`, or 0 when that slot has none.
    std::uint64_t ChampionOfSlot(int slot) const;
    std::uint64_t StepCount() const { return step_; }
    // The base building of `team`, or 0 when it has none (fallen, or a setup without towers).
    std::uint64_t BaseBuildingOf(int team) const;
    // The team that won, from the step its enemy's base building fell; nullopt until then.
    std::optional<int> Winner() const { return winner_; }
    const Pathfinder& Paths() const { return pathfinder_; }
    // Whether `self` may attack or target unit `id`: alive, not a missile, not shielded, of the
    // other team.
    bool IsEnemyTarget(const Unit& self, std::uint64_t id) const;
    // The nearest enemy of `self` within `range`, ties to the lower id; with `minionsFirst`
    // the nearest minion when there is one. Null when none is in range.
    const Unit* NearestEnemy(const Unit& self, float range, bool minionsFirst) const;

private:
    Unit& NewUnit(UnitKind kind, int team, Vec2 position);
    Unit* FindChampion(int slot, const char* command);
    bool CastAbility(Unit& caster, int ability, Vec2 point, Unit* target);
    int RollDamage(int base);

    void SpawnWave();
    void RespawnChampions();
    void ActUnit(Unit& unit);
    void ActMissile(Unit& missile);
    void MoveAlong(Unit& unit, Vec2 goal, float stopDistance);
    void PlanPath(Unit& unit, Vec2 goal);
    void Strike(Unit& attacker, Unit& victim);
    void Damage(Unit& victim, int amount);
    void FollowLane(Unit& unit);
    void RemoveDead();
    void UpdateShields();
    void EmitUnitStates();

    template <class P> void Emit(std::vector<Message>& list, const P& packet);

    SimulationSetup setup_;
    Pathfinder pathfinder_;
    std::ostream& log_;
    std::mt19937 random_; // the one stream of the match: damage rolls, bot timers and bot choices
    std::map<std::uint64_t, Unit> units_; // id order is the order of every pass
    std::uint64_t nextId_ = kFirstUnitId;
    std::uint64_t step_ = 0;
    int waveCount_ = 0;
    std::optional<int> winner_;
    Bots bots_;

    std::vector<Message> out_;
    std::vector<Message> spawns_, states_, attacks_, actions_, stats_, despawns_;
};

} // namespace Dravo::Server
