// fuzz_navmesh: ".nvm" text as the match and the server read it, its walkable-cell grid, and
// cell lookups at every triangle. Small meshes are built both ways (NavBuild::Fast and
// NavBuild::Quadratic), which must agree.
#include "assets/AssetManager.h"
#include "navmesh/NavMesh.h"

#include <cstdint>
#include <cstdlib>
#include <list>
#include <span>
#include <stdexcept>
#include <string>

using namespace Dravo;

namespace {

// Meshes whose quadratic build stays well under a millisecond.
constexpr std::size_t kMaxComparedTriangles = 64;
constexpr std::size_t kMaxComparedWork = 100'000; // cells x triangles

// Neighbour lists relative to each build's first triangle id: the ids come from a
// process-wide counter, so two loads of one file differ in their ids only.
bool SameAdjacency(const NavMesh& a, const NavMesh& b)
{
    const auto& ta = a.Triangles();
    const auto& tb = b.Triangles();
    if (ta.size() != tb.size())
        return false;
    for (std::size_t k = 0; k < ta.size(); ++k) {
        if (ta[k].neighbours.size() != tb[k].neighbours.size())
            return false;
        for (std::size_t n = 0; n < ta[k].neighbours.size(); ++n)
            if (ta[k].neighbours[n] - ta[0].id != tb[k].neighbours[n] - tb[0].id)
                return false;
    }
    return true;
}

bool SameWalkableCells(const NavGrid& a, const NavGrid& b)
{
    if (a.cells.size() != b.cells.size())
        return false;
    for (std::size_t k = 0; k < a.cells.size(); ++k)
        if (a.cells[k].walkable != b.cells[k].walkable)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::list<std::string> lines = SplitAssetLines(std::span(data, size));
    NavMesh mesh;
    NavGrid grid;
    try {
        mesh.Load(lines);
        grid = BuildNavGrid(mesh);
    } catch (const std::runtime_error&) { // short line, bad face, non-finite vertex, huge grid
        return 0;
    } catch (const std::invalid_argument&) { // numbers
        return 0;
    } catch (const std::out_of_range&) {
        return 0;
    }

    // Every triangle's centroid lies in the grid's bounds or outside it, never past its cells.
    for (const NavTriangle& t : mesh.Triangles()) {
        if (const std::optional<std::int32_t> cell = grid.FindCell(t.centroid.x, t.centroid.z)) {
            if (*cell < 0 || std::size_t(*cell) >= grid.cells.size())
                std::abort();
            grid.CellCentre(*cell);
        }
    }

    const std::size_t triangles = mesh.Triangles().size();
    if (triangles <= kMaxComparedTriangles && grid.cells.size() * triangles <= kMaxComparedWork) {
        NavMesh slow;
        slow.Load(lines, NavBuild::Quadratic);
        if (!SameAdjacency(mesh, slow) || !SameWalkableCells(grid, BuildNavGrid(slow, NavBuild::Quadratic)))
            std::abort();
    }
    return 0;
}
