// Fighting: picking a target, strikes and their damage roll, missiles in flight, damage taken.
#pragma once
#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

// `base` rolled to 90 % to 110 %, from the match's random stream.
int RollDamage(std::mt19937& dice, int base);

// `amount` hit points off `victim`'s health (not below 0); nothing for a shielded or dead
// victim or an amount of 0.
void Damage(StepEvents& events, Unit& victim, int amount);

// Counts down the steps until `unit` may strike again.
void CountDownAttack(Unit& unit);

// Minions and towers keep the enemy they fight while it is in sight, else take the nearest
// they see (towers the nearest minion first).
void LookForTarget(const World& world, Unit& unit);

// A unit with an enemy to attack strikes it when in range and ready, else walks toward it
// (units that can walk). False when it has no enemy to attack (it lets go of one that is not).
bool Fight(MatchState& match, Unit& unit);

// One step of a missile's flight: it lands on its target (damage and a hit effect) or on
// nothing when the target is gone; either way it leaves the match (health 0).
void FlyMissile(MatchState& match, Unit& missile);

} // namespace Dravo::Server
