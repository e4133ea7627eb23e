// Kills, deaths, assists, minions, buildings; first blood and multi-kills; the kill log lines.
#include "Scores.h"

#include <ostream>
#include <vector>

#include "common/Text.h"

namespace Dravo::Server {

namespace {

bool IsSlot(int slot)
{
    return slot >= 0 && slot < kSlotCount;
}

// Meant for counts of 2 and more: a count of 1 would also fall to the default, so the caller asks
// only above 1.
const char* MultiKillName(int count)
{
    switch (count) {
    case 2: return "double kill";
    case 3: return "triple kill";
    case 4: return "quadra kill";
    default: return "penta kill"; // five and more
    }
}

// What dealt a last hit without a champion, for a log line (the kill feed's words); none when
// nothing is known of it.
const char* KillerWithoutName(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Minion: return "A minion";
    case UnitKind::Tower: return "A tower";
    case UnitKind::Champion: return "A champion";
    default: return nullptr;
    }
}

std::string NameOf(const std::array<std::string, kSlotCount>& names, int slot)
{
    return EscapeForLog(names[std::size_t(slot)]);
}

} // namespace

// Only the last hit decides: when a minion or tower lands it, the result is -1 however much a
// champion did before. A champion of the victim's own team gives -1 as well.
int Scoreboard::KillerSlot(const World& world, const Unit& victim)
{
    const Unit* killer = world.FindUnit(victim.lastHitBy);
    if (!killer || killer->kind != UnitKind::Champion || killer->team == victim.team || !IsSlot(killer->slot))
        return -1;
    return killer->slot;
}

// Finds the dying as units still marked alive with no health left, and does not clear that mark
// itself. The caller has to do so between two calls, or the same death is counted again.
void Scoreboard::Count(MatchState& match, std::uint64_t step, const std::array<std::string, kSlotCount>& names)
{
    // Hits are stamped before deaths are counted, so a hit in the very step of the death still
    // earns an assist.
    for (const ChampionHit& hit : match.events.championHits) {
        const Unit* victim = match.world.FindUnit(hit.victim);
        const Unit* by = match.world.FindUnit(hit.by);
        if (victim && by && by->kind == UnitKind::Champion && by->team != victim->team && IsSlot(victim->slot) &&
            IsSlot(by->slot))
            damagedAt_[std::size_t(victim->slot)][std::size_t(by->slot)] = step;
    }
    // Deaths within one step are counted in the order of Units(), which therefore settles who gets
    // first blood when two champions kill each other at once.
    for (const auto& [id, unit] : match.world.Units()) {
        if (!unit.alive || unit.health > 0)
            continue;
        if (unit.kind == UnitKind::Champion && IsSlot(unit.slot)) {
            CountChampionDeath(match, unit, step, names);
        } else if (unit.kind == UnitKind::Tower) {
            CountBuilding(match, unit, names);
        } else if (unit.kind == UnitKind::Minion) {
            const int killer = KillerSlot(match.world, unit);
            if (killer >= 0) {
                ++slots_[std::size_t(killer)].minions;
                // A slot is pushed once per change, so three minions slain in a step list it three
                // times.
                match.events.scoresChanged.push_back(killer);
            }
        }
    }
}

