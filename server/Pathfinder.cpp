// A* on the navigation grid with straight-line shortcuts.
#include "Pathfinder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace Dravo::Server {

namespace {

// Step costs in whole numbers (50 and 70.71 units, times 100), so that ways of equal cost have
// exactly equal sums and the search's tie rule below holds.
constexpr std::int32_t kSide = 5000;     // a step to a side cell
constexpr std::int32_t kDiagonal = 7071; // a step to a corner cell

// What is left counts 1 + 1/kLeftWeightExtra times over (weighted A*): a way found costs at
// most that much more than the cheapest, where the plain search, on open ground that a rock
// blocks, takes every cell of the wide band of equally cheap ways first. Pulling the corners
// tight afterwards straightens what little it gives away.
constexpr std::int32_t kLeftWeightExtra = 10;

// The cost of the cheapest way between two cells on an empty grid: never more than the real
// one, and never falling by more than a step's cost, so the first time A* takes the goal it
// has the cheapest way. A grid of 250,000 cells keeps every sum far below the int range.
std::int32_t OctileDistance(std::int32_t rows, std::int32_t columns)
{
    const std::int32_t straight = std::abs(std::abs(rows) - std::abs(columns));
    const std::int32_t diagonal = std::min(std::abs(rows), std::abs(columns));
    return kSide * straight + kDiagonal * diagonal;
}

} // namespace

Pathfinder::Pathfinder(NavGrid grid)
{
    auto map = std::make_shared<Map>();
    map->grid = std::move(grid);
    const std::size_t count = map->grid.cells.size();
    map->walkable.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        map->walkable[k] = map->grid.cells[k].walkable ? 1 : 0;

    // Cells joined through side cells: a diagonal step needs both side cells, so these are
    // exactly the cells a search from one of them can reach.
    map->component.assign(count, -1);
    std::vector<std::int32_t> queue;
    std::int32_t components = 0;
    for (std::size_t first = 0; first < count; ++first) {
        if (!map->walkable[first] || map->component[first] >= 0)
            continue;
        map->component[first] = components;
        queue.assign(1, std::int32_t(first));
        for (std::size_t k = 0; k < queue.size(); ++k) {
            for (std::int32_t next : map->grid.cells[std::size_t(queue[k])].neighbours) {
                if (map->walkable[std::size_t(next)] && map->component[std::size_t(next)] < 0) {
                    map->component[std::size_t(next)] = components;
                    queue.push_back(next);
                }
            }
        }
        ++components;
    }
    map_ = std::move(map);
}

std::optional<std::int32_t> Pathfinder::CellAt(Vec2 p) const
{
    return map_->grid.FindCell(p.x, p.z);
}

bool Pathfinder::IsWalkable(Vec2 p) const
{
    const std::optional<std::int32_t> cell = CellAt(p);
    return cell && CellWalkable(*cell);
}

bool Pathfinder::IsLineClear(Vec2 from, Vec2 to) const
{
    const float length = from.DistanceTo(to);
    const int samples = std::max(1, int(std::ceil(length / 20)));
    for (int k = 0; k <= samples; ++k) {
        float u = float(k) / float(samples);
        if (!IsWalkable({from.x + (to.x - from.x) * u, from.z + (to.z - from.z) * u}))
            return false;
    }
    return true;
}

