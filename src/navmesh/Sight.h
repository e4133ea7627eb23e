// What a team sees: a coarse sight grid over the navigation grid, where the cells no unit can
// walk (rocks and tree clusters) block the line of sight, and each unit sees the cells within its
// sight radius that a straight line from its own cell reaches without crossing a blocking cell.
// The server decides with it what each team's clients are told; the client draws its fog with
// the same cells, from its own team's units.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "navmesh/NavMesh.h"

namespace Dravo {

class SightGrid {
public:
    // Sight cells are 100 units a side: two by two navigation cells.
    static constexpr std::int32_t kCellSize = 100;
    // The longest sight radius, in cells (radii beyond it are cut to it).
    static constexpr std::int32_t kMaxRadiusCells = 24;

    // An empty navigation grid gives a grid of no cells: nothing is ever seen.
    explicit SightGrid(const NavGrid& navigation);

    std::int32_t Columns() const { return columns_; }
    std::int32_t Rows() const { return rows_; }
    std::int32_t CellCount() const { return columns_ * rows_; }
    float MinX() const { return minX_; }
    float MaxZ() const { return maxZ_; }
    // The cell holding world point (x, z) (row 0 at maxZ, z falling with the row), or none
    // outside the grid or for a coordinate that is not a number.
    std::optional<std::int32_t> CellAt(float x, float z) const;
    // A cell's centre (x, z).
    void CellCentre(std::int32_t cell, float& x, float& z) const;
    // A cell blocks sight when at least three of its four navigation cells are not walkable.
    bool Blocks(std::int32_t cell) const { return blocks_[std::size_t(cell)] != 0; }

    // Marks in `seen` (one byte per cell) the cells a unit standing in `cell` sees within
    // `radiusCells`: those whose centre lies within the radius and whose ray from `cell` passes
    // no blocking cell (a blocking cell itself is seen: the edge of a wood). Rays share their
    // first cells: a cell is seen when the cell before it on its ray is seen and open, so a whole
    // sight costs one look per cell. `scratch` is reused between calls.
    void MarkVisible(std::int32_t cell, std::int32_t radiusCells, std::vector<std::uint8_t>& seen,
                     std::vector<std::uint8_t>& scratch) const;
    // The same as a list of cells, in no particular order (for tests and tools).
    std::vector<std::uint32_t> VisibleFrom(std::int32_t cell, std::int32_t radiusCells) const;

    // World units to whole cells, at least 0 and at most kMaxRadiusCells.
    static std::int32_t RadiusCells(float radius);

private:
    // One cell of a radius's rays: its offset from the viewer and the index of the cell before
    // it on its ray (-1: the viewer's own cell). Nearer cells come first.
    struct RayCell {
        std::int32_t dx, dy;
        std::int32_t before;
    };

    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    float minX_ = 0, maxZ_ = 0;
    std::vector<std::uint8_t> blocks_;
    std::vector<std::vector<RayCell>> rays_; // by radius in cells, 0 to kMaxRadiusCells
};

// The cells one team sees this moment: cleared, then every unit of the team adds its sight.
class TeamVision {
public:
    explicit TeamVision(std::shared_ptr<const SightGrid> grid);

    void Clear();
    // A unit at (x, z) with the sight radius `radius` (world units). Outside the grid, or with a
    // radius of 0 (missiles): nothing.
    void AddSight(float x, float z, float radius);
    // Whether the team sees the point (x, z); never outside the grid.
    bool Sees(float x, float z) const;
    bool SeesCell(std::int32_t cell) const { return seen_[std::size_t(cell)] != 0; }
    // One byte per cell of the grid, 1 where seen.
    const std::vector<std::uint8_t>& Cells() const { return seen_; }
    const SightGrid& Grid() const { return *grid_; }

private:
    std::shared_ptr<const SightGrid> grid_;
    std::vector<std::uint8_t> seen_;
    std::vector<std::uint8_t> scratch_;
};

} // namespace Dravo
