// Casting: what each kind of ability does (game/AbilityKind.h), its effect and its cooldown. A
// champion's abilities are the rows of its champion (game/Champions.h), at its level.
#pragma once
#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

// The row of ability `slot` (0 to 3, checked by the caller) of champion `caster`.
const AbilityRow& AbilityOf(const Unit& caster, int slot);

// What ability `slot` of `caster` deals (damage, heal or shield hit points) before the roll:
// its row at the caster's level, raised by the ability percent of its items.
int AbilityAmount(const Unit& caster, int slot);

// Casts ability `slot` (0 to 3, checked by the caller) of `caster` at `point`, or at `target`
// for an ability aimed at a unit (an enemy, or for Heal and Shield an ally or the caster,
// checked by the caller; Self abilities take no target). Refused with a log line while it cools
// down, while the caster is stunned, at a target out of range, or for a dash without clear
// ground; a ground point beyond the range is pulled in to it. True when cast.
bool CastAbility(MatchState& match, Unit& caster, int slot, Vec2 point, Unit* target);

// Counts down the cooldowns of a champion's abilities by one step.
void CountDownCooldowns(Unit& champion);

} // namespace Dravo::Server
