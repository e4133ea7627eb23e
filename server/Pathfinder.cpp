// A* on the navigation grid with straight-line shortcuts.
#include "Pathfinder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace Dravo::Server {

Pathfinder::Pathfinder(NavGrid grid) : grid_(std::make_shared<const NavGrid>(std::move(grid))) {}

bool Pathfinder::IsWalkable(Vec2 p) const
{
    std::optional<std::int32_t> cell = grid_->FindCell(p.x, p.z);
    return cell && grid_->cells[std::size_t(*cell)].walkable;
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

// Breadth-first over the cells from the one under p (or the nearest inside the grid).
std::optional<int> Pathfinder::NearestWalkableCell(Vec2 p) const
{
    if (grid_->cells.empty())
        return std::nullopt;
    int column = std::clamp(int(std::floor((p.x - grid_->minX) / 50)), 0, grid_->columns - 1);
    int row = std::clamp(int(std::floor((grid_->maxZ - p.z) / 50)), 0, grid_->rows - 1);
    int start = row * grid_->columns + column;
    std::vector<bool> seen(grid_->cells.size(), false);
    std::queue<int> open;
    open.push(start);
    seen[std::size_t(start)] = true;
    while (!open.empty()) {
        int cell = open.front();
        open.pop();
        if (grid_->cells[std::size_t(cell)].walkable)
            return cell;
        for (std::int32_t next : grid_->cells[std::size_t(cell)].neighbours) {
            if (!seen[std::size_t(next)]) {
                seen[std::size_t(next)] = true;
                open.push(next);
            }
        }
    }
    return std::nullopt;
}

std::vector<Vec2> Pathfinder::FindPath(Vec2 from, Vec2 to) const
{
    if (IsWalkable(from) && IsWalkable(to) && IsLineClear(from, to))
        return {to};
    std::optional<int> startCell = NearestWalkableCell(from);
    std::optional<int> goalCell = NearestWalkableCell(to);
    if (!startCell || !goalCell)
        return {};
    ++searches_;

    const int columns = grid_->columns, rows = grid_->rows;
    const std::size_t count = grid_->cells.size();
    auto centre = [this](int cell) {
        NavPoint c = grid_->CellCentre(cell);
        return Vec2{c.x, c.z};
    };
    const Vec2 goalCentre = centre(*goalCell);
    std::vector<float> cost(count, std::numeric_limits<float>::infinity());
    std::vector<int> cameFrom(count, -1);
    std::vector<bool> closed(count, false);
    // (estimate, cell): ties go to the lower cell index, so the result is deterministic.
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[std::size_t(*startCell)] = 0;
    open.push({centre(*startCell).DistanceTo(goalCentre), *startCell});
    int best = *startCell;
    float bestLeft = centre(*startCell).DistanceTo(goalCentre);
    while (!open.empty()) {
        int cell = open.top().second;
        open.pop();
        if (closed[std::size_t(cell)])
            continue;
        closed[std::size_t(cell)] = true;
        float left = centre(cell).DistanceTo(goalCentre);
        if (left < bestLeft) {
            bestLeft = left;
            best = cell;
        }
        if (cell == *goalCell)
            break;
        const int row = cell / columns, column = cell % columns;
        for (int dr = -1; dr <= 1; ++dr) {
            for (int dc = -1; dc <= 1; ++dc) {
                int r = row + dr, c = column + dc;
                if ((dr == 0 && dc == 0) || r < 0 || c < 0 || r >= rows || c >= columns)
                    continue;
                int next = r * columns + c;
                if (!grid_->cells[std::size_t(next)].walkable)
                    continue;
                // A diagonal step needs both side cells, so no corner is cut.
                if (dr != 0 && dc != 0 &&
                    (!grid_->cells[std::size_t(row * columns + c)].walkable ||
                     !grid_->cells[std::size_t(r * columns + column)].walkable))
                    continue;
                float step = (dr != 0 && dc != 0) ? 70.710678f : 50.0f;
                float newCost = cost[std::size_t(cell)] + step;
                if (newCost < cost[std::size_t(next)]) {
                    cost[std::size_t(next)] = newCost;
                    cameFrom[std::size_t(next)] = cell;
                    open.push({newCost + centre(next).DistanceTo(goalCentre), next});
                }
            }
        }
    }

    std::vector<Vec2> cells;
    for (int cell = best; cell != -1; cell = cameFrom[std::size_t(cell)])
        cells.push_back(centre(cell));
    std::reverse(cells.begin(), cells.end());
    if (best == *goalCell && IsWalkable(to))
        cells.back() = to;

    // Pull the corners tight: from each anchor jump to the farthest waypoint in plain sight.
    std::vector<Vec2> path;
    Vec2 anchor = IsWalkable(from) ? from : cells.front();
    std::size_t k = 0;
    while (k < cells.size()) {
        std::size_t far = k;
        for (std::size_t m = cells.size(); m-- > k + 1;) {
            if (IsLineClear(anchor, cells[m])) {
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
