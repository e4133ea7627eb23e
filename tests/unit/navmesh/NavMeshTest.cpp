// Navigation mesh: parsing, adjacency, grid, rejections, fuzzing regressions, and the fast
// build against the quadratic one.
#include "navmesh/NavMesh.h"

#include "assets/AssetManager.h"
#include "assets/PakArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "support/PakFixture.h"
#include "support/TempFolder.h"
#include "unit/navmesh/GeneratedNavMesh.h"

namespace Dravo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(NavMesh, TrianglesSharingAnEdgeAreNeighboursAndOneCornerIsNot)
{
    NavMesh mesh;
    mesh.Load({"v 0 0 0", "v 100 0 0", "v 0 0 -100", "v 100 0 -100", "v 200 0 0", "v 300 0 0", "v 200 0 100",
               "f 0 1 2", "f 1 3 2", "f 1 4 6", "vn 0 1 0", "# comment"});
    const auto& t = mesh.Triangles();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_THAT(t[0].neighbours, ElementsAre(t[1].id));
    EXPECT_THAT(t[1].neighbours, ElementsAre(t[0].id));
    EXPECT_TRUE(t[2].neighbours.empty()); // shares only corner 1 with the others
    EXPECT_FLOAT_EQ(t[0].centroid.x, 100.0f / 3);
    EXPECT_FLOAT_EQ(t[0].centroid.z, -100.0f / 3);
}

TEST(NavMesh, OneTriangleGivesTwoByTwoGrid)
{
    NavMesh mesh;
    mesh.Load({"v 0 0 0", "v 100 0 0", "v 0 0 -100", "f 0 1 2"});
    NavGrid grid = BuildNavGrid(mesh);
    ASSERT_EQ(grid.columns, 2);
    ASSERT_EQ(grid.rows, 2);
    EXPECT_EQ(grid.width, 100);
    EXPECT_EQ(grid.depth, -100);
    EXPECT_TRUE(grid.cells[0].walkable);
    EXPECT_TRUE(grid.cells[1].walkable);
    EXPECT_TRUE(grid.cells[2].walkable);
    EXPECT_FALSE(grid.cells[3].walkable);
    EXPECT_THAT(grid.cells[0].neighbours, ElementsAre(2, 1));
    EXPECT_THAT(grid.cells[3].neighbours, ElementsAre(2, 1));
    EXPECT_FLOAT_EQ(grid.cells[3].x, 50);
    EXPECT_FLOAT_EQ(grid.cells[3].z, -50);
    EXPECT_EQ(grid.FindCell(75, -75), 3);
    EXPECT_EQ(grid.FindCell(100, -10), std::nullopt);
}

TEST(NavMesh, IdsContinueAcrossLoads)
{
    const std::list<std::string> lines{"v 0 0 0", "v 1 0 0", "v 0 0 1", "f 0 1 2", "f 0 2 1"};
    NavMesh first, second;
    first.Load(lines);
    second.Load(lines);
    EXPECT_EQ(first.Triangles()[1].id, first.Triangles()[0].id + 1);
    EXPECT_EQ(second.Triangles()[0].id, first.Triangles()[1].id + 1);
    EXPECT_EQ(PeekNextTriangleId(), second.Triangles()[1].id + 1);
    // Reloading replaces the triangles.
    second.Load({"v 0 0 0", "v 1 0 0", "v 0 0 1", "f 0 1 2"});
    EXPECT_EQ(second.Triangles().size(), 1u);
}

TEST(NavMesh, RejectsMalformedLines)
{
    struct Case {
        std::list<std::string> lines;
        std::string message;
    };
    const Case cases[] = {
        {{"v 0 0 0", "f 0 1 2"}, "navigation mesh line <2>: face names vertex <1> but 1 are defined before it"},
        {{"v 0 0 0", "v 1 0 0", "f 0 1 -1"}, "line <3>: face names vertex <-1>"},
        {{"f 0 1 2", "v 0 0 0", "v 1 0 0", "v 0 0 1"}, "line <1>: face names vertex <0>"},
        {{"v 0 0"}, "navigation mesh line <1>: \"v\" needs three numbers"},
        {{"v 0 0 0", "f 0 0"}, "line <2>: \"f\" needs three numbers"},
        {{"v 0 0 inf"}, "line <1>: vertex coordinates must be finite"},
        {{"v nan 0 0"}, "line <1>: vertex coordinates must be finite"},
        {{"v 0 0 0", "v -1e9 0 0", "v 0 0 -1e9", "f 0 1 2"}, "cells is too large"},
        {{"v 0 0 0", "v 1e10 0 0", "v 3e10 0 0", "f 0 1 2"}, "cells is too large"}, // flat, yet too wide
    };
    for (const Case& c : cases) {
        std::string what;
        try {
            NavMesh mesh;
            mesh.Load(c.lines);
            BuildNavGrid(mesh);
        } catch (const std::runtime_error& e) {
            what = e.what();
        }
        EXPECT_THAT(what, HasSubstr(c.message)) << c.lines.back();
    }
}

