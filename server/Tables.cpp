// The tables of unit stats and abilities.
#include "Tables.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace Dravo::Server {

namespace {

// One row per UnitKind, in the order of the enum.
constexpr UnitStats kUnitStats[] = {
    // health (hp), speed (units/s), attack range (units), attack damage (hp),
    // attack period (steps), sight range (units)
    {0, 0, 0, 0, 0, 0},           // Marker: never added
    {2500, 0, 750, 90, 72, 750},  // Tower
    {600, 340, 300, 45, 54, 800}, // Champion
    {1, 1500, 0, 0, 0, 0},        // Missile
    {220, 280, 180, 14, 60, 550}, // Minion
};
static_assert(std::size(kUnitStats) == kUnitKinds.size(), "one row per UnitKind");

constexpr UnitStats kBaseBuildingStats = {7500, 0, 750, 90, 72, 750};

constexpr AbilitySet kChampionAbilities = {{
    // kind, aimed at, range, damage, radius, cooldown (ms), effect
    {AbilityKind::GroundBlast, AbilityTarget::Ground, 900, 120, 250, 6000, EffectKind::Blast},
    {AbilityKind::UnitStrike, AbilityTarget::Unit, 700, 150, 0, 8000, EffectKind::Spark},
    {AbilityKind::Dash, AbilityTarget::Ground, 450, 0, 0, 10000, EffectKind::Spark},
    {AbilityKind::UnitStrike, AbilityTarget::Unit, 800, 300, 0, 40000, EffectKind::Blast},
}};

} // namespace

const UnitStats& Stats(UnitKind kind)
{
    assert(RowOf(kind) < std::size(kUnitStats));
    return kUnitStats[RowOf(kind)];
}

const UnitStats& BaseBuildingStats()
{
    return kBaseBuildingStats;
}

const AbilitySet& ChampionAbilities()
{
    return kChampionAbilities;
}

const AbilityInfo& Ability(int slot)
{
    return kChampionAbilities[std::size_t(std::clamp(slot, 0, kAbilitySlots - 1))];
}

} // namespace Dravo::Server
