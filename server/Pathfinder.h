// Ways across the walkable cells of the navigation grid: a straight line when nothing is in
// the way, otherwise A* over the cells (diagonal steps only between walkable side cells) with
// the corners pulled tight.
#pragma once
#include <vector>

#include "MapLayout.h"
#include "navmesh/NavMesh.h"

namespace Dravo::Server {

class Pathfinder {
public:
    explicit Pathfinder(NavGrid grid);

    // Whether (x, z) lies in a walkable cell.
    bool IsWalkable(Vec2 p) const;
    // Whether every point of the segment, sampled every 20 units, is walkable.
    bool IsLineClear(Vec2 from, Vec2 to) const;
    // Waypoints from `from` to `to`, the start excluded. When `to` cannot be reached the way
    // ends in the reachable cell nearest to it; empty when there is nowhere to go.
    std::vector<Vec2> FindPath(Vec2 from, Vec2 to) const;

    const NavGrid& Grid() const { return grid_; }

private:
    std::optional<int> NearestWalkableCell(Vec2 p) const;

    NavGrid grid_;
};

} // namespace Dravo::Server