// The grid's limits, 1000 cells a side and 250,000 in all, just inside and just beyond.
TEST(NavMesh, GridSizeLimits)
{
    struct Case {
        double width, depth;
        std::string message; // empty: the grid builds
    };
    const Case cases[] = {
        {50'000, 100, ""},
        {50'050, 100, "navigation grid of 1001 x 2 cells is too large (at most 1000 a side and 250000 in all)"},
        {100, 50'050, "navigation grid of 2 x 1001 cells is too large"},
        {25'000, 25'000, ""},
        {25'050, 25'000, "navigation grid of 501 x 500 cells is too large"},
        {1e21, 100, "navigation grid of 2e+19 x 2 cells is too large"},
        {3e38, 3e38, "navigation grid of 6e+36 x 6e+36 cells is too large"},
    };
    for (const Case& c : cases) {
        char corner[2][64];
        std::snprintf(corner[0], sizeof corner[0], "v %.9g 0 0", c.width);
        std::snprintf(corner[1], sizeof corner[1], "v 0 0 %.9g", -c.depth);
        std::string what;
        try {
            NavMesh mesh;
            mesh.Load({"v 0 0 0", corner[0], corner[1], "f 0 1 2"});
            NavGrid grid = BuildNavGrid(mesh);
            EXPECT_EQ(grid.cells.size(), std::size_t(c.width / 50) * std::size_t(c.depth / 50));
        } catch (const std::runtime_error& e) {
            what = e.what();
        }
        if (c.message.empty())
            EXPECT_EQ(what, "") << c.width << " x " << c.depth;
        else
            EXPECT_THAT(what, HasSubstr(c.message)) << c.width << " x " << c.depth;
    }
}

// A collinear triangle "contains" its whole line under the float test; it marks only the cells
// of its window (its bounds widened by one cell), in both builds.
TEST(NavMesh, CollinearTriangleMarksOnlyItsWindow)
{
    // The diagonal x = -z from (25, -25) to (125, -125); a thin triangle at x = 1000 widens the
    // grid to 20 x 20 cells whose diagonal centres, (50 + 50 i, -50 - 50 i), lie on that line.
    const std::list<std::string> lines{"v 25 0 -25", "v 75 0 -75",     "v 125 0 -125", "v 1025 0 -25",
                                       "v 1025 0 -1025", "v 1000 0 -1025", "f 0 1 2",      "f 3 4 5"};
    for (NavBuild build : {NavBuild::Fast, NavBuild::Quadratic}) {
        NavMesh mesh;
        mesh.Load(lines, build);
        const NavGrid grid = BuildNavGrid(mesh, build);
        ASSERT_EQ(grid.columns, 20);
        ASSERT_EQ(grid.rows, 20);
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(grid.cells[i * 20 + i].walkable, i <= 2) << "diagonal cell " << i;
    }
}

// Inputs found by fuzzing, loaded as the game loads its map: an archive entry read as lines,
// then the mesh and its grid. Each gives this error, or loads when `message` is empty.
TEST(NavMesh, FuzzingRegressions)
{
    struct Case {
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        // A vertex at z = -1e21: the size in the error text once overflowed a 64-bit integer.
        {"navmesh-vertex-1e21.nvm", "navigation grid of 2 x 2e+19 cells is too large"},
        // One vertex at z = 4e7: a 3 x 800,003 grid, once built (2.4 million cells).
        {"navmesh-huge-grid.nvm", "navigation grid of 3 x 800003 cells is too large"},
        // 1,000 degenerate faces over a 1999 x 1999 grid, once each tested against every cell;
        // stacked on one edge, they also made every face the neighbour of every other.
        {"navmesh-degenerate-faces.nvm", "navigation mesh pairs 5006003 corners at shared positions (at most 4000000)"},
        // One triangle under a 30 x 800 grid: its 24,000 cells were 24,000 allocations, which
        // took a second in the fuzz build (a grid at the limit, five times that).
        {"navmesh-tall-grid.nvm", ""},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> text = ReadFileContent(std::string(DRAVO_REGRESSION_DIR) + "/" + c.file);
        const std::vector<uint8_t> pak = PakFixture::Valid({{"Maps/map1\\map1.nvm", std::string(text.begin(), text.end())}});
        const Testing::TempFolder folder("navmesh_test");
        const std::string pakPath = folder / "navmesh-regression.pak";
        std::ofstream(pakPath, std::ios::binary).write(reinterpret_cast<const char*>(pak.data()), std::streamsize(pak.size()));
        AssetManager assets;
        ::testing::internal::CaptureStdout(); // the archive's table listing
        assets.MountArchive(pakPath);
        ::testing::internal::GetCapturedStdout();

        std::string what;
        try {
            NavMesh mesh;
            mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
            BuildNavGrid(mesh);
        } catch (const std::runtime_error& e) {
            what = e.what();
        }
        if (c.message.empty())
            EXPECT_EQ(what, "") << c.file;
        else
            EXPECT_THAT(what, HasSubstr(c.message)) << c.file;
    }
}

TEST(NavMesh, NumbersThatDoNotConvertKeepTheirErrors)
{
    NavMesh mesh;
    EXPECT_THROW(mesh.Load({"v 0  0 0"}), std::invalid_argument); // empty token
    try {
        mesh.Load({"v 0 x 0"});
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stof argument");
    }
    try {
        mesh.Load({"v 0 0 0", "f 0 99999999999 0"});
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
    EXPECT_THROW(mesh.Load({"v 1e60 0 0"}), std::out_of_range);
    EXPECT_TRUE(mesh.Triangles().empty());
}

// Triangles stacked on one edge make each the neighbour of every other, and a fan around one
// point pairs each with every other while the neighbours are found: n * n work for n faces. Both
// builds refuse a mesh past kMaxCornerPairs before doing it.
TEST(NavMesh, StackedOrFannedTrianglesArePairedUpToTheLimit)
{
    auto fan = [](int faces) {
        std::list<std::string> lines = {"v 0 0 0"};
        for (int k = 0; k <= faces; ++k)
            lines.push_back("v " + std::to_string(1000 * std::cos(0.001 * k)) + " 0 " + std::to_string(-1000 * std::sin(0.001 * k)));
        for (int k = 1; k <= faces; ++k)
            lines.push_back("f 0 " + std::to_string(k) + " " + std::to_string(k + 1));
        return lines;
    };
    auto stack = [](int faces) {
        std::list<std::string> lines = {"v 0 0 0", "v 100 0 0", "v 0 0 -100"};
        lines.insert(lines.end(), faces, "f 0 1 2");
        return lines;
    };
    struct Case {
        const char* name;
        std::list<std::string> lines;
        std::string error; // empty: loads
    } cases[] = {
        {"fan of 1000", fan(1000), ""},                 // 1000 * 1000 + 2 * 2 per rim corner
        {"fan of 2100", fan(2100), "navigation mesh pairs 4418398 corners at shared positions (at most 4000000)"},
        {"stack of 1100", stack(1100), ""},             // 3 * 1100 * 1100
        {"stack of 1200", stack(1200), "navigation mesh pairs 4320000 corners"},
    };
    for (const Case& c : cases) {
        for (NavBuild build : {NavBuild::Fast, NavBuild::Quadratic}) {
            NavMesh mesh;
            std::string what;
            try {
                mesh.Load(c.lines, build);
            } catch (const std::runtime_error& e) {
                what = e.what();
            }
            if (c.error.empty()) {
                EXPECT_EQ(what, "") << c.name;
                EXPECT_FALSE(mesh.Triangles().empty()) << c.name;
            } else {
                EXPECT_THAT(what, HasSubstr(c.error)) << c.name;
                EXPECT_TRUE(mesh.Triangles().empty()) << c.name;
            }
        }
    }
}

TEST(NavMesh, EmptyMeshGivesEmptyGrid)
{
    NavMesh mesh;
    mesh.Load({"# nothing"});
    NavGrid grid = BuildNavGrid(mesh);
    EXPECT_TRUE(grid.cells.empty());
    EXPECT_EQ(grid.FindCell(0, 0), std::nullopt);
}

TEST(NavMesh, FastBuildEqualsQuadraticBuild)
{
    const std::list<std::string> lines = Testing::GenerateNavMeshLines(40);
    NavMesh fast, slow;
    fast.Load(lines, NavBuild::Fast);
    slow.Load(lines, NavBuild::Quadratic);
    ASSERT_GT(fast.Triangles().size(), 3000u);
    ASSERT_EQ(fast.Triangles().size(), slow.Triangles().size());
    const std::int32_t offset = slow.Triangles()[0].id - fast.Triangles()[0].id;
    std::size_t withNeighbours = 0;
    for (std::size_t k = 0; k < fast.Triangles().size(); ++k) {
        std::vector<std::int32_t> shifted = fast.Triangles()[k].neighbours;
        for (std::int32_t& id : shifted)
            id += offset;
        ASSERT_EQ(shifted, slow.Triangles()[k].neighbours) << "triangle " << k;
        withNeighbours += shifted.empty() ? 0 : 1;
    }
    EXPECT_GT(withNeighbours, 3000u);

    NavGrid fastGrid = BuildNavGrid(fast, NavBuild::Fast);
    NavGrid slowGrid = BuildNavGrid(slow, NavBuild::Quadratic);
    ASSERT_EQ(fastGrid.cells.size(), slowGrid.cells.size());
    std::size_t walkable = 0;
    for (std::size_t k = 0; k < fastGrid.cells.size(); ++k) {
        ASSERT_EQ(fastGrid.cells[k].walkable, slowGrid.cells[k].walkable) << "cell " << k;
        walkable += fastGrid.cells[k].walkable ? 1 : 0;
    }
    // Holes leave some cells unwalkable; most are walkable.
    EXPECT_GT(walkable, fastGrid.cells.size() / 2);
    EXPECT_LT(walkable, fastGrid.cells.size());
}

} // namespace
} // namespace Dravo
