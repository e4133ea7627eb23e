// Ways across the walkable cells of the navigation grid: a straight line when nothing is in
// the way, otherwise A* over the cells (diagonal steps only between walkable side cells) with
// the corners pulled tight.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "MapLayout.h"
#include "navmesh/NavMesh.h"

namespace Dravo::Server {

// Copies share the grid, which never changes once built: each match takes a copy at its start.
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

    const NavGrid& Grid() const { return *grid_; }
    // A* searches this pathfinder has run (a clear straight way is none): what planning costs.
    std::uint64_t SearchCount() const { return searches_; }

private:
    std::optional<int> NearestWalkableCell(Vec2 p) const;

    std::shared_ptr<const NavGrid> grid_; // never null
    mutable std::uint64_t searches_ = 0;
};

} // namespace Dravo::Server
