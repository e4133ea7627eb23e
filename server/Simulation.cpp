// One step of the match, in order: waves and respawns, income, each unit's turn, deaths,
// shields, then the messages. The rules themselves are in their own parts (see Simulation.h).
#include "Simulation.h"

#include <algorithm>
#include <ostream>

#include "Abilities.h"
#include "Combat.h"
#include "Growth.h"
#include "Movement.h"
#include "Names.h"
#include "common/Text.h"

namespace Dravo::Server {

namespace {

constexpr int kBotThinkSteps = 12; // a bot looks around five times a second

} // namespace

Simulation::Simulation(const SimulationSetup& setup, Pathfinder pathfinder, std::ostream& log)
    : setup_(setup), log_(log), random_(setup.seed), world_(std::move(pathfinder)), writer_(setup.wholeView),
      sight_(std::make_shared<const SightGrid>(world_.Paths().Grid())), visions_{TeamVision(sight_), TeamVision(sight_)}
{
    if (setup_.towers) {
        for (const TowerSpot& spot : TowerSpots())
            AddTower(spot.team, spot.position, spot.lane);
        for (int team = 0; team < 2; ++team)
            AddBaseBuilding(team, BaseBuildingSpot(team));
    }
    int bots = setup_.botCount;
    std::array<bool, kSlotCount> botSlots{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (setup_.humanSlots[std::size_t(slot)]) {
            AddChampion(slot, false, ChampionSpawn(slot));
        } else if (bots > 0) {
            --bots;
            botSlots[std::size_t(slot)] = true;
            AddChampion(slot, true, ChampionSpawn(slot));
        }
    }
    NameSlots(botSlots);
    UpdateVision();
}

// The players' names as given (defaults for those without), then the bots', unique among all;
// a slot nobody plays (a test may add a champion there) goes by the setup's name or its default.
void Simulation::NameSlots(const std::array<bool, kSlotCount>& botSlots)
{
    const auto taken = [&](const std::string& name) { return std::find(names_.begin(), names_.end(), name) != names_.end(); };
    for (bool bots : {false, true}) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const bool plays = bots ? botSlots[std::size_t(slot)] : setup_.humanSlots[std::size_t(slot)];
            if (!plays)
                continue;
            const std::string& given = setup_.names[std::size_t(slot)];
            const std::string wish =
                !given.empty() ? given : bots ? BotName(setup_.champions[std::size_t(slot)]) : DefaultPlayerName(slot);
            names_[std::size_t(slot)] = UniqueName(wish, taken);
        }
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string& given = setup_.names[std::size_t(slot)];
        if (names_[std::size_t(slot)].empty())
            names_[std::size_t(slot)] = given.empty() ? DefaultPlayerName(slot) : given;
    }
}

void Simulation::WriteScores(std::ostream& out) const
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!world_.ChampionOfSlot(slot))
            continue;
        const SlotScore& score = scoreboard_.OfSlot(slot);
        out << "score: slot " << slot << " \"" << EscapeForLog(SlotName(slot)) << "\" " << score.kills << '/'
            << score.deaths << '/' << score.assists << " cs " << score.minions << '\n';
    }
}

// ---- Setup ----------------------------------------------------------------------------------

std::uint64_t Simulation::AddMinion(int team, int lane, Vec2 position)
{
    visionDue_ = true;
    return world_.AddMinion(team, lane, position).id;
}

std::uint64_t Simulation::AddTower(int team, Vec2 position, int lane)
{
    visionDue_ = true;
    const std::uint64_t id = world_.AddTower(team, position, lane, setup_.buildingHealthPercent).id;
    MatchState match = State();
    lifecycle_.UpdateShields(match);
    return id;
}

std::uint64_t Simulation::AddBaseBuilding(int team, Vec2 position)
{
    visionDue_ = true;
    const std::uint64_t id = world_.AddBaseBuilding(team, position, setup_.buildingHealthPercent).id;
    MatchState match = State();
    lifecycle_.UpdateShields(match);
    return id;
}

std::uint64_t Simulation::AddChampion(int slot, bool bot, Vec2 position)
{
    // Bots look around at different steps.
    const ChampionId champion = slot >= 0 && slot < kSlotCount ? setup_.champions[std::size_t(slot)] : kDefaultChampion;
    visionDue_ = true;
    Unit& unit = world_.AddChampion(slot, bot, position, int(random_() % kBotThinkSteps), champion);
    // The owner learns its starting gold with the champion's first messages.
    events_.gold.push_back({slot, unit.gold, 0, position});
    return unit.id;
}

