// The kinds of ability a champion may have. A champion's four abilities are rows of its table
// (game/Champions.h), each naming its kind; the rules act by kind, never by the key or slot an
// ability sits on.
#pragma once

namespace Dravo {

enum class AbilityKind {
    GroundBlast, // damages every enemy within a radius of a ground point (and slows them, if the row says)
    UnitStrike,  // damages the enemy unit it is cast at
    Dash,        // carries the caster toward a ground point over clear ground
    Projectile,  // a missile flies toward a ground point and stops at the first enemy it meets
    Slow,        // damages an enemy unit and slows it for a while
    Stun,        // damages an enemy unit and holds it still for a short while
    Shield,      // an ally (or the caster) takes no damage until the shield's hit points are spent
    Heal,        // an ally (or the caster) regains hit points
    SelfBuff,    // the caster attacks faster and runs faster for a while
};

// How an ability is aimed: at a point of the ground, at an enemy unit, at an ally (the unit
// under the cursor when it is an ally, else the caster), or at nothing (the caster itself).
enum class AbilityTarget { Ground, Unit, Ally, Self };

// How each kind is aimed. The keys keep their habit: Q and E at the ground, W and R at a unit.
constexpr AbilityTarget TargetOf(AbilityKind kind)
{
    switch (kind) {
    case AbilityKind::GroundBlast:
    case AbilityKind::Dash:
    case AbilityKind::Projectile: return AbilityTarget::Ground;
    case AbilityKind::UnitStrike:
    case AbilityKind::Slow:
    case AbilityKind::Stun: return AbilityTarget::Unit;
    case AbilityKind::Shield:
    case AbilityKind::Heal: return AbilityTarget::Ally;
    case AbilityKind::SelfBuff: return AbilityTarget::Self;
    }
    return AbilityTarget::Unit;
}

} // namespace Dravo
