// The table of unit stats.
#include "Tables.h"

#include <cassert>
#include <iterator>

namespace Dravo::Server {

namespace {

// One row per UnitKind, in the order of the enum.
constexpr UnitStats kUnitStats[] = {
    // health (hp), speed (units/s), attack range (units), attack damage (hp),
    // attack period (steps), sight range (units)
    {0, 0, 0, 0, 0, 0},           // Marker: never added
    {34000, 0, 750, 180, 72, 750}, // Tower
    {600, 340, 300, 45, 54, 800}, // Champion
    {1, 1500, 0, 0, 0, 0},        // Missile
    {220, 280, 180, 14, 60, 550}, // Minion
};
static_assert(std::size(kUnitStats) == kUnitKinds.size(), "one row per UnitKind");

constexpr UnitStats kBaseBuildingStats = {80000, 0, 750, 180, 72, 750};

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

} // namespace Dravo::Server
