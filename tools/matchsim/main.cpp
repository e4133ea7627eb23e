// matchsim: ten bots on the game's map with random picks, one match per seed, run without a
// network or a clock. Prints per seed when and how the match ended, and at two checkpoints each
// team's levels and the gold its items are worth; last, how many ended within the wanted length
// and how often the team ahead at a checkpoint won.
//
// With --stream 1 it also prints, per seed, the bytes per second the client of slot 0 receives
// over the match's first 7 minutes: one that knows every feature, the state stream among them
// (its reliable messages and its snapshots, each acknowledged at once), beside one without it.
//
//   matchsim [--seeds N] [--first SEED] [--minutes LIMIT] [--game DIR] [--verbose 1]
//            [--picks KAMBKAMBKA] [--building-health PERCENT] [--stream 1]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "assets/AssetManager.h"
#include "navmesh/NavMesh.h"
#include "Simulation.h"
#include "StreamFeed.h"

namespace {

using namespace Dravo;
using namespace Dravo::Server;

constexpr int kCheckpointMinutes[2] = {10, 20};
bool g_verbose = false; // --verbose: the towers' falls, on the error stream
int g_buildingHealth = 100; // --building-health: towers' and base buildings' health in %
std::string g_picks;    // --picks: one letter per slot (K, A, M, B) instead of random picks
bool g_stream = false;  // --stream: the bytes a client of slot 0 receives, with the state stream and without
constexpr int kStreamMinutes = 7;

struct TeamGrowth {
    int levels = 0;
    int itemsGold = 0;
};
using Checkpoint = std::array<TeamGrowth, 2>;

struct Outcome {
    std::uint32_t seed = 0;
    double endMinutes = 0;
    int winner = -1; // -1: no end within the limit
    std::array<Checkpoint, 2> checkpoints{};
    std::array<ChampionId, kSlotCount> picks{};
    std::string scores; // the final score lines (Simulation::WriteScores)
    // Bytes per second to the client of slot 0 over the first kStreamMinutes (--stream).
    double streamReliable = 0, streamSnapshots = 0, original = 0;
};

// What the clients of slot 0 receive of the step just run: one that knows every feature and
// the stream (its snapshots acknowledged at once), and one that knows every feature but it.
void CountSlotZero(const Simulation& sim, StreamFeed& feed, Outcome& outcome)
{
    feed.Step(
        sim, 0, Networking::kKnownFeatures, [&](StreamFeed::Bytes m) { outcome.streamReliable += double(m.size()); },
        [&](StreamFeed::Bytes m) {
            outcome.streamSnapshots += double(m.size());
            feed.Acknowledge(Networking::ReadStreamHeader(m)->sequence);
        });
    const MessageWriter::TeamMessages& team = sim.TeamMessages(0);
    for (const auto* list : {&team.main, &team.hiddenFog, &team.tail, &team.roster, &sim.SocialMessages()})
        for (const Simulation::Message& m : *list)
            outcome.original += double(m.size());
    for (const Simulation::SlotMessage& own : sim.SlotMessages())
        outcome.original += own.slot == 0 ? double(own.message.size()) : 0;
}

// The map's ground. Mounting an archive lists it on standard output: the list goes to the error
// stream instead, so that standard output holds the table alone.
Pathfinder LoadGameMap(const std::string& gameDir)
{
    std::fflush(stdout);
    const int out = dup(1);
    dup2(2, 1);
    struct Restore {
        int out;
        ~Restore()
        {
            std::fflush(stdout);
            dup2(out, 1);
            close(out);
        }
    } restore{out};
    AssetManager assets;
    assets.MountArchive(gameDir + "/Maps/Map1.pak");
    NavMesh mesh;
    mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
    return Pathfinder(BuildNavGrid(mesh));
}

Checkpoint Measure(const Simulation& sim)
{
    Checkpoint teams{};
    for (const auto& [id, unit] : sim.Units()) {
        if (unit.kind != UnitKind::Champion)
            continue;
        TeamGrowth& team = teams[std::size_t(unit.team & 1)];
        team.levels += unit.level;
        for (std::int32_t item : unit.items)
            if (const ItemRow* row = FindItem(item))
                team.itemsGold += row->price;
    }
    return teams;
}

Outcome Play(const Pathfinder& map, std::uint32_t seed, int limitMinutes)
{
    Outcome outcome;
    outcome.seed = seed;
    SimulationSetup setup;
    setup.seed = seed;
    setup.buildingHealthPercent = g_buildingHealth;
    std::mt19937 picks(seed * 7919u + 1);
    for (std::size_t slot = 0; slot < setup.champions.size(); ++slot) {
        setup.champions[slot] = static_cast<ChampionId>(picks() % kChampionCount);
        for (const ChampionRow& row : kChampions)
            if (slot < g_picks.size() && g_picks[slot] == row.name[0])
                setup.champions[slot] = row.id;
    }
    outcome.picks = setup.champions;
    std::ostringstream log; // the match's log lines are not wanted here
    Simulation sim(setup, map, log);
    const std::uint64_t limit = std::uint64_t(limitMinutes) * 60 * kStepsPerSecond;
    const std::uint64_t streamSteps = std::uint64_t(kStreamMinutes) * 60 * kStepsPerSecond;
    StreamFeed feed;
    while (sim.StepCount() < limit && !sim.Winner()) {
        sim.Step();
        if (g_stream && sim.StepCount() <= streamSteps)
            CountSlotZero(sim, feed, outcome);
        if (g_verbose) {
            std::istringstream lines(log.str());
            for (std::string line; std::getline(lines, line);)
                if (line.find("tower") != std::string::npos || line.find("base building") != std::string::npos)
                    std::fprintf(stderr, "%5.1f  %s\n", double(sim.StepCount()) / 3600.0, line.c_str());
        }
        log.str({});
        for (int k = 0; k < 2; ++k)
            if (sim.StepCount() == std::uint64_t(kCheckpointMinutes[k]) * 60 * kStepsPerSecond)
                outcome.checkpoints[std::size_t(k)] = Measure(sim);
    }
    const double seconds = double(std::min(sim.StepCount(), streamSteps)) / kStepsPerSecond;
    for (double* bytes : {&outcome.streamReliable, &outcome.streamSnapshots, &outcome.original})
        *bytes = seconds > 0 ? *bytes / seconds : 0;
    outcome.endMinutes = double(sim.StepCount()) / (60.0 * kStepsPerSecond);
    outcome.winner = sim.Winner().value_or(-1);
    std::ostringstream scores;
    sim.WriteScores(scores);
    outcome.scores = scores.str();
    return outcome;
}

// The team ahead at a checkpoint by levels, then by items; -1 when even or not reached.
int Leader(const Checkpoint& teams)
{
    const long score0 = teams[0].levels * 1000L + teams[0].itemsGold / 10;
    const long score1 = teams[1].levels * 1000L + teams[1].itemsGold / 10;
    return score0 == score1 ? -1 : (score0 > score1 ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    int seeds = 10, limitMinutes = 45;
    std::uint32_t first = 1;
    std::string gameDir = DRAVO_GAME_DIR;
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string flag = argv[k];
        if (flag == "--seeds")
            seeds = std::atoi(argv[k + 1]);
        else if (flag == "--first")
            first = std::uint32_t(std::strtoul(argv[k + 1], nullptr, 10));
        else if (flag == "--minutes")
            limitMinutes = std::atoi(argv[k + 1]);
        else if (flag == "--building-health")
            g_buildingHealth = std::clamp(std::atoi(argv[k + 1]), 1, 1000);
        else if (flag == "--picks")
            g_picks = argv[k + 1];
        else if (flag == "--stream")
            g_stream = std::string(argv[k + 1]) == "1";
        else if (flag == "--verbose")
            g_verbose = std::string(argv[k + 1]) == "1";
        else if (flag == "--game")
            gameDir = argv[k + 1];
        else {
            std::cerr << "matchsim: unknown option <" << flag << ">\n";
            return 2;
        }
    }
    const Pathfinder map = LoadGameMap(gameDir);

    std::printf("seed  end    winner  picks (slots 0-9)  levels@10  items@10     levels@20  items@20\n");
    int inRange = 0, ended = 0;
    std::array<int, 2> leaderWon{}, leaderKnown{};
    for (int s = 0; s < seeds; ++s) {
        const Outcome o = Play(map, first + std::uint32_t(s), limitMinutes);
        std::string picks;
        for (ChampionId id : o.picks)
            picks += Champion(id).name[0];
        const auto& [c10, c20] = o.checkpoints;
        std::printf("%4u  %5.1f  %6d  %-17s  %3d-%-3d    %5d-%-5d  %3d-%-3d    %5d-%-5d\n", o.seed, o.endMinutes,
                    o.winner, picks.c_str(), c10[0].levels, c10[1].levels, c10[0].itemsGold, c10[1].itemsGold,
                    c20[0].levels, c20[1].levels, c20[0].itemsGold, c20[1].itemsGold);
        std::istringstream scores(o.scores);
        for (std::string line; std::getline(scores, line);)
            std::printf("      %s\n", line.c_str());
        if (g_stream)
            std::printf("      slot 0, first %d min: stream client %.0f B/s (reliable %.0f, snapshots %.0f), "
                        "without the stream %.0f B/s\n",
                        kStreamMinutes, o.streamReliable + o.streamSnapshots, o.streamReliable, o.streamSnapshots,
                        o.original);
        std::fflush(stdout);
        ended += o.winner >= 0;
        inRange += o.winner >= 0 && o.endMinutes >= 20 && o.endMinutes <= 35;
        for (int k = 0; k < 2; ++k) {
            const int leader = Leader(o.checkpoints[std::size_t(k)]);
            if (leader < 0 || o.winner < 0)
                continue;
            ++leaderKnown[std::size_t(k)];
            leaderWon[std::size_t(k)] += leader == o.winner;
        }
    }
    std::printf("ended %d of %d; within 20-35 min: %d; team ahead at 10 min won %d of %d, at 20 min %d of %d\n", ended,
                seeds, inRange, leaderWon[0], leaderKnown[0], leaderWon[1], leaderKnown[1]);
    return 0;
}
