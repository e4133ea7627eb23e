// The sight grid, lines of sight and a team's seen cells.
#include "navmesh/Sight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Dravo {

SightGrid::SightGrid(const NavGrid& navigation)
{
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
            blocks_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)] = blocked * 4 >= present * 3;
        }
    }
}

std::optional<std::int32_t> SightGrid::CellAt(float x, float z) const
{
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
    return std::min(kMaxRadiusCells, std::int32_t(std::lround(radius / float(kCellSize))));
}

// Walks the cells of the line between two cell centres (Bresenham); the first and the last cell
// never block it.
bool SightGrid::LineClear(std::int32_t fromColumn, std::int32_t fromRow, std::int32_t toColumn, std::int32_t toRow) const
{
    const std::int32_t dx = std::abs(toColumn - fromColumn), dy = -std::abs(toRow - fromRow);
    const std::int32_t sx = fromColumn < toColumn ? 1 : -1, sy = fromRow < toRow ? 1 : -1;
    std::int32_t error = dx + dy;
    std::int32_t column = fromColumn, row = fromRow;
    while (true) {
        const std::int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            column += sx;
        }
        if (twice <= dx) {
            error += dx;
            row += sy;
        }
        if (column == toColumn && row == toRow)
            return true;
        if (Blocks(row * columns_ + column))
            return false;
    }
}

std::span<const std::uint32_t> SightGrid::VisibleFrom(std::int32_t cell, std::int32_t radiusCells) const
{
    if (cell < 0 || cell >= CellCount())
        return {};
    radiusCells = std::clamp(radiusCells, 0, kMaxRadiusCells);
    const std::uint64_t key = std::uint64_t(cell) * 64 + std::uint64_t(radiusCells);
    auto found = visible_.find(key);
    if (found != visible_.end())
        return found->second;
    std::vector<std::uint32_t> cells;
    const std::int32_t column = cell % columns_, row = cell / columns_;
    // Cell centres within the radius; r (r + 1) instead of r squared rounds the circle's edge.
    const std::int32_t reach = radiusCells * (radiusCells + 1);
    for (std::int32_t dy = -radiusCells; dy <= radiusCells; ++dy) {
        for (std::int32_t dx = -radiusCells; dx <= radiusCells; ++dx) {
            const std::int32_t c = column + dx, r = row + dy;
            if (dx * dx + dy * dy > reach || c < 0 || c >= columns_ || r < 0 || r >= rows_)
                continue;
            if ((dx == 0 && dy == 0) || LineClear(column, row, c, r))
                cells.push_back(std::uint32_t(r * columns_ + c));
        }
    }
    return visible_.emplace(key, std::move(cells)).first->second;
}

TeamVision::TeamVision(std::shared_ptr<const SightGrid> grid) : grid_(std::move(grid)), seen_(std::size_t(grid_->CellCount()), 0)
{
}

void TeamVision::Clear()
{
    std::fill(seen_.begin(), seen_.end(), std::uint8_t(0));
}

void TeamVision::AddSight(float x, float z, float radius)
{
    const std::optional<std::int32_t> cell = grid_->CellAt(x, z);
    if (!cell)
        return;
    for (std::uint32_t seen : grid_->VisibleFrom(*cell, SightGrid::RadiusCells(radius)))
        seen_[seen] = 1;
}

bool TeamVision::Sees(float x, float z) const
{
    const std::optional<std::int32_t> cell = grid_->CellAt(x, z);
    return cell && seen_[std::size_t(*cell)] != 0;
}

} // namespace Dravo
