// The match's scores, as the server counts them: per slot kills, deaths, assists and minions
// killed; per team enemy champions slain and enemy buildings destroyed; first blood and
// multi-kills. Counted from the units about to be removed at the end of a step, before they go.
//
// A champion's kill belongs to the champion that dealt the last hit (attack, missile or ability).
// Assists go to every other champion of the victim's enemies that damaged it within the 10 s
// before its death. A champion slain by a tower or a minion is a death that no champion is
// credited with; its assisters still get their assists, and when there is at least one the
// kill counts for their team (not for first blood or any multi-kill).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

constexpr int kAssistWindowSteps = 10 * kStepsPerSecond;
constexpr int kMultiKillWindowSteps = 10 * kStepsPerSecond;

struct SlotScore {
    int kills = 0;
    int deaths = 0;
    int assists = 0;
    int minions = 0; // last hits on minions
};

struct TeamScore {
    int kills = 0;  // enemy champions slain
    int towers = 0; // enemy towers and base buildings destroyed
};

class Scoreboard {
public:
    // The step's hits on champions and the deaths about to be removed (alive, health 0), counted
    // at step `step`: the scores, the kill feed in `match.events` and a log line per feed line.
    // `names` are the slots' names for the log.
    void Count(MatchState& match, std::uint64_t step, const std::array<std::string, kSlotCount>& names);

    const SlotScore& OfSlot(int slot) const { return slots_[std::size_t(slot)]; }
    const TeamScore& OfTeam(int team) const { return teams_[std::size_t(team & 1)]; }

private:
    // Multi-kill state of a slot's champion: kills in a row, and the step of the last one.
    struct Streak {
        int count = 0;
        std::uint64_t lastStep = 0;
    };

    void CountChampionDeath(MatchState& match, const Unit& victim, std::uint64_t step,
                            const std::array<std::string, kSlotCount>& names);
    void CountBuilding(MatchState& match, const Unit& building, const std::array<std::string, kSlotCount>& names);
    // The slot of the champion credited with `victim`'s last hit; -1 when none (a tower, a
    // minion, a champion of its own team).
    static int KillerSlot(const World& world, const Unit& victim);

    std::array<SlotScore, kSlotCount> slots_{};
    std::array<TeamScore, 2> teams_{};
    std::array<Streak, kSlotCount> streaks_{};
    // For each victim slot, the step each attacker slot last damaged its champion.
    std::array<std::array<std::optional<std::uint64_t>, kSlotCount>, kSlotCount> damagedAt_{};
    bool firstBloodTaken_ = false;
};

} // namespace Dravo::Server
