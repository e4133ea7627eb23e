// Lanes, towers and spawn points of map1.
#include "MapLayout.h"

#include <algorithm>
#include <cmath>

namespace Dravo::Server {

// The outer lanes turn at a corner: (700, -700) for lane 0 and (5300, -5300) for lane 2. A lane
// other than 0 or 1 is taken as the bottom one.
std::vector<Vec2> LaneWaypoints(int team, int lane)
{
    const Vec2 a = kBase[0], b = kBase[1];
    std::vector<Vec2> line;
    if (lane == 0)
        line = {a, {a.x, b.z}, b};
    else if (lane == 1)
        line = {a, b};
    else
        line = {a, {b.x, a.z}, b};
    if (team == 1)
        line = {line.rbegin(), line.rend()};
    return line;
}

// Spends the distance leg by leg. On team 0's top lane the first leg is 4600 long, so 5000 lands
// 400 into the second, at (1100, -700). The line needs at least one point.
Vec2 PointAlong(const std::vector<Vec2>& line, float distance)
{
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        float dx = line[k + 1].x - line[k].x, dz = line[k + 1].z - line[k].z;
        float length = std::sqrt(dx * dx + dz * dz);
        if (distance <= length && length > 0) {
            float u = distance / length;
            return {line[k].x + dx * u, line[k].z + dz * u};
        }
        distance -= length;
    }
    return line.back();
}

LaneStep NextLanePoint(int team, int lane, Vec2 position, float reach, std::size_t& waypoint)
{
    const std::vector<Vec2> line = LaneWaypoints(team, lane);
    // Keeps a too large index on the last point; one call advances by one waypoint at most.
    waypoint = std::min(waypoint, line.size() - 1);
    const bool movedOn = position.DistanceTo(line[waypoint]) < reach && waypoint + 1 < line.size();
    if (movedOn)
        ++waypoint;
    return {line[waypoint], movedOn};
}

std::vector<TowerSpot> TowerSpots()
{
    std::vector<TowerSpot> spots;
    for (int team = 0; team < 2; ++team)
        for (int lane = 0; lane < kLaneCount; ++lane)
            for (float distance : {1200.0f, 2300.0f})
                spots.push_back({team, lane, PointAlong(LaneWaypoints(team, lane), distance)});
    return spots;
}

Vec2 BaseBuildingSpot(int team)
{
    return PointAlong(LaneWaypoints(team, 1), 600);
}

Vec2 ChampionSpawn(int slot)
{
    const Vec2 base = kBase[slot % 2];
    // Slots 0 and 1 share angle 0, one at each base; slots 2 and 3 take the next spot, 72 degrees
    // on.
    const float angle = float(slot / 2) * 1.2566371f; // five spots on a circle around the base
    return {base.x + 250 * std::cos(angle), base.z + 250 * std::sin(angle)};
}

bool IsOnMap(float x, float z)
{
    return std::isfinite(x) && std::isfinite(z) && x >= kMapMin && x <= kMapMax && z >= -kMapMax && z <= 0;
}

} // namespace Dravo::Server
