// Fighting: picking a target, strikes and their damage roll, missiles in flight, damage taken.
#pragma once
#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

// `base` rolled to 90 % to 110 %, from the match's random stream.
int RollDamage(std::mt19937& dice, int base);

// `amount` hit points off `victim`'s health (not below 0), its barrier spent first; nothing
// for a shielded or dead victim or an amount of 0. `by` (the striker, the missile's source or
// the caster) is credited with the last hit when health reaches 0; a hit on a champion is
// recorded for the scores (assists).
void Damage(StepEvents& events, Unit& victim, int amount, std::uint64_t by);

// Counts down the steps until `unit` may strike again.
void CountDownAttack(Unit& unit);

// Minions and towers keep the enemy they fight while it is in sight, else take the nearest
// they see (towers the nearest minion first).
void LookForTarget(const World& world, Unit& unit);

// A unit with an enemy to attack strikes it when in range and ready, else walks toward it
// (units that can walk). False when it has no enemy to attack (it lets go of one that is not).
bool Fight(MatchState& match, Unit& unit);

// One step of a missile's flight: it lands on its target (damage and a hit effect) or on
// nothing when the target is gone; either way it leaves the match (health 0). An ability's
// projectile (no target) flies toward its goal and lands on the first enemy within its hit
// radius (the lowest id of those), or on nothing at the goal.
void FlyMissile(MatchState& match, Unit& missile);

} // namespace Dravo::Server
