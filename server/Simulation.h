// The match itself, free of any network: champions, towers, minion waves, missiles,
// abilities, deaths and respawns, advanced in whole steps of 1/60 s; bots (Bots.h) play the
// slots without a player. The match ends when a team's base building falls. Each step yields
// its messages for the clients (frame marker first) as serialized packets. Deterministic: the
// same seed and the same commands give the same bytes.
//
// The simulation only runs a step in order; each job is its own part: the tables (Tables.h),
// the units (World.h), the orders (Orders.h), walking (Movement.h), fighting (Combat.h),
// abilities (Abilities.h), levels, gold and the shop (Growth.h), waves, deaths and the end
// (Lifecycle.h), and the messages (MessageWriter.h), written from what the rules recorded
// (StepEvents.h).
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Bots.h"
#include "game/Champions.h"
#include "Lifecycle.h"
#include "MessageWriter.h"
#include "Orders.h"
#include "Scores.h"
#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

struct SimulationSetup {
    std::uint32_t seed = 1;
    std::array<bool, kSlotCount> humanSlots{}; // slots with a connected player
    int botCount = kSlotCount;                 // bots for empty slots, lowest slots first
    bool towers = true;                        // lane towers and base buildings
    int buildingHealthPercent = 100;           // health of towers and base buildings, in % of the table
    bool minionWaves = true;
    int firstWaveStep = 2 * kStepsPerSecond;
    int waveInterval = 30 * kStepsPerSecond;
    // The champion each slot plays (picked in character select; the knight by default).
    std::array<ChampionId, kSlotCount> champions = DefaultChampions();
    // The name of each slot's player, unique; an empty one is filled at the start: "Player N"
    // for a player, "Bot <champion>" (unique as well) for a bot.
    std::array<std::string, kSlotCount> names{};
    // Whether Step returns the messages of a view that sees everything (tests, replays and
    // tools); the server sends each team its own (TeamMessages) and goes without.
    bool wholeView = true;

    static constexpr std::array<ChampionId, kSlotCount> DefaultChampions()
    {
        std::array<ChampionId, kSlotCount> all{};
        all.fill(kDefaultChampion);
        return all;
    }
};

class Simulation {
public:
    using Message = MessageWriter::Message;
    using SlotMessage = MessageWriter::SlotMessage;

    // `log` receives one line per notable event.
    Simulation(const SimulationSetup& setup, Pathfinder pathfinder, std::ostream& log);

    // ---- Orders of the player in `slot` (checked: an unknown slot, a dead or missing
    // champion, a bad target or a point off the map is refused with a log line). True when
    // the order was taken.
    bool Command(int slot, const Order& order);
    bool CommandMove(int slot, float x, float z) { return Command(slot, MoveOrder{x, z}); }
    bool CommandAttack(int slot, std::uint64_t target) { return Command(slot, AttackOrder{target}); }
    bool CommandStop(int slot) { return Command(slot, StopOrder{}); }
    bool CommandCast(int slot, int ability, float x, float z) { return Command(slot, CastOrder{ability, x, z}); }
    bool CommandCastTarget(int slot, int ability, std::uint64_t target)
    {
        return Command(slot, CastTargetOrder{ability, target});
    }
    bool CommandBuy(int slot, std::int32_t item) { return Command(slot, BuyOrder{item}); }
    bool CommandSell(int slot, int inventorySlot) { return Command(slot, SellOrder{inventorySlot}); }
    // A player left or came back: bots play the slots without a player.
    void SetBot(int slot, bool bot);

    // Advances one step and returns its messages: a frame marker, then spawns (each but a
    // missile's with its idle), moves and idles, attack animations, effects, cooldowns, stats,
    // despawns, and in the step a base building falls the match end (MatchEndPacket). Unit
    // states go out only when they change (MessageWriter). Messages of casts ordered since the
    // last step are part of this one.
    const std::vector<Message>& Step();
    // The step's messages for clients that know the roster (Features::Roster), to follow its
    // messages above in the same frame: champions, their missiles' looks, levels, inventories.
    const std::vector<Message>& RosterMessages() const { return writer_.RosterMessages(); }
    // The step's messages for one player each (its gold), to follow the roster messages.
    const std::vector<SlotMessage>& SlotMessages() const { return writer_.SlotMessages(); }
    // The step's scores and kill feed, for clients that know them (Features::Social).
    const std::vector<Message>& SocialMessages() const { return writer_.SocialMessages(); }
    // The step's messages for the players of `team`: only what the team sees of the enemy
    // (MessageWriter::TeamMessages); the roster messages and the order of sending are there.
    const MessageWriter::TeamMessages& TeamMessages(int team) const { return writer_.ForTeam(team); }

