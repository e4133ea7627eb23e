// Ways across the walkable cells of the navigation grid: a straight line when nothing is in
// the way, otherwise A* over the cells (diagonal steps only between walkable side cells) with
// the corners pulled tight.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "MapLayout.h"
#include "navmesh/NavMesh.h"

namespace Dravo::Server {

// Copies share the grid, which never changes once built: each match takes a copy at its start.
// A copy keeps its own search arrays, made on its first search and reused by every later one,
// so one copy must not search on two threads at once.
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

    const NavGrid& Grid() const { return map_->grid; }
    // A* searches this pathfinder has run (a clear straight way is none): what planning costs.
    std::uint64_t SearchCount() const { return searches_; }

private:
    // The grid and what every search reads of it, worked out once.
    struct Map {
        NavGrid grid;
        std::vector<std::uint8_t> walkable;  // per cell
        std::vector<std::int32_t> component; // per walkable cell: which cells it can reach share it; -1 elsewhere
    };
    // A search's per-cell state; a cell's cost and origin count only while its stamp is the
    // search's own, so nothing is cleared between searches.
    struct Scratch {
        std::uint32_t stamp = 0;
        std::vector<std::uint32_t> seen, closed;
        std::vector<std::int32_t> cost;
        std::vector<std::int32_t> cameFrom;
        struct Entry {
            std::int32_t estimate, left; // of the whole way and of what is left
            std::int32_t cell;
            bool operator>(const Entry& o) const
            {
                return estimate != o.estimate ? estimate > o.estimate : left != o.left ? left > o.left : cell > o.cell;
            }
        };
        std::vector<Entry> open; // a heap
        std::vector<std::int32_t> queue;
    };

    std::optional<std::int32_t> CellAt(Vec2 p) const;
    bool CellWalkable(std::int32_t cell) const { return map_->walkable[std::size_t(cell)] != 0; }
    Vec2 Centre(std::int32_t cell) const;
    // Whether every cell the segment crosses is walkable, and both cells beside any corner it
    // passes exactly through.
    bool IsCrossingClear(Vec2 from, Vec2 to) const;
    std::uint32_t NextStamp() const;
    std::optional<std::int32_t> NearestWalkableCell(Vec2 p) const;
    std::int32_t NearestCellOfComponent(std::int32_t component, Vec2 p) const;
    // A* from `start` to `goal`, in the same component; the cells of the way, both included.
    std::vector<Vec2> SearchCells(std::int32_t start, std::int32_t goal) const;

    std::shared_ptr<const Map> map_; // never null
    mutable Scratch scratch_;
    mutable std::uint64_t searches_ = 0;
};

} // namespace Dravo::Server
