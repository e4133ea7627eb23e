// Abilities by kind: blasts on the ground, strikes on a unit, dashes.
#include "Abilities.h"

#include <algorithm>
#include <cassert>
#include <ostream>

#include "Combat.h"
#include "Movement.h"

namespace Dravo::Server {

namespace {

// Every enemy within the ability's radius of `point` is hit; the effect plays at the point.
EffectStarted Blast(MatchState& match, const Unit& caster, const AbilityInfo& info, Vec2 point)
{
    for (auto& [id, other] : match.world.Units()) {
        if (IsEnemy(caster, other) && other.position.DistanceTo(point) <= info.radius)
            Damage(match.events, other, RollDamage(match.dice, info.damage));
    }
    return {info.effect, 0, point};
}

// The enemy cast at is hit; the caster turns to it and the effect plays on the target.
EffectStarted StrikeUnit(MatchState& match, Unit& caster, const AbilityInfo& info, Unit& target)
{
    Damage(match.events, target, RollDamage(match.dice, info.damage));
    caster.facing = FacingToward(caster.position, target.position, caster.facing);
    return {info.effect, target.id, {}};
}

// The caster is carried to the point when the ground toward it is clear; the effect plays on
// the caster. Nothing when it is not.
std::optional<EffectStarted> Dash(MatchState& match, Unit& caster, const AbilityInfo& info, Vec2 point)
{
    if (!match.world.Paths().IsLineClear(caster.position, point)) {
        match.log << "cast refused: no clear ground toward " << point.x << " " << point.z << '\n';
        return std::nullopt;
    }
    caster.facing = FacingToward(caster.position, point, caster.facing);
    caster.position = point;
    caster.moved = true;
    DropPath(caster);
    caster.goal.reset();
    return EffectStarted{info.effect, caster.id, {}};
}

} // namespace

bool CastAbility(MatchState& match, Unit& caster, int slot, Vec2 point, Unit* target)
{
    const AbilityInfo& info = Ability(slot);
    if (caster.cooldown[std::size_t(slot)] > 0) {
        match.log << "cast refused: ability " << slot << " of unit " << caster.id << " is cooling down\n";
        return false;
    }
    const float distance = caster.position.DistanceTo(point);
    if (target && distance > info.range) {
        match.log << "cast refused: unit " << target->id << " is out of range\n";
        return false;
    }
    // Ground points beyond the range are pulled in to it.
    if (!target && distance > info.range) {
        float u = info.range / distance;
        point = {caster.position.x + (point.x - caster.position.x) * u,
                 caster.position.z + (point.z - caster.position.z) * u};
    }

    std::optional<EffectStarted> effect;
    switch (info.kind) {
    case AbilityKind::GroundBlast: effect = Blast(match, caster, info, point); break;
    case AbilityKind::UnitStrike:
        assert(target && "a unit strike is aimed at a unit");
        effect = StrikeUnit(match, caster, info, *target);
        break;
    case AbilityKind::Dash: effect = Dash(match, caster, info, point); break;
    }
    if (!effect)
        return false;
    match.events.happened.push_back(*effect);

    caster.cooldown[std::size_t(slot)] = info.cooldownMs * kStepsPerSecond / 1000;
    match.events.happened.push_back(CooldownStarted{caster.id, slot, info.cooldownMs});
    match.events.struck.push_back(caster.id);
    match.log << "unit " << caster.id << " cast ability " << slot << '\n';
    return true;
}

void CountDownCooldowns(Unit& champion)
{
    for (int& c : champion.cooldown)
        c = std::max(0, c - 1);
}

} // namespace Dravo::Server
