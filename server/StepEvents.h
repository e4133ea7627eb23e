// What happened in a step that the clients are to learn, as the rules record it: plain facts,
// no messages. The message writer (MessageWriter.h) turns them into the step's messages; what
// a unit is and where it stands it reads from the world itself (who appeared, who walked).
#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <random>
#include <variant>
#include <vector>

#include "MapLayout.h"
#include "game/EffectKind.h"
#include "game/UnitKind.h"

namespace Dravo::Server {

class World;

// A particle effect starts on unit `unit`, or at `point` when `unit` is 0.
struct EffectStarted {
    EffectKind effect;
    std::uint64_t unit = 0;
    Vec2 point;
};

// Ability `slot` of unit `unit` is cooling down for `cooldownMs`, from now.
struct CooldownStarted {
    std::uint64_t unit;
    int slot;
    int cooldownMs;
};

// Unit `unit` left the match (it died, or a missile landed); a champion waits to respawn.
// `effect` plays where it stood, if the clients had seen it.
struct UnitLeft {
    std::uint64_t unit;
    Vec2 position;
    std::optional<EffectKind> effect;
};

// A base building fell: team `winner` won.
struct MatchEnded {
    int winner;
};

// The gold of the champion of `slot` changed by `change` (0 for its income, which the client
// shows as no "+N") at `point`; `gold` is what it has now.
struct GoldChanged {
    int slot;
    int gold;
    int change;
    Vec2 point;
};

// Champion `victim` took damage from unit `by` (the striker, the missile's source or the
// caster): the scores' record of who helped in a kill.
struct ChampionHit {
    std::uint64_t victim;
    std::uint64_t by;
};

// A line of the kill feed: a champion slain, or a tower or base building destroyed.
// `killerSlot` is -1 when no champion dealt the last hit; `killerKind` is what did (Marker when
// nothing known is left of it).
struct Slain {
    enum class What { Champion, Tower, BaseBuilding };
    What what = What::Champion;
    int killerSlot = -1;
    UnitKind killerKind = UnitKind::Marker;
    int victimSlot = -1; // -1 for a building
    int victimTeam = 0;
    int multiKill = 1;   // the killer's kills in a row, each within 10 s of the last
    bool firstBlood = false;
};

using StepEvent = std::variant<EffectStarted, CooldownStarted, UnitLeft, MatchEnded>;

struct StepEvents {
    std::vector<StepEvent> happened;         // in the order they happened
    std::vector<std::uint64_t> struck;       // units that struck or cast
    std::vector<std::uint64_t> statsChanged; // units whose health or maximum changed
    std::vector<std::uint64_t> grown;        // champions whose level or experience changed
    std::vector<std::uint64_t> itemsChanged; // champions whose inventory changed
    std::vector<GoldChanged> gold;           // in the order they happened
    std::vector<ChampionHit> championHits;   // in the order they happened
    std::vector<Slain> slain;                // in the order they happened
    std::vector<int> scoresChanged;          // slots whose kills, deaths, assists or minions changed
    bool teamScoresChanged = false;

    void Clear()
    {
        happened.clear();
        struck.clear();
        statsChanged.clear();
        grown.clear();
        itemsChanged.clear();
        gold.clear();
        championHits.clear();
        slain.clear();
        scoresChanged.clear();
        teamScoresChanged = false;
    }
};

// What every rule works on, lent by the Simulation for one call: the units and the ground,
// the record of the step, the log (one line per notable event) and the match's one random
// stream (damage rolls, bot timers and bot choices).
struct MatchState {
    World& world;
    StepEvents& events;
    std::ostream& log;
    std::mt19937& dice;
};

} // namespace Dravo::Server
