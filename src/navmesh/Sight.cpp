// The sight grid, lines of sight and a team's seen cells.
#include "navmesh/Sight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Dravo {

namespace {

// The offsets within `radius` cells, nearest first (by the larger of the two steps), each with
// the cell one step back toward the viewer along its ray.
std::vector<std::pair<std::int32_t, std::int32_t>> OffsetsWithin(std::int32_t radius)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> offsets;
    // Cell centres within the radius; r (r + 1) instead of r squared rounds the circle's edge.
    const std::int32_t reach = radius * (radius + 1);
    for (std::int32_t dy = -radius; dy <= radius; ++dy)
        for (std::int32_t dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= reach)
                offsets.emplace_back(dx, dy);
    // The constructor and MarkVisible both rely on this order: the cell before another on its ray
    // has a smaller larger step, so it is handled first. The stable sort keeps cells of equal
    // distance in row order.
    std::stable_sort(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) {
        return std::max(std::abs(a.first), std::abs(a.second)) < std::max(std::abs(b.first), std::abs(b.second));
    });
    return offsets;
}

} // namespace

SightGrid::SightGrid(const NavGrid& navigation)
{
    // Every radius's rays, worked out once: a few hundred thousand bytes for all of them.
    rays_.resize(std::size_t(kMaxRadiusCells) + 1);
    for (std::int32_t radius = 0; radius <= kMaxRadiusCells; ++radius) {
        const auto offsets = OffsetsWithin(radius);
        std::vector<RayCell>& rays = rays_[std::size_t(radius)];
        rays.reserve(offsets.size());
        const std::int32_t side = 2 * radius + 1;
        std::vector<std::int32_t> indexOf(std::size_t(side) * std::size_t(side), -1);
        for (const auto& [dx, dy] : offsets) {
            const std::int32_t steps = std::max(std::abs(dx), std::abs(dy));
            std::int32_t before = -1;
            // Cells touching the viewer keep -1, so the viewer's own cell is never tested for
            // blocking, and a unit standing in a blocking cell still sees out.
            if (steps >= 2) {
                // One step back toward the viewer: nearer by the larger step, so already listed.
                const double back = double(steps - 1) / double(steps);
                // Rounding never moves either coordinate further out, so the result stays inside
                // the circle and its index is already filled in. For (3, 1) the factor is 2/3,
                // which gives (2, 0.67) and so the cell (2, 1).
                const std::int32_t bx = std::int32_t(std::lround(dx * back)), by = std::int32_t(std::lround(dy * back));
                before = indexOf[std::size_t((by + radius) * side + bx + radius)];
            }
            indexOf[std::size_t((dy + radius) * side + dx + radius)] = std::int32_t(rays.size());
            rays.push_back({dx, dy, before});
        }
    }
    // Returning here leaves both counts at 0, so CellAt finds no cell and MarkVisible stops at its
    // first check.
    if (navigation.columns <= 0 || navigation.rows <= 0 ||
        navigation.cells.size() < std::size_t(navigation.columns) * std::size_t(navigation.rows))
        return;
    columns_ = (navigation.columns + 1) / 2;
    rows_ = (navigation.rows + 1) / 2;
    minX_ = navigation.minX;
    maxZ_ = navigation.maxZ;
    blocks_.assign(std::size_t(columns_) * std::size_t(rows_), 0);
    for (std::int32_t row = 0; row < rows_; ++row) {
        for (std::int32_t column = 0; column < columns_; ++column) {
            int present = 0, blocked = 0;
            for (std::int32_t i = 2 * row; i < std::min(2 * row + 2, navigation.rows); ++i) {
                for (std::int32_t j = 2 * column; j < std::min(2 * column + 2, navigation.columns); ++j) {
                    ++present;
                    blocked += navigation.cells[std::size_t(i) * std::size_t(navigation.columns) + std::size_t(j)]
                                       .walkable
                                   ? 0
                                   : 1;
                }
            }
            // Weighed against the cells present, since a sight cell at the edge may hold fewer
            // than four: 3 blocked of 4 block (12 >= 12), 1 of 2 does not (4 < 6), 1 of 1 does (4
            // >= 3).
            blocks_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)] = blocked * 4 >= present * 3;
        }
    }
}