// Walks the cells the segment crosses in order (Amanatides and Woo): one look per cell, where
// sampling looks two or three times per cell and can step over a cell's corner.
bool Pathfinder::IsCrossingClear(Vec2 from, Vec2 to) const
{
    const NavGrid& grid = map_->grid;
    const double x0 = (double(from.x) - grid.minX) / 50, y0 = (double(grid.maxZ) - from.z) / 50;
    const double x1 = (double(to.x) - grid.minX) / 50, y1 = (double(grid.maxZ) - to.z) / 50;
    auto walkable = [&](double column, double row) {
        return column >= 0 && row >= 0 && column < grid.columns && row < grid.rows &&
               CellWalkable(std::int32_t(row) * grid.columns + std::int32_t(column));
    };
    if (!std::isfinite(x0 + y0 + x1 + y1))
        return false;
    double column = std::floor(x0), row = std::floor(y0);
    const double endColumn = std::floor(x1), endRow = std::floor(y1);
    if (!walkable(column, row) || !walkable(endColumn, endRow))
        return false;
    const double dx = x1 - x0, dy = y1 - y0;
    const double stepColumn = dx > 0 ? 1 : -1, stepRow = dy > 0 ? 1 : -1;
    constexpr double kNever = std::numeric_limits<double>::infinity();
    // How far along the segment (0 to 1) the next column and row line lie, and the distance
    // between such lines.
    double nextColumnAt = dx != 0 ? ((dx > 0 ? column + 1 : column) - x0) / dx : kNever;
    double nextRowAt = dy != 0 ? ((dy > 0 ? row + 1 : row) - y0) / dy : kNever;
    const double columnEvery = dx != 0 ? std::abs(1 / dx) : kNever;
    const double rowEvery = dy != 0 ? std::abs(1 / dy) : kNever;
    for (double steps = std::abs(endColumn - column) + std::abs(endRow - row); steps > 0; --steps) {
        if (nextColumnAt < nextRowAt) {
            column += stepColumn;
            nextColumnAt += columnEvery;
        } else if (nextRowAt < nextColumnAt) {
            row += stepRow;
            nextRowAt += rowEvery;
        } else { // through a corner: the two cells beside it must be ground too
            if (!walkable(column + stepColumn, row) || !walkable(column, row + stepRow))
                return false;
            column += stepColumn;
            row += stepRow;
            nextColumnAt += columnEvery;
            nextRowAt += rowEvery;
            --steps;
        }
        if (!walkable(column, row))
            return false;
    }
    return true;
}

Vec2 Pathfinder::Centre(std::int32_t cell) const
{
    const NavNode& node = map_->grid.cells[std::size_t(cell)];
    return {node.x + 25, node.z - 25};
}

// A fresh stamp for a search; the arrays are made on the first search of this copy.
std::uint32_t Pathfinder::NextStamp() const
{
    const std::size_t count = map_->grid.cells.size();
    if (scratch_.seen.size() != count || scratch_.stamp == std::numeric_limits<std::uint32_t>::max()) {
        scratch_.seen.assign(count, 0);
        scratch_.closed.assign(count, 0);
        scratch_.cost.assign(count, 0);
        scratch_.cameFrom.assign(count, -1);
        scratch_.stamp = 0;
    }
    return ++scratch_.stamp;
}

// Breadth-first over the cells from the one under p (or the nearest inside the grid).
std::optional<std::int32_t> Pathfinder::NearestWalkableCell(Vec2 p) const
{
    const NavGrid& grid = map_->grid;
    if (grid.cells.empty())
        return std::nullopt;
    const std::int32_t column = std::clamp(std::int32_t(std::floor((p.x - grid.minX) / 50)), 0, grid.columns - 1);
    const std::int32_t row = std::clamp(std::int32_t(std::floor((grid.maxZ - p.z) / 50)), 0, grid.rows - 1);
    const std::int32_t start = row * grid.columns + column;
    const std::uint32_t stamp = NextStamp();
    std::vector<std::int32_t>& queue = scratch_.queue;
    queue.assign(1, start);
    scratch_.seen[std::size_t(start)] = stamp;
    for (std::size_t k = 0; k < queue.size(); ++k) {
        const std::int32_t cell = queue[k];
        if (CellWalkable(cell))
            return cell;
        for (std::int32_t next : grid.cells[std::size_t(cell)].neighbours) {
            if (scratch_.seen[std::size_t(next)] != stamp) {
                scratch_.seen[std::size_t(next)] = stamp;
                queue.push_back(next);
            }
        }
    }
    return std::nullopt;
}

// The cell of `component` whose centre lies nearest to p (the lowest index among equals).
std::int32_t Pathfinder::NearestCellOfComponent(std::int32_t component, Vec2 p) const
{
    std::int32_t best = -1;
    float bestSquared = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < map_->component.size(); ++k) {
        if (map_->component[k] != component)
            continue;
        const Vec2 c = Centre(std::int32_t(k));
        const float squared = (c.x - p.x) * (c.x - p.x) + (c.z - p.z) * (c.z - p.z);
        if (squared < bestSquared) {
            bestSquared = squared;
            best = std::int32_t(k);
        }
    }
    return best;
}

