// Abilities by kind: blasts on the ground, strikes, slows and stuns on a unit, dashes,
// projectiles, shields and heals on allies, buffs on the caster.
#include "Abilities.h"

#include <algorithm>
#include <cassert>
#include <ostream>

#include "Combat.h"
#include "Growth.h"
#include "Movement.h"

namespace Dravo::Server {

namespace {

int Steps(int ms)
{
    return ms * kStepsPerSecond / 1000;
}

// A slow for the row's duration and percent (a stronger or longer one already on stays).
void PutSlow(Unit& unit, const AbilityRow& row)
{
    if (row.durationMs <= 0 || row.percent <= 0)
        return;
    unit.slowSteps = std::max(unit.slowSteps, Steps(row.durationMs));
    unit.slowPercent = std::max(unit.slowPercent, row.percent);
    RefreshStats(unit);
}

// Every enemy within the ability's radius of `point` is hit (and slowed, if the row says); the
// effect plays at the point.
EffectStarted Blast(MatchState& match, const Unit& caster, const AbilityRow& row, int amount, Vec2 point)
{
    for (auto& [id, other] : match.world.Units()) {
        if (!IsEnemy(caster, other) || other.position.DistanceTo(point) > row.radius)
            continue;
        Damage(match.events, other, RollDamage(match.dice, amount), caster.id);
        PutSlow(other, row);
    }
    return {row.effect, 0, point};
}

// The enemy cast at is hit, and slowed or stunned as the kind says; the caster turns to it and
// the effect plays on the target.
EffectStarted StrikeUnit(MatchState& match, Unit& caster, const AbilityRow& row, int amount, Unit& target)
{
    Damage(match.events, target, RollDamage(match.dice, amount), caster.id);
    if (row.kind == AbilityKind::Slow)
        PutSlow(target, row);
    if (row.kind == AbilityKind::Stun) {
        target.stunSteps = std::max(target.stunSteps, Steps(row.durationMs));
        DropPath(target);
    }
    caster.facing = FacingToward(caster.position, target.position, caster.facing);
    return {row.effect, target.id, {}};
}

// The caster is carried to the point when the ground toward it is clear; the effect plays on
// the caster. Nothing when it is not.
std::optional<EffectStarted> Dash(MatchState& match, Unit& caster, const AbilityRow& row, Vec2 point)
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
    return EffectStarted{row.effect, caster.id, {}};
}

// A projectile flies from the caster the whole range toward the point; its effect plays where
// it lands (Combat's FlyMissile), none at the cast.
void Launch(MatchState& match, Unit& caster, const AbilityRow& row, int amount, Vec2 point)
{
    const float distance = caster.position.DistanceTo(point);
    Vec2 end = point;
    if (distance > 1) {
        const float u = row.range / distance;
        end = {caster.position.x + (point.x - caster.position.x) * u, caster.position.z + (point.z - caster.position.z) * u};
    }
    caster.facing = FacingToward(caster.position, end, caster.facing);
    Unit& missile = match.world.AddMissile(caster.id, 0, RollDamage(match.dice, amount));
    missile.goal = end;
    missile.hitRadius = row.radius;
    missile.hitEffect = row.effect;
}

// Shield and Heal on an ally or the caster; SelfBuff on the caster. The effect plays on it.
EffectStarted Support(MatchState& match, Unit& caster, const AbilityRow& row, int amount, Unit& ally)
{
    switch (row.kind) {
    case AbilityKind::Shield:
        ally.barrier = std::max(ally.barrier, amount);
        ally.barrierSteps = Steps(row.durationMs);
        break;
    case AbilityKind::Heal:
        if (ally.health < ally.maxHealth) {
            ally.health = std::min(ally.maxHealth, ally.health + amount);
            match.events.statsChanged.push_back(ally.id);
        }
        break;
    default: // SelfBuff
        ally.buffSteps = Steps(row.durationMs);
        ally.buffPercent = row.percent;
        RefreshStats(ally);
        break;
    }
    if (ally.id != caster.id)
        caster.facing = FacingToward(caster.position, ally.position, caster.facing);
    return {row.effect, ally.id, {}};
}

} // namespace

const AbilityRow& AbilityOf(const Unit& caster, int slot)
{
    return Champion(caster.champion).abilities[std::size_t(std::clamp(slot, 0, kAbilitySlots - 1))];
}

int AbilityAmount(const Unit& caster, int slot)
{
    return AbilityOf(caster, slot).damageAt(caster.level) * (100 + CarriedStats(caster).abilityPercent) / 100;
}

bool CastAbility(MatchState& match, Unit& caster, int slot, Vec2 point, Unit* target)
{
    const AbilityRow& row = AbilityOf(caster, slot);
    if (caster.cooldown[std::size_t(slot)] > 0) {
        match.log << "cast refused: ability " << slot << " of unit " << caster.id << " is cooling down\n";
        return false;
    }
    if (caster.stunSteps > 0) {
        match.log << "cast refused: unit " << caster.id << " is stunned\n";
        return false;
    }
    const float distance = caster.position.DistanceTo(point);
    if (target && target != &caster && distance > row.range) {
        match.log << "cast refused: unit " << target->id << " is out of range\n";
        return false;
    }
    // Ground points beyond the range are pulled in to it.
    if (!target && distance > row.range && row.kind != AbilityKind::Projectile) {
        float u = row.range / distance;
        point = {caster.position.x + (point.x - caster.position.x) * u,
                 caster.position.z + (point.z - caster.position.z) * u};
    }

    const int amount = AbilityAmount(caster, slot);
    std::optional<EffectStarted> effect;
    switch (row.kind) {
    case AbilityKind::GroundBlast: effect = Blast(match, caster, row, amount, point); break;
    case AbilityKind::UnitStrike:
    case AbilityKind::Slow:
    case AbilityKind::Stun:
        assert(target && "a unit strike is aimed at a unit");
        effect = StrikeUnit(match, caster, row, amount, *target);
        break;
    case AbilityKind::Dash: effect = Dash(match, caster, row, point); break;
    case AbilityKind::Projectile: Launch(match, caster, row, amount, point); break;
    case AbilityKind::Shield:
    case AbilityKind::Heal: effect = Support(match, caster, row, amount, target ? *target : caster); break;
    case AbilityKind::SelfBuff: effect = Support(match, caster, row, amount, caster); break;
    }
    if (effect)
        match.events.happened.push_back(*effect);
    else if (row.kind != AbilityKind::Projectile)
        return false;

    const int cooldownMs = row.cooldownMsAt(caster.level);
    caster.cooldown[std::size_t(slot)] = Steps(cooldownMs);
    match.events.happened.push_back(CooldownStarted{caster.id, slot, cooldownMs});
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
