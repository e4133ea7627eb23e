// The kinds of ability a champion may have. A champion's four abilities are rows of the
// server's ability table (server/Tables.h), each naming its kind; the rules act by kind, never
// by the key or slot an ability sits on.
#pragma once

namespace Dravo {

enum class AbilityKind {
    GroundBlast, // damages every enemy within a radius of a ground point
    UnitStrike,  // damages the enemy unit it is cast at
    Dash,        // carries the caster toward a ground point over clear ground
};

// How an ability is aimed: at a point of the ground or at a unit.
enum class AbilityTarget { Ground, Unit };

} // namespace Dravo
