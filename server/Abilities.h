// Casting: what each kind of ability does (game/AbilityKind.h), its effect and its cooldown.
#pragma once
#include "StepEvents.h"
#include "World.h"

namespace Dravo::Server {

// Casts ability `slot` (0 to 3, checked by the caller) of `caster` at `point`, or at `target`
// for an ability aimed at a unit (an enemy, checked by the caller). Refused with a log line
// while it cools down, at a target out of range, or for a dash without clear ground; a ground
// point beyond the range is pulled in to it. True when cast.
bool CastAbility(MatchState& match, Unit& caster, int slot, Vec2 point, Unit* target);

// Counts down the cooldowns of a champion's abilities by one step.
void CountDownCooldowns(Unit& champion);

} // namespace Dravo::Server