std::uint64_t Simulation::AddMissile(std::uint64_t source, std::uint64_t target, int damage)
{
    visionDue_ = true;
    return world_.AddMissile(source, target, damage).id;
}

// ---- Orders ---------------------------------------------------------------------------------

bool Simulation::Command(int slot, const Order& order)
{
    // A unit the player's team does not see cannot be aimed at: an order names no more than
    // its team knows. (Slot and champion are checked with the order itself.)
    std::uint64_t aimed = 0;
    if (const auto* attack = std::get_if<AttackOrder>(&order))
        aimed = attack->target;
    else if (const auto* cast = std::get_if<CastTargetOrder>(&order))
        aimed = cast->target;
    if (aimed && slot >= 0 && slot < kSlotCount) {
        if (visionDue_)
            UpdateVision();
        const Unit* target = world_.FindUnit(aimed);
        const int team = SlotTeam(slot);
        if (target && !Sees(team, *target)) {
            log_ << "order refused: unit " << aimed << " is not in sight of team " << team << '\n';
            return false;
        }
    }
    MatchState match = State();
    return GiveOrder(match, slot, order);
}

void Simulation::SetBot(int slot, bool bot)
{
    for (auto& [id, unit] : world_.Units()) {
        if (unit.kind == UnitKind::Champion && unit.slot == slot) {
            unit.bot = bot;
            log_ << "champion " << id << " of slot " << slot << (bot ? " played by a bot" : " played by its player")
                 << '\n';
        }
    }
}

// ---- Step -----------------------------------------------------------------------------------

bool Simulation::IsWaveDue() const
{
    return setup_.minionWaves && int(step_) >= setup_.firstWaveStep &&
           (int(step_) - setup_.firstWaveStep) % setup_.waveInterval == 0;
}

const std::vector<Simulation::Message>& Simulation::Step()
{
    ++step_;
    writer_.StartStep(world_);

    MatchState match = State();
    if (IsWaveDue())
        lifecycle_.SpawnWave(match);
    lifecycle_.RespawnChampions(match, bots_);
    if (step_ % kStepsPerSecond == 0)
        PayIncome(match);

    for (auto& [id, unit] : world_.Units()) {
        if (!unit.alive) {
            if (unit.bot && step_ % kBotThinkSteps == 0)
                bots_.ThinkWhileDead(*this, unit);
            continue;
        }
        if (unit.kind == UnitKind::Missile)
            FlyMissile(match, unit);
        else
            ActUnit(match, unit);
    }
    scoreboard_.Count(match, step_, names_);
    const bool ended = Winner().has_value();
    lifecycle_.RemoveDead(match);
    lifecycle_.UpdateShields(match);
    if (!ended && Winner())
        WriteScores(log_);
    UpdateVision();
    return writer_.Write(world_, events_, scoreboard_, {Vision(0), Vision(1)});
}

void Simulation::UpdateVision()
{
    visionDue_ = false;
    if (!Vision(0))
        return;
    for (TeamVision& vision : visions_)
        vision.Clear();
    for (const auto& [id, unit] : world_.Units())
        if (unit.alive && (unit.team == 0 || unit.team == 1))
            visions_[std::size_t(unit.team)].AddSight(unit.position.x, unit.position.z, VisionRadius(unit.kind));
}

// A unit's turn: its timers, a champion's healing and bot, then fighting, else walking; a
// stunned unit does neither.
void Simulation::ActUnit(MatchState& match, Unit& unit)
{
    CountDownAttack(unit);
    const bool stunned = unit.stunSteps > 0;
    CountDownConditions(unit);
    if (unit.kind == UnitKind::Champion) {
        CountDownCooldowns(unit);
        lifecycle_.HealAtFountain(match, unit, step_);
        if (unit.bot && !stunned && --unit.thinkTimer <= 0) {
            unit.thinkTimer = kBotThinkSteps;
            bots_.Think(*this, unit, random_);
        }
    }

    if (stunned)
        return;
    // Minions and towers pick the nearest enemy they see; minions keep walking their lane.
    if (unit.kind == UnitKind::Minion || unit.kind == UnitKind::Tower)
        LookForTarget(world_, unit);
    if (Fight(match, unit))
        return;
    if (unit.kind == UnitKind::Minion)
        FollowLane(world_.Paths(), unit);
    else
        WalkToGoal(world_.Paths(), unit);
}

} // namespace Dravo::Server
