// Sight over a small hand-made grid: the radius, walls that hide what lies behind them (but are
// seen themselves), and a team's sight as the union of its units'.
#include "navmesh/Sight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace Dravo {
namespace {

// 40 x 40 navigation cells of 50 units from (0, 0) toward negative z: 20 x 20 sight cells of
// 100. The navigation cells of sight column 10, rows 5 to 14, are not walkable: a wall.
NavGrid WalledGrid()
{
    NavGrid grid;
    grid.columns = 40;
    grid.rows = 40;
    grid.minX = 0;
    grid.maxZ = 0;
    grid.cells.resize(40 * 40);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            grid.cells[std::size_t(i * 40 + j)].walkable = !(j / 2 == 10 && i / 2 >= 5 && i / 2 < 15);
    return grid;
}

// World point at the centre of sight cell (column, row).
float X(int column) { return column * 100.0f + 50.0f; }
float Z(int row) { return -(row * 100.0f + 50.0f); }

TEST(Sight, GridCellsAndTheirBlocking)
{
    const SightGrid grid(WalledGrid());
    EXPECT_EQ(grid.Columns(), 20);
    EXPECT_EQ(grid.Rows(), 20);
    EXPECT_EQ(grid.CellAt(X(3), Z(4)), 4 * 20 + 3);
    EXPECT_TRUE(grid.Blocks(7 * 20 + 10));
    EXPECT_FALSE(grid.Blocks(7 * 20 + 9));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [x, z] : {std::pair{-1.0f, -50.0f}, {50.0f, 1.0f}, {2000.0f, -50.0f}, {50.0f, -2000.0f}, {nan, -50.0f}})
        EXPECT_FALSE(grid.CellAt(x, z)) << x << " " << z;
    EXPECT_EQ(SightGrid(NavGrid{}).CellCount(), 0);
}

TEST(Sight, RadiusAndWallsDecideWhatAUnitSees)
{
    auto grid = std::make_shared<const SightGrid>(WalledGrid());
    TeamVision team(grid);
    team.AddSight(X(7), Z(10), 500); // 5 cells, three to the left of the wall
    struct Case {
        int column, row;
        bool seen;
        const char* why;
    };
    const Case cases[] = {
        {7, 10, true, "its own cell"},
        {7, 15, true, "5 cells away, in the open"},
        {7, 16, false, "beyond the radius"},
        {9, 10, true, "beside the wall"},
        {10, 10, true, "the wall itself"},
        {11, 10, false, "behind the wall"},
        {12, 12, false, "behind the wall, slanting"},
        {11, 16, false, "past the wall's end but beyond the radius"},
        {9, 14, true, "slanting in the open, in the radius"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(team.Sees(X(c.column), Z(c.row)), c.seen) << c.why;
    EXPECT_FALSE(team.Sees(-500, 500)) << "outside the grid";
}

TEST(Sight, ATeamSeesWhatAnyOfItsUnitsSeesUntilCleared)
{
    auto grid = std::make_shared<const SightGrid>(WalledGrid());
    TeamVision team(grid);
    team.AddSight(X(7), Z(10), 300);
    EXPECT_FALSE(team.Sees(X(13), Z(10)));
    team.AddSight(X(14), Z(10), 300);
    EXPECT_TRUE(team.Sees(X(13), Z(10)));
    EXPECT_TRUE(team.Sees(X(7), Z(10)));
    team.AddSight(X(1), Z(1), 0); // a missile sees nothing, not even its own cell
    team.AddSight(std::nanf(""), 0, 900);
    EXPECT_FALSE(team.Sees(X(1), Z(1)));
    team.Clear();
    EXPECT_FALSE(team.Sees(X(7), Z(10)));
    // The cache answers the same the second time.
    const auto first = grid->VisibleFrom(210, 5);
    const std::vector<std::uint32_t> copy(first.begin(), first.end());
    const auto again = grid->VisibleFrom(210, 5);
    EXPECT_EQ(copy, std::vector<std::uint32_t>(again.begin(), again.end()));
    EXPECT_TRUE(grid->VisibleFrom(-1, 5).empty());
    EXPECT_TRUE(grid->VisibleFrom(400, 5).empty());
}

} // namespace
} // namespace Dravo
