// Walking along planned ways and lanes.
#include "Movement.h"

#include <algorithm>
#include <cmath>

namespace Dravo::Server {

namespace {

constexpr float kMinionLaneReach = 60; // this close to a lane point a minion heads for the next

void PlanPath(const Pathfinder& paths, Unit& unit, Vec2 goal)
{
    unit.path = paths.FindPath(unit.position, goal);
    unit.pathIndex = 0;
    unit.pathGoal = goal;
}

} // namespace

float FacingToward(Vec2 from, Vec2 to, float otherwise)
{
    float dx = to.x - from.x, dz = to.z - from.z;
    if (dx == 0 && dz == 0)
        return otherwise;
    return std::atan2(dx, dz) * 57.29578f;
}

void DropPath(Unit& unit)
{
    unit.path.clear();
    unit.pathIndex = 0;
    unit.pathGoal.reset();
}

void FollowLane(const Pathfinder& paths, Unit& unit)
{
    const LaneStep next = NextLanePoint(unit.team, unit.lane, unit.position, kMinionLaneReach, unit.waypoint);
    if (next.movedOn)
        DropPath(unit);
    if (unit.position.DistanceTo(next.point) >= kMinionLaneReach)
        MoveAlong(paths, unit, next.point, 0);
}

void WalkToGoal(const Pathfinder& paths, Unit& unit)
{
    if (!unit.goal)
        return;
    MoveAlong(paths, unit, *unit.goal, 0);
    if (unit.position.DistanceTo(*unit.goal) < 1)
        unit.goal.reset();
}

// The way is planned again only when there is none or the goal is not the point it was planned
// for (a victim that moved): a way that ends away from its goal, which cannot be reached (inside
// a rock, beyond a wall), stays walked, where planning it again every step searched the grid 60
// times a second for as long as the order or the chase lasted.
void MoveAlong(const Pathfinder& paths, Unit& unit, Vec2 goal, float stopDistance)
{
    if (unit.position.DistanceTo(goal) <= stopDistance)
        return;
    if (!unit.pathGoal || unit.pathGoal->x != goal.x || unit.pathGoal->z != goal.z)
        PlanPath(paths, unit, goal);
    float budget = unit.speed * kStepSeconds;
    while (budget > 0 && unit.pathIndex < unit.path.size()) {
        Vec2 next = unit.path[unit.pathIndex];
        float distance = unit.position.DistanceTo(next);
        if (unit.pathIndex + 1 == unit.path.size())
            distance -= stopDistance;
        if (distance <= 0) {
            ++unit.pathIndex;
            continue;
        }
        unit.facing = FacingToward(unit.position, next, unit.facing);
        float walk = std::min(budget, distance);
        float total = unit.position.DistanceTo(next);
        unit.position.x += (next.x - unit.position.x) * walk / total;
        unit.position.z += (next.z - unit.position.z) * walk / total;
        unit.moved = true;
        budget -= walk;
        if (walk >= distance)
            ++unit.pathIndex;
    }
    if (unit.pathIndex >= unit.path.size())
        unit.path.clear();
}

} // namespace Dravo::Server
