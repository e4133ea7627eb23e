// Where things stand on map1: the two bases, the three lanes and the towers along them.
// The map lies on y = 0 with x in [0, 6000] and z in [-6000, 0]; team 0's base is in the
// corner near (700, -5300), team 1's near (5300, -700).
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dravo::Server {

struct Vec2 {
    float x = 0, z = 0;

    // Straight-line distance on the ground.
    float DistanceTo(Vec2 other) const { return std::hypot(x - other.x, z - other.z); }
};

constexpr float kMapMin = 0, kMapMax = 6000;           // x range; z runs from -6000 to 0
constexpr Vec2 kBase[2] = {{700, -5300}, {5300, -700}}; // team 0, team 1
constexpr int kLaneCount = 3;                           // 0 top, 1 middle, 2 bottom

// Lane `lane` as walked by `team`: from its own base to the enemy base.
std::vector<Vec2> LaneWaypoints(int team, int lane);

// The point `distance` units along a polyline (its end when the line is shorter).
Vec2 PointAlong(const std::vector<Vec2>& line, float distance);

// Walking a lane waypoint by waypoint, as minions and bots do: `waypoint` is the index of the
// lane point a walker at `position` heads for; it moves on to the next one once the walker
// is within `reach` of it, and stays at the enemy base at the end.
struct LaneStep {
    Vec2 point;   // the lane point to head for now
    bool movedOn; // `waypoint` advanced in this call
};
LaneStep NextLanePoint(int team, int lane, Vec2 position, float reach, std::size_t& waypoint);

// Towers: two per lane per team, 1200 and 2300 units from the own base along the lane.
struct TowerSpot {
    int team;
    int lane;
    Vec2 position;
};
std::vector<TowerSpot> TowerSpots();

// Where the base building of `team` stands: on its plaza, 600 units out from the fountain along
// the middle lane, so whoever comes down any lane meets it before the fountain.
Vec2 BaseBuildingSpot(int team);

// Where the champion of lobby slot `slot` (team = slot % 2) appears and respawns.
Vec2 ChampionSpawn(int slot);

// True when (x, z) is a finite point on the map.
bool IsOnMap(float x, float z);

} // namespace Dravo::Server
