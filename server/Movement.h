// Walking: one step along a planned way, lanes for minions, the facing of a unit that turns.
#pragma once
#include "World.h"

namespace Dravo::Server {

constexpr float kStepSeconds = 1.0f / kStepsPerSecond;

// Degrees about the vertical axis looking from `from` toward `to`; `otherwise` when they meet.
float FacingToward(Vec2 from, Vec2 to, float otherwise);

// Forgets the unit's way and the goal it was planned for: the next walk plans a new one.
void DropPath(Unit& unit);

// One step of walking toward `goal` along the ground's waypoints; stops `stopDistance` short
// of it. Sets `moved` when the unit walked.
void MoveAlong(const Pathfinder& paths, Unit& unit, Vec2 goal, float stopDistance);

// A minion with no enemy in sight walks on toward the enemy base.
void FollowLane(const Pathfinder& paths, Unit& unit);

// A unit with a goal walks a step toward it; the goal is done once reached.
void WalkToGoal(const Pathfinder& paths, Unit& unit);

} // namespace Dravo::Server
