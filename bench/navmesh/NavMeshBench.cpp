// Navigation mesh build from a generated 20,000-triangle mesh: the fast build (corner hash,
// bounded cell tests) against the quadratic one. Both must give the same output.
#include "navmesh/NavMesh.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "unit/navmesh/GeneratedNavMesh.h"

namespace {

// Times loading a generated mesh and building its grid, once for each kind of build. The text
// lines are generated on the first call and shared afterwards, so both kinds parse identical
// input. Build holds the common loop, and the two BM_ functions only choose the NavBuild value
// that goes to both Load and BuildNavGrid.
const std::list<std::string>& Lines()
{
    static const std::list<std::string> lines = Dravo::Testing::GenerateNavMeshLines(100); // ~20,000 triangles
    return lines;
}

void Build(benchmark::State& state, Dravo::NavBuild build)
{
    std::size_t walkable = 0, links = 0, triangles = 0;
    for (auto _ : state) {
        Dravo::NavMesh mesh;
        mesh.Load(Lines(), build);
        Dravo::NavGrid grid = Dravo::BuildNavGrid(mesh, build);
        // Reset on each pass, so the counters describe one build and not a sum over the
        // iterations.
        walkable = links = 0;
        for (const Dravo::NavNode& node : grid.cells)
            walkable += node.walkable;
        for (const Dravo::NavTriangle& t : mesh.Triangles())
            links += t.neighbours.size();
        triangles = mesh.Triangles().size();
        benchmark::DoNotOptimize(grid.cells.data());
    }
    // Counters that differ between the two benchmarks show that the builds disagree.
    state.counters["triangles"] = double(triangles);
    state.counters["walkable_cells"] = double(walkable);
    state.counters["neighbour_links"] = double(links);
}

void BM_NavMeshFast(benchmark::State& state) { Build(state, Dravo::NavBuild::Fast); }
void BM_NavMeshQuadratic(benchmark::State& state) { Build(state, Dravo::NavBuild::Quadratic); }

BENCHMARK(BM_NavMeshFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavMeshQuadratic)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