std::optional<std::int32_t> SightGrid::CellAt(float x, float z) const
{
    // Floor rather than a plain cast, so that a point just left of the grid becomes -1 and is
    // refused instead of landing in column 0.
    const float column = std::floor((x - minX_) / float(kCellSize));
    const float row = std::floor((maxZ_ - z) / float(kCellSize));
    // Comparisons with NaN are false: a point that is not a number is in no cell.
    if (!(column >= 0.0f && column < float(columns_) && row >= 0.0f && row < float(rows_)))
        return std::nullopt;
    return std::int32_t(row) * columns_ + std::int32_t(column);
}

void SightGrid::CellCentre(std::int32_t cell, float& x, float& z) const
{
    x = minX_ + (float(cell % columns_) + 0.5f) * float(kCellSize);
    z = maxZ_ - (float(cell / columns_) + 0.5f) * float(kCellSize);
}

std::int32_t SightGrid::RadiusCells(float radius)
{
    if (!(radius > 0.0f))
        return 0;
    // Rounds to the nearest cell: 149 gives 1, 150 gives 2, and 3000 gives 30, cut to 24.
    return std::min(kMaxRadiusCells, std::int32_t(std::lround(radius / float(kCellSize))));
}

std::vector<std::uint32_t> SightGrid::VisibleFrom(std::int32_t cell, std::int32_t radiusCells) const
{
    std::vector<std::uint32_t> cells;
    if (cell < 0 || cell >= CellCount())
        return cells;
    std::vector<std::uint8_t> seen(std::size_t(CellCount()), 0), scratch;
    MarkVisible(cell, radiusCells, seen, scratch);
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i])
            cells.push_back(std::uint32_t(i));
    return cells;
}

// Only sets bytes in `seen` and never clears them, so the sights of several units add up; the
// caller zeroes it beforehand.
void SightGrid::MarkVisible(std::int32_t cell, std::int32_t radiusCells, std::vector<std::uint8_t>& seen,
                            std::vector<std::uint8_t>& scratch) const
{
    if (cell < 0 || cell >= CellCount() || seen.size() < std::size_t(CellCount()))
        return;
    const std::vector<RayCell>& rays = rays_[std::size_t(std::clamp(radiusCells, 0, kMaxRadiusCells))];
    // Holds this viewer's own result, indexed by ray and not by cell. `seen` cannot stand in for
    // it: marks left by another unit would let this one see past cells it does not see itself.
    scratch.assign(rays.size(), 0);
    const std::int32_t column = cell % columns_, row = cell / columns_;
    for (std::size_t i = 0; i < rays.size(); ++i) {
        const RayCell& ray = rays[i];
        const std::int32_t c = column + ray.dx, r = row + ray.dy;
        if (c < 0 || c >= columns_ || r < 0 || r >= rows_)
            continue; // off the map: neither seen nor seen through
        bool open = true;
        // The scratch test comes first because a cell off the map keeps 0 there, so Blocks is
        // never asked about an index outside the grid. With a blocking cell at offset (1, 0), that
        // cell is seen, (2, 0) is closed by it, and (3, 0) is closed because (2, 0) was not seen.
        if (ray.before >= 0) {
            const RayCell& before = rays[std::size_t(ray.before)];
            open = scratch[std::size_t(ray.before)] != 0 &&
                   !Blocks((row + before.dy) * columns_ + column + before.dx);
        }
        if (open) {
            scratch[i] = 1;
            seen[std::size_t(r * columns_ + c)] = 1;
        }
    }
}

// The parameter is already moved from when seen_ is sized, so the size comes from grid_, which
// must stay declared before seen_. The pointer must not be null.
TeamVision::TeamVision(std::shared_ptr<const SightGrid> grid) : grid_(std::move(grid)), seen_(std::size_t(grid_->CellCount()), 0)
{
}

void TeamVision::Clear()
{
    std::fill(seen_.begin(), seen_.end(), std::uint8_t(0));
}

void TeamVision::AddSight(float x, float z, float radius)
{
    if (!(radius > 0.0f))
        return; // a missile sees nothing, not even its own cell
    // A positive radius under half a cell rounds to 0 cells and still marks the unit's own cell.
    if (const std::optional<std::int32_t> cell = grid_->CellAt(x, z))
        grid_->MarkVisible(*cell, SightGrid::RadiusCells(radius), seen_, scratch_);
}

bool TeamVision::Sees(float x, float z) const
{
    const std::optional<std::int32_t> cell = grid_->CellAt(x, z);
    return cell && seen_[std::size_t(*cell)] != 0;
}

} // namespace Dravo
