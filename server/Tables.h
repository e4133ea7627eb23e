// What each kind of unit starts with and the base building's numbers: the server's rows of the
// game's vocabulary (game/UnitKind.h). Champions play by their roster rows (game/Champions.h);
// their row here is the knight's, which the roster's first row repeats.
// Distances in map units (the map is 6000 across), times in steps of 1/60 s unless named in ms.
#pragma once
#include <array>
#include <cstdint>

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
// A base building is a tower (kind and prefab) that stands longer.
const UnitStats& BaseBuildingStats();

} // namespace Dravo::Server
