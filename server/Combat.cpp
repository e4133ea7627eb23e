// Strikes, damage, missiles.
#include "Combat.h"

#include <algorithm>

#include "Movement.h"

namespace Dravo::Server {

namespace {

bool IsRanged(const Unit& unit)
{
    // The champion's row is looked up only once the kind is known to be Champion.
    return unit.kind == UnitKind::Tower || (unit.kind == UnitKind::Champion && Champion(unit.champion).ranged);
}

// Towers and ranged champions strike with a missile that carries the rolled damage; everyone
// else hits at once.
void Strike(MatchState& match, Unit& attacker, Unit& victim)
{
    // The wait starts when the blow or missile leaves, not when the missile lands, so its flight
    // time adds nothing to the period.
    attacker.attackTimer = attacker.attackPeriod;
    match.events.struck.push_back(attacker.id);
    if (IsRanged(attacker))
        match.world.AddMissile(attacker.id, victim.id, RollDamage(match.dice, attacker.attackDamage));
    else
        Damage(match.events, victim, RollDamage(match.dice, attacker.attackDamage), attacker.id);
}

// The projectile lands on the first enemy near it: damage, its effect there, and it is gone.
// At its goal with nobody near it is gone too.
void FlyProjectile(MatchState& match, Unit& missile)
{
    // Without a goal the missile's own position stands in: the distance is 0 and the flight ends
    // this step.
    const Vec2 goal = missile.goal.value_or(missile.position);
    const float distance = missile.position.DistanceTo(goal);
    const float flight = missile.speed * kStepSeconds;
    missile.facing = FacingToward(missile.position, goal, missile.facing);
    // Snapping to the goal avoids overshooting it, and keeps a distance of 0 out of the divisions
    // below.
    if (distance <= flight) {
        missile.position = goal;
    } else {
        missile.position.x += (goal.x - missile.position.x) * flight / distance;
        missile.position.z += (goal.z - missile.position.z) * flight / distance;
    }
    missile.moved = true;
    // Tested after the move, so an enemy near the goal is still hit on the last step.
    for (auto& [id, other] : match.world.Units()) {
        if (IsEnemy(missile, other) && other.position.DistanceTo(missile.position) <= missile.hitRadius) {
            Damage(match.events, other, missile.attackDamage, missile.source);
            match.events.happened.push_back(EffectStarted{missile.hitEffect, other.id, {}});
            missile.health = 0;
            return;
        }
    }
    // The distance is the one from before the move, so this holds just when the goal was reached
    // in this step.
    if (distance <= flight)
        missile.health = 0;
}

} // namespace

int RollDamage(std::mt19937& dice, int base)
{
    // The remainder is 0 to 20, and the division drops the fraction: base 55 at 97 % gives 5335 /
    // 100 = 53. A base of 1 comes out as 0 below 100 %, which Damage ignores.
    return base * int(90 + dice() % 21) / 100; // 90 % to 110 %
}

void Damage(StepEvents& events, Unit& victim, int amount, std::uint64_t by)
{
    if (amount <= 0 || victim.health <= 0 || victim.shielded)
        return;
    // Recorded ahead of the barrier, so a hit that it absorbs whole still counts.
    if (victim.kind == UnitKind::Champion)
        events.championHits.push_back({victim.id, by});
    // With a barrier of 30, a hit of 50 spends all 30 and takes 20 off the health; a hit of 20
    // leaves a barrier of 10 and the health as it was.
    const int absorbed = std::min(amount, victim.barrier);
    victim.barrier -= absorbed;
    amount -= absorbed;
    if (amount == 0)
        return;
    victim.health = std::max(0, victim.health - amount);
    // Later hits return at the top while health is 0, so the first to bring it there keeps the
    // credit.
    if (victim.health == 0)
        victim.lastHitBy = by;
    events.statsChanged.push_back(victim.id);
}

void CountDownAttack(Unit& unit)
{
    // Stops at 0, the value Fight waits for.
    if (unit.attackTimer > 0)
        --unit.attackTimer;
}

void LookForTarget(const World& world, Unit& unit)
{
    const Unit* current = world.FindUnit(unit.target);
    // The order matters: FindUnit may have found nothing, so the pointer is read only after
    // IsEnemyTarget accepts the id.
    const bool keep =
        world.IsEnemyTarget(unit, unit.target) && current->position.DistanceTo(unit.position) <= unit.sightRange;
    if (!keep) {
        const Unit* enemy = world.NearestEnemy(unit, unit.sightRange, unit.kind == UnitKind::Tower);
        unit.target = enemy ? enemy->id : 0;
    }
}

bool Fight(MatchState& match, Unit& unit)
{
    if (unit.target && !match.world.IsEnemyTarget(unit, unit.target))
        unit.target = 0;
    if (!unit.target)
        return false;
    // Dereferenced without a check because IsEnemyTarget has just held for this id.
    Unit& victim = *match.world.FindUnit(unit.target);
    if (unit.position.DistanceTo(victim.position) <= unit.attackRange) {
        unit.facing = FacingToward(unit.position, victim.position, unit.facing);
        if (unit.attackTimer == 0)
            Strike(match, unit, victim);
    } else if (unit.speed > 0) {
        // The distance passed is inside the strike range, 450 for a range of 500, so rounding or a
        // small step by the victim need not break contact.
        MoveAlong(match.world.Paths(), unit, victim.position, unit.attackRange * 0.9f);
    }
    // Also true while the unit waits for its timer, or cannot walk to a victim out of range.
    return true;
}

void FlyMissile(MatchState& match, Unit& missile)
{
    if (missile.target == 0 && missile.goal) {
        FlyProjectile(match, missile);
        return;
    }
    // Looked up by id on each step, since the target can die or go during the flight.
    Unit* target = match.world.FindUnit(missile.target);
    if (!target || !target->alive || target->health <= 0) {
        missile.health = 0; // lands on nothing
        return;
    }
    const float distance = missile.position.DistanceTo(target->position);
    const float flight = missile.speed * kStepSeconds;
    missile.facing = FacingToward(missile.position, target->position, missile.facing);
    // At 50 away with a flight of 20, two steps leave 30 and then 10, and the third lands, if the
    // target stands still.
    if (distance <= flight) {
        missile.position = target->position;
        missile.moved = true;
        // The damage was rolled at launch and is not rolled again.
        Damage(match.events, *target, missile.attackDamage, missile.source);
        match.events.happened.push_back(EffectStarted{EffectKind::Hit, target->id, {}});
        missile.health = 0;
        return;
    }
    missile.position.x += (target->position.x - missile.position.x) * flight / distance;
    missile.position.z += (target->position.z - missile.position.z) * flight / distance;
    missile.moved = true;
}

} // namespace Dravo::Server