    // What a player joining `team` in the running match needs to show what its team shows
    // (MessageWriter::WriteJoin).
    MessageWriter::JoinMessages JoinMessages(int team) const { return writer_.WriteJoin(team, world_); }

    // ---- Setup for tests and benchmarks
    std::uint64_t AddMinion(int team, int lane, Vec2 position);
    std::uint64_t AddTower(int team, Vec2 position, int lane = 1);
    std::uint64_t AddBaseBuilding(int team, Vec2 position);
    // The champion of the setup's pick for `slot`.
    std::uint64_t AddChampion(int slot, bool bot, Vec2 position);
    std::uint64_t AddMissile(std::uint64_t source, std::uint64_t target, int damage);

    // ---- Queries
    Unit* FindUnit(std::uint64_t id) { return world_.FindUnit(id); }
    const Unit* FindUnit(std::uint64_t id) const { return world_.FindUnit(id); }
    const World::UnitMap& Units() const { return world_.Units(); }
    // The champion of `slot`, or 0 when that slot has none.
    std::uint64_t ChampionOfSlot(int slot) const { return world_.ChampionOfSlot(slot); }
    std::uint64_t StepCount() const { return step_; }
    // The name slot `slot` goes by in this match (the setup's, or its default).
    const std::string& SlotName(int slot) const { return names_[std::size_t(slot)]; }
    const Scoreboard& Scores() const { return scoreboard_; }
    // One line per slot with a champion: `score: slot 0 "Den" 3/1/2 cs 41` (kills, deaths,
    // assists, minions killed).
    void WriteScores(std::ostream& out) const;
    // The base building of `team`, or 0 when it has none (fallen, or a setup without towers).
    std::uint64_t BaseBuildingOf(int team) const { return world_.BaseBuildingOf(team); }
    // The team that won, from the step its enemy's base building fell; nullopt until then.
    std::optional<int> Winner() const { return lifecycle_.Winner(); }
    const Pathfinder& Paths() const { return world_.Paths(); }
    // Whether `self` may attack or target unit `id`: alive, not a missile, not shielded, of the
    // other team.
    bool IsEnemyTarget(const Unit& self, std::uint64_t id) const { return world_.IsEnemyTarget(self, id); }
    // The nearest enemy of `self` within `range`, ties to the lower id; with `minionsFirst`
    // the nearest minion when there is one. Null when none is in range. Only the enemies the
    // team of `self` sees.
    const Unit* NearestEnemy(const Unit& self, float range, bool minionsFirst) const
    {
        return world_.NearestEnemy(self, range, minionsFirst, Vision(self.team));
    }
    // What `team` sees as of the last step; null when the match has no ground to see on (then
    // every team sees everything).
    const TeamVision* Vision(int team) const
    {
        return sight_ && sight_->CellCount() > 0 ? &visions_[std::size_t(team & 1)] : nullptr;
    }
    // Whether `team` sees unit `unit`: its own units always, towers and base buildings too
    // (they stand where everyone knows).
    bool Sees(int team, const Unit& unit) const
    {
        const TeamVision* vision = Vision(team);
        return unit.team == team || unit.kind == UnitKind::Tower || !vision ||
               vision->Sees(unit.position.x, unit.position.z);
    }
    // The clip the clients play for unit `id`, as the messages sent so far set it.
    ShownClip ClipShown(std::uint64_t id) const { return writer_.ClipShown(id); }

private:
    MatchState State() { return {world_, events_, log_, random_}; }
    bool IsWaveDue() const;
    void NameSlots(const std::array<bool, kSlotCount>& botSlots);
    void ActUnit(MatchState& match, Unit& unit);
    // Each team's sight from its living units where they stand now.
    void UpdateVision();

    SimulationSetup setup_;
    std::ostream& log_;
    std::mt19937 random_; // the one stream of the match: damage rolls, bot timers and bot choices
    World world_;
    std::uint64_t step_ = 0;
    Lifecycle lifecycle_;
    Bots bots_;
    StepEvents events_; // what happened since the last step's messages
    std::array<std::string, kSlotCount> names_;
    Scoreboard scoreboard_;
    MessageWriter writer_;
    // The sight grid from the ground's navigation grid, and each team's view of it.
    std::shared_ptr<const SightGrid> sight_;
    std::array<TeamVision, 2> visions_;
    bool visionDue_ = false; // a unit was added since the last vision
};

} // namespace Dravo::Server