std::vector<Vec2> Pathfinder::SearchCells(std::int32_t start, std::int32_t goal) const
{
    const NavGrid& grid = map_->grid;
    const std::int32_t columns = grid.columns, rows = grid.rows;
    const std::int32_t goalRow = goal / columns, goalColumn = goal % columns;
    auto estimate = [&](std::int32_t cell) {
        return OctileDistance(cell / columns - goalRow, cell % columns - goalColumn);
    };
    const std::uint32_t stamp = NextStamp();
    std::vector<std::uint32_t>& seen = scratch_.seen;
    std::vector<std::uint32_t>& closed = scratch_.closed;
    std::vector<std::int32_t>& cost = scratch_.cost;
    std::vector<std::int32_t>& cameFrom = scratch_.cameFrom;
    // (estimate of the whole way, of what is left, cell) with the smallest on top: among ways
    // estimated alike the one nearest the goal goes first, which spares searching the many
    // equal ways across open ground, then the lower cell index, so the result is deterministic.
    using Entry = Scratch::Entry;
    std::vector<Entry>& open = scratch_.open;
    open.clear();
    auto push = [&](std::int32_t cell, std::int32_t reached, std::int32_t origin) {
        seen[std::size_t(cell)] = stamp;
        cost[std::size_t(cell)] = reached;
        cameFrom[std::size_t(cell)] = origin;
        const std::int32_t left = estimate(cell);
        open.push_back({reached + left + left / kLeftWeightExtra, left, cell});
        std::push_heap(open.begin(), open.end(), std::greater<Entry>());
    };
    push(start, 0, -1);
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), std::greater<Entry>());
        const std::int32_t cell = open.back().cell;
        open.pop_back();
        if (closed[std::size_t(cell)] == stamp)
            continue;
        closed[std::size_t(cell)] = stamp;
        if (cell == goal)
            break;
        const std::int32_t row = cell / columns, column = cell % columns;
        for (std::int32_t dr = -1; dr <= 1; ++dr) {
            for (std::int32_t dc = -1; dc <= 1; ++dc) {
                const std::int32_t r = row + dr, c = column + dc;
                if ((dr == 0 && dc == 0) || r < 0 || c < 0 || r >= rows || c >= columns)
                    continue;
                const std::int32_t next = r * columns + c;
                if (!CellWalkable(next) || closed[std::size_t(next)] == stamp)
                    continue;
                // A diagonal step needs both side cells, so no corner is cut.
                if (dr != 0 && dc != 0 && (!CellWalkable(row * columns + c) || !CellWalkable(r * columns + column)))
                    continue;
                const std::int32_t reached = cost[std::size_t(cell)] + ((dr != 0 && dc != 0) ? kDiagonal : kSide);
                if (seen[std::size_t(next)] != stamp || reached < cost[std::size_t(next)])
                    push(next, reached, cell);
            }
        }
    }

    std::vector<Vec2> cells;
    for (std::int32_t cell = goal; cell != -1; cell = cameFrom[std::size_t(cell)])
        cells.push_back(Centre(cell));
    std::reverse(cells.begin(), cells.end());
    return cells;
}

std::vector<Vec2> Pathfinder::FindPath(Vec2 from, Vec2 to) const
{
    if (IsWalkable(from) && IsWalkable(to) && IsLineClear(from, to))
        return {to};
    const std::optional<std::int32_t> startCell = NearestWalkableCell(from);
    const std::optional<std::int32_t> goalCell = NearestWalkableCell(to);
    if (!startCell || !goalCell)
        return {};
    ++searches_;

    // A goal the start cannot reach (walkable ground cut off from it) gives way to the
    // reachable cell nearest to it, where a search for it would have ended after visiting
    // every cell it can reach.
    const std::int32_t component = map_->component[std::size_t(*startCell)];
    const bool reachable = map_->component[std::size_t(*goalCell)] == component;
    const std::int32_t goal = reachable ? *goalCell : NearestCellOfComponent(component, Centre(*goalCell));
    std::vector<Vec2> cells = SearchCells(*startCell, goal);
    if (reachable && IsWalkable(to))
        cells.back() = to;

    // Pull the corners tight: from each anchor jump to the farthest waypoint in plain sight,
    // judged cell by cell (no sample of the straight way can then fall on a rock).
    std::vector<Vec2> path;
    Vec2 anchor = IsWalkable(from) ? from : cells.front();
    std::size_t k = 0;
    while (k < cells.size()) {
        std::size_t far = k;
        for (std::size_t m = cells.size(); m-- > k + 1;) {
            if (IsCrossingClear(anchor, cells[m])) {
                far = m;
                break;
            }
        }
        path.push_back(cells[far]);
        anchor = cells[far];
        k = far + 1;
    }
    return path;
}

} // namespace Dravo::Server
