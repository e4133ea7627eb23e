// What each kind of unit starts with, the base building's numbers, and the champions' four
// abilities: the server's rows of the game's vocabulary (game/UnitKind.h, game/AbilityKind.h).
// Distances in map units (the map is 6000 across), times in steps of 1/60 s unless named in ms.
#pragma once
#include <array>
#include <cstdint>

#include "game/AbilityKind.h"
#include "game/EffectKind.h"
#include "game/UnitKind.h"

namespace Dravo::Server {

// What a unit of a kind starts with.
struct UnitStats {
    std::int32_t health; // hit points, also the maximum
    float speed;         // units per second; 0 for units that stay where they are
    float attackRange;   // centre to centre
    int attackDamage;    // hit points per strike, before the 90 % to 110 % roll
    int attackPeriod;    // steps between strikes (60 a second)
    float sightRange;    // how far a unit looks for enemies (minions, towers, bots)
};
// The row of `kind`. A missile's damage is that of the strike that fired it.
const UnitStats& Stats(UnitKind kind);
// A base building is a tower (kind and prefab) that stands three times as long.
const UnitStats& BaseBuildingStats();

// One ability: what it does (its kind), how it is aimed and its numbers. The rules act on the
// kind; the slot it sits on only names it on the wire (cooldown messages) and in log lines.
struct AbilityInfo {
    AbilityKind kind;
    AbilityTarget target; // a ground point or an enemy unit
    float range;          // from the caster; a ground point beyond it is pulled in to it
    int damage;           // hit points per enemy hit, before the 90 % to 110 % roll
    float radius;         // GroundBlast: every enemy this close to the point is hit
    int cooldownMs;
    EffectKind effect; // at the point (GroundBlast), on the target (UnitStrike), on the caster (Dash)
};

// A champion's four abilities, by slot (Q, W, E, R).
constexpr int kAbilitySlots = 4;
using AbilitySet = std::array<AbilityInfo, kAbilitySlots>;

// The abilities every champion has: Q a blast at a point, W a spark on a unit, E a dash toward
// a point, R a blast on a unit.
const AbilitySet& ChampionAbilities();
// The ability in `slot` (0 to 3) of the champions' set.
const AbilityInfo& Ability(int slot);

} // namespace Dravo::Server
