// One simulation step of a busy match: 10 champions (bots), 100 minions, 14 towers (two of them
// base buildings) and 30 missiles in flight, in microseconds; the bytes a client receives per
// second in it; and one way planned on the game's map between points anywhere on it, as a
// player's orders ask, against one pass over every cell of its grid.
#include "Simulation.h"
#include "StreamFeed.h"

#include <benchmark/benchmark.h>

#include <random>

#include "NullLog.h"
#include "assets/AssetManager.h"
#include "navmesh/NavMesh.h"

namespace {

using namespace Dravo::Server;
using Dravo::UnitKind;

Dravo::Bench::NullLog gNullLog; // the simulation's log lines

Pathfinder OpenMap()
{
    Dravo::NavMesh mesh;
    mesh.Load({"v 0 0 -6000", "v 6000 0 -6000", "v 0 0 0", "v 6000 0 0", "f 0 1 2", "f 1 3 2"});
    return Pathfinder(Dravo::BuildNavGrid(mesh));
}

// The world after its first step: every unit announced, minions spread along all lanes so
// that some walk and some fight, missiles on their way from the towers; every champion of the
// roster in play.
Simulation BusyMatch(bool wholeView = true)
{
    SimulationSetup setup;
    setup.wholeView = wholeView;
    setup.seed = 3;
    for (int slot = 0; slot < kSlotCount; ++slot)
        setup.champions[std::size_t(slot)] = static_cast<Dravo::ChampionId>(slot % Dravo::kChampionCount);
    setup.minionWaves = false; // the benchmark places its own hundred
    Simulation sim(setup, OpenMap(), gNullLog);
    std::vector<std::uint64_t> towers, minions;
    for (const auto& [id, unit] : sim.Units())
        if (unit.kind == UnitKind::Tower)
            towers.push_back(id);
    for (int k = 0; k < 100; ++k) {
        const int team = k % 2, lane = (k / 2) % kLaneCount;
        const float along = 700.0f + float(k / 6) * 260.0f;
        minions.push_back(sim.AddMinion(team, lane, PointAlong(LaneWaypoints(team, lane), along)));
    }
    for (int k = 0; k < 30; ++k) {
        const std::uint64_t tower = towers[std::size_t(k) % towers.size()];
        const std::uint64_t target = minions[std::size_t(k * 3) % minions.size()];
        sim.AddMissile(tower, target, 1); // far targets: they stay in flight
    }
    sim.Step();
    return sim;
}

void BM_ServerStep(benchmark::State& state)
{
    const Simulation start = BusyMatch();
    std::size_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Simulation sim = start; // the same busy world for every measured step
        state.ResumeTiming();
        benchmark::DoNotOptimize(sim.Step().data());
        units = sim.Units().size();
    }
    state.counters["units"] = double(units);
}
BENCHMARK(BM_ServerStep)->Unit(benchmark::kMicrosecond);

// The step as the server runs it: each team's own view (what it sees of the enemy), no view
// that sees everything.
void BM_ServerStepTeamViews(benchmark::State& state)
{
    const Simulation start = BusyMatch(false);
    for (auto _ : state) {
        state.PauseTiming();
        Simulation sim = start;
        state.ResumeTiming();
        sim.Step();
        benchmark::DoNotOptimize(sim.TeamMessages(0).main.data());
    }
}
BENCHMARK(BM_ServerStepTeamViews)->Unit(benchmark::kMicrosecond);