void Scoreboard::CountChampionDeath(MatchState& match, const Unit& victim, std::uint64_t step,
                                    const std::array<std::string, kSlotCount>& names)
{
    const int victimSlot = victim.slot;
    // Teams are 0 and 1, and a slot's parity is its team: for a victim of team 0 this is 1, and
    // slots 1, 3, 5 and so on can assist.
    const int enemyTeam = 1 - (victim.team & 1);
    const int killer = KillerSlot(match.world, victim);
    const Unit* killerUnit = match.world.FindUnit(victim.lastHitBy);

    Slain line;
    line.what = Slain::What::Champion;
    line.killerSlot = killer;
    // The kind is kept even when no slot gets the kill, so the log can still say a tower did it.
    // Marker stands for a killer that is no longer found.
    line.killerKind = killerUnit ? killerUnit->kind : UnitKind::Marker;
    line.victimSlot = victimSlot;
    line.victimTeam = victim.team;

    ++slots_[std::size_t(victimSlot)].deaths;
    match.events.scoresChanged.push_back(victimSlot);

    std::vector<int> assisters;
    auto& damaged = damagedAt_[std::size_t(victimSlot)];
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const auto& at = damaged[std::size_t(slot)];
        // The window includes its last step, and the killer is left out, since one death gives a
        // slot a kill or an assist but not both.
        if (slot != killer && slot % 2 == enemyTeam && at && step - *at <= std::uint64_t(kAssistWindowSteps))
            assisters.push_back(slot);
    }
    // Forgotten at death, so hits on this life earn no assist on the next.
    damaged.fill(std::nullopt);
    for (int slot : assisters) {
        ++slots_[std::size_t(slot)].assists;
        match.events.scoresChanged.push_back(slot);
    }

    if (killer >= 0) {
        ++slots_[std::size_t(killer)].kills;
        match.events.scoresChanged.push_back(killer);
        Streak& streak = streaks_[std::size_t(killer)];
        // Measured from the previous kill, not the first of the row, so each kill renews the
        // window. Two kills in one step differ by 0 and count 1, then 2: a double kill.
        const bool inRow = streak.count > 0 && step - streak.lastStep <= std::uint64_t(kMultiKillWindowSteps);
        streak.count = inRow ? streak.count + 1 : 1;
        streak.lastStep = step;
        line.multiKill = streak.count;
        line.firstBlood = !firstBloodTaken_;
        firstBloodTaken_ = true;
    }
    // The team can score where no player gets the kill: a tower finishing a champion that slot 3
    // hurt in time gives slot 3 an assist and team 1 a kill.
    if (killer >= 0 || !assisters.empty()) {
        ++teams_[std::size_t(enemyTeam)].kills;
        match.events.teamScoresChanged = true;
    }
    // Dying ends the victim's own row, so its next kill starts again at 1.
    streaks_[std::size_t(victimSlot)] = {};
    match.events.slain.push_back(line);

    // The kill feed's sentence, then what only the log tells.
    const char* unnamed = KillerWithoutName(line.killerKind);
    if (killer >= 0 || unnamed)
        match.log << "kill: " << (killer >= 0 ? NameOf(names, killer) : std::string(unnamed)) << " slew "
                  << NameOf(names, victimSlot);
    else
        match.log << "kill: " << NameOf(names, victimSlot) << " died";
    for (std::size_t k = 0; k < assisters.size(); ++k)
        match.log << (k == 0 ? ", assisted by " : ", ") << NameOf(names, assisters[k]);
    if (line.firstBlood)
        match.log << " (first blood)";
    if (line.multiKill > 1)
        match.log << " (" << MultiKillName(line.multiKill) << ")";
    match.log << '\n';
}

// The last hitter is named in the event and the log but gains nothing in its own score; only the
// team totals change.
void Scoreboard::CountBuilding(MatchState& match, const Unit& building, const std::array<std::string, kSlotCount>& names)
{
    const int killer = KillerSlot(match.world, building);
    const Unit* killerUnit = match.world.FindUnit(building.lastHitBy);
    Slain line;
    line.what = building.baseBuilding ? Slain::What::BaseBuilding : Slain::What::Tower;
    line.killerSlot = killer;
    line.killerKind = killerUnit ? killerUnit->kind : UnitKind::Marker;
    line.victimTeam = building.team;
    match.events.slain.push_back(line);
    // The other team is credited whoever landed the last hit, and a base building raises the same
    // count as a tower.
    ++teams_[std::size_t(1 - (building.team & 1))].towers;
    match.events.teamScoresChanged = true;

    const char* unnamed = KillerWithoutName(line.killerKind);
    match.log << "kill: " << (killer >= 0 ? NameOf(names, killer) : std::string(unnamed ? unnamed : "Someone"))
              << " destroyed " << (building.baseBuilding ? "the base" : "a tower") << " (team " << building.team
              << ")\n";
}

} // namespace Dravo::Server