// Bytes of packets (headers included, ENet's own overhead not) one client receives in the first
// second of the busy match, per second; and what a client of slot 0 that knows every feature,
// the state stream among them, receives: its reliable messages and its snapshots, each
// acknowledged at once.
void BM_ServerClientBytesPerSecond(benchmark::State& state)
{
    const Simulation start = BusyMatch();
    double bytes = 0, messages = 0, rosterBytes = 0, teamBytes = 0, streamReliable = 0, streamSnapshots = 0;
    for (auto _ : state) {
        Simulation sim = start;
        bytes = messages = 0;
        rosterBytes = teamBytes = streamReliable = streamSnapshots = 0;
        StreamFeed feed;
        for (int step = 0; step < kStepsPerSecond; ++step) {
            for (const auto& m : sim.Step()) {
                bytes += double(m.size());
                messages += 1;
            }
            // What a client that knows the roster gets on top, for the player of slot 0.
            for (const auto& m : sim.RosterMessages())
                rosterBytes += double(m.size());
            for (const auto& own : sim.SlotMessages())
                rosterBytes += own.slot == 0 ? double(own.message.size()) : 0;
            // What a client of team 0 that knows Fog gets of the original messages.
            const auto& team = sim.TeamMessages(0);
            for (const auto* list : {&team.main, &team.hiddenFog, &team.tail})
                for (const auto& m : *list)
                    teamBytes += double(m.size());
            feed.Step(
                sim, 0, Dravo::Networking::kKnownFeatures, [&](StreamFeed::Bytes m) { streamReliable += double(m.size()); },
                [&](StreamFeed::Bytes m) {
                    streamSnapshots += double(m.size());
                    feed.Acknowledge(Dravo::Networking::ReadStreamHeader(m)->sequence);
                });
        }
    }
    state.counters["stream_bytes_per_second"] = streamReliable + streamSnapshots;
    state.counters["stream_reliable_bytes_per_second"] = streamReliable;
    state.counters["stream_snapshot_bytes_per_second"] = streamSnapshots;
    state.counters["team0_bytes_per_second"] = teamBytes;
    state.counters["bytes_per_second"] = bytes;
    state.counters["packets_per_second"] = messages;
    state.counters["roster_bytes_per_second"] = rosterBytes;
}
BENCHMARK(BM_ServerClientBytesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

// The game's own map, as vantrel-server loads it.
const Pathfinder& GameMap()
{
    static const Pathfinder paths = [] {
        Dravo::AssetManager assets;
        assets.MountArchive(std::string(DRAVO_GAME_DIR) + "/Maps/Map1.pak");
        Dravo::NavMesh mesh;
        mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
        return Pathfinder(Dravo::BuildNavGrid(mesh));
    }();
    return paths;
}

// Ways between 256 fixed pairs of points anywhere on the map (some inside rocks), one per
// iteration: the cost of a player's move order.
void BM_FindPathOnTheGameMap(benchmark::State& state)
{
    const Pathfinder& paths = GameMap();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(0, 6000);
    std::vector<std::pair<Vec2, Vec2>> pairs(256);
    for (auto& [from, to] : pairs) {
        do
            from = {along(random), -along(random)};
        while (!paths.IsWalkable(from));
        to = {along(random), -along(random)};
    }
    std::size_t k = 0, waypoints = 0;
    const std::uint64_t searchesBefore = paths.SearchCount();
    for (auto _ : state) {
        const auto& [from, to] = pairs[k++ % pairs.size()];
        const std::vector<Vec2> way = paths.FindPath(from, to);
        waypoints += way.size();
        benchmark::DoNotOptimize(way.data());
    }
    state.counters["searched"] = double(paths.SearchCount() - searchesBefore) / double(state.iterations());
    state.counters["waypoints"] = double(waypoints) / double(state.iterations());
}
BENCHMARK(BM_FindPathOnTheGameMap)->Unit(benchmark::kMicrosecond);

// The reference: one look at every cell of the same grid, as a search that visits all of them
// must at least make.
void BM_EveryCellOfTheGameMapOnce(benchmark::State& state)
{
    const Dravo::NavGrid& grid = GameMap().Grid();
    for (auto _ : state) {
        std::size_t walkable = 0;
        for (const Dravo::NavNode& cell : grid.cells)
            walkable += cell.walkable;
        benchmark::DoNotOptimize(walkable);
    }
    state.counters["cells"] = double(grid.cells.size());
}
BENCHMARK(BM_EveryCellOfTheGameMapOnce)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
