// A scripted match (the server's simulation) recorded by the live match state, then played back
// from the file through the replay viewer: at every client frame the replayed scene holds the
// same units at the same places, also from a file cut short; packets inside a replay pass the
// network's checks; the viewer's controls and time bar.
#include "Simulation.h"
#include "assets/AssetManager.h"
#include "match/Game.h"
#include "match/ReplayViewer.h"
#include "net/ClientNetworkManager.h"
#include "net/Packets.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayRecorder.h"
#include "states/CLoadingState.h"
#include "support/FakeHandler.h"
#include "support/GameArchives.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace Dravo {
namespace {

using namespace Networking;
using Server::Simulation;
using Message = Simulation::Message;
namespace fs = std::filesystem;

// Where each scene object stands after one client frame, and how many server frames were played.
struct Snapshot {
    uint64_t framesApplied = 0;
    std::map<uint64_t, std::array<float, 3>> positions;
};

Snapshot Take(const Game& game)
{
    Snapshot s{game.FramesApplied(), {}};
    // Units' server ids and effects' frame counts never meet: one map holds both.
    for (const auto& [id, unit] : game.Units())
        s.positions[id] = {unit->position[0], unit->position[1], unit->position[2]};
    for (const auto& [key, effect] : game.Effects())
        s.positions[key] = {effect->position[0], effect->position[1], effect->position[2]};
    return s;
}

// The differences between two snapshots, as text; empty when equal.
std::string Compare(const Snapshot& live, const Snapshot& replayed)
{
    std::ostringstream faults;
    if (live.framesApplied != replayed.framesApplied)
        faults << "frames applied " << replayed.framesApplied << ", live " << live.framesApplied << "; ";
    if (live.positions.size() != replayed.positions.size())
        faults << replayed.positions.size() << " objects, live " << live.positions.size() << "; ";
    for (const auto& [key, at] : live.positions) {
        const auto found = replayed.positions.find(key);
        if (found == replayed.positions.end())
            faults << "object " << key << " missing; ";
        else if (found->second != at)
            faults << "object " << key << " at (" << found->second[0] << ", " << found->second[2] << "), live ("
                   << at[0] << ", " << at[2] << "); ";
    }
    return faults.str();
}

class ReplayPlayback : public ::testing::Test {
protected:
    std::ostringstream serverLog, out, err;
    Testing::FakeHandler handler;
    AssetManager assets;
    Testing::TempFolder folder{"replay_playback"};

    void SetUp() override
    {
        Testing::MountGameArchives(assets, CLoadingState::kArchives);
        handler.assets = &assets;
    }

    ReplayViewerOptions Options()
    {
        ReplayViewerOptions options;
        options.services.out = &out;
        options.services.err = &err;
        return options;
    }

    // `seconds` of a match with nine bots, received by a live match over an offline connection
    // at uneven client frames and recorded to `path`. Returns the frame times and, per client
    // frame, the live scene.
    std::pair<std::vector<float>, std::vector<Snapshot>> RecordMatch(const fs::path& path, int seconds)
    {
        Server::SimulationSetup setup;
        setup.seed = 3;
        setup.humanSlots[0] = true;
        setup.botCount = 9;
        Simulation sim(setup, GameMapPaths(), serverLog);

        int64_t now = 0;
        ReplayRecorder recorder(path, {"map1", 0, 1765813394000}, err);
        auto owned = std::make_unique<ClientNetworkManager>(out, err);
        ClientNetworkManager* network = owned.get(); // the game owns it; the test feeds it
        network->ConnectOffline();
        GameServices services{[&now] { return now; }, nullptr, &out, &err};
        services.record = [&recorder](std::span<const uint8_t> packet, int64_t ms) { recorder.Record(ms, packet); };
        Game game(std::move(owned), &handler, 1280, 720, std::move(services));

        UnitIdPacket own;
        own.id = sim.ChampionOfSlot(0);
        Message ownBytes;
        own.Serialize(ownBytes);
        network->Receive(ownBytes);

        std::vector<float> frameTimes;
        std::vector<Snapshot> scenes;
        std::mt19937 jitter(3);
        const int steps = seconds * Server::kStepsPerSecond;
        for (int step = 1; step <= steps;) {
            const int64_t dt = 12 + int64_t(jitter() % 10);
            now += dt;
            for (; step <= steps && (int64_t(step - 1) * 50 + 2) / 3 + 1 <= now; ++step)
                for (const Message& m : sim.Step())
                    network->Receive(m);
            game.Update(float(dt));
            frameTimes.push_back(float(dt));
            scenes.push_back(Take(game));
        }
        return {frameTimes, scenes};
    }

    static const Server::Pathfinder& GameMapPaths();
};

const Server::Pathfinder& ReplayPlayback::GameMapPaths()
{
    static const Server::Pathfinder paths = [] {
        AssetManager assets;
        Testing::MountGameArchives(assets, {"Maps/Map1.pak"});
        NavMesh mesh;
        mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
        return Server::Pathfinder(BuildNavGrid(mesh));
    }();
    return paths;
}

// Played back at the recorded frame times, every client frame of the replay shows what the live
// match showed in that frame: the same units at the same places after the same server frames.
TEST_F(ReplayPlayback, ReplayShowsTheRecordedMatchFrameByFrame)
{
    const fs::path path = folder / "match.vrp";
    const auto [frameTimes, live] = RecordMatch(path, 20);
    ASSERT_EQ(err.str(), "");

    ReplayViewer viewer(&handler, 1280, 720, path, Options());
    EXPECT_GE(viewer.Summary().header.ownUnitId, Server::kFirstUnitId); // the recording player's champion
    EXPECT_GE(viewer.LengthMs(), 19900);
    size_t units = 0;
    for (size_t i = 0; i < frameTimes.size(); ++i) {
        viewer.Update(frameTimes[i]);
        const std::string faults = Compare(live[i], Take(viewer.Match()));
        ASSERT_EQ(faults, "") << "client frame " << i;
        units = std::max(units, live[i].positions.size());
    }
    EXPECT_GT(units, 20u);
    EXPECT_GT(live.back().framesApplied, 1100u);
    // Commands go nowhere: not one was even tried.
    EXPECT_EQ(err.str(), "");
}

// Cut inside its last frame, the file plays every whole frame as the live match did and then
// stands still; one line says it was cut short.
TEST_F(ReplayPlayback, CutShortFilePlaysToItsLastWholeFrame)
{
    const fs::path path = folder / "match.vrp";
    const auto [frameTimes, live] = RecordMatch(path, 6);
    std::vector<uint8_t> bytes = ReadReplayFile(path);
    bytes.resize(bytes.size() * 3 / 4);
    const ReplaySummary whole = SummariseReplay(bytes);
    ASSERT_TRUE(whole.cutShort);

    ReplayViewer viewer(&handler, 1280, 720, bytes, "cut.vrp", Options());
    EXPECT_EQ(err.str(), "Replay cut.vrp was cut short: it plays up to " + FormatReplayTime(whole.lengthMs) + "\n");
    int64_t elapsed = 0;
    size_t compared = 0;
    for (size_t i = 0; i < frameTimes.size(); ++i) {
        viewer.Update(frameTimes[i]);
        elapsed += int64_t(frameTimes[i]);
        // Until the first record the cut took away, the replay is the live match.
        if (elapsed < int64_t(whole.lengthMs)) {
            ASSERT_EQ(Compare(live[i], Take(viewer.Match())), "") << "client frame " << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100u);
    EXPECT_LT(viewer.Match().FramesApplied(), live.back().framesApplied);
    EXPECT_EQ(viewer.ElapsedMs(), elapsed);
}

// Packets inside a replay meet the network's checks: a malformed one is dropped with the same
// line; a message before any frame marker (which would end a live match) ends the replay with
// "Cannot play".
TEST_F(ReplayPlayback, PacketsInsideAreCheckedAsFromTheNetwork)
{
    auto replay = [](std::vector<Message> packets) {
        std::vector<uint8_t> file = EncodeReplayHeader({});
        std::vector<uint8_t> raw;
        for (const Message& m : packets)
            AppendReplayRecord(raw, 5, m);
        const std::vector<uint8_t> frame = CompressReplayFrame(raw);
        file.insert(file.end(), frame.begin(), frame.end());
        return file;
    };
    Message marker, move, malformed;
    HeaderOnlyPacket(PacketType::FrameMarker).Serialize(marker);
    UnitMovePacket m;
    m.unitId = 5;
    m.Serialize(move);
    malformed = move;
    malformed[8] = 99; // the size field

    ReplayViewer checked(&handler, 1280, 720, replay({marker, malformed}), "a.vrp", Options());
    checked.Update(10.0f);
    EXPECT_EQ(err.str(), "dropped malformed packet of type <8>: size field says 99 bytes but 36 arrived\n");

    err.str("");
    ReplayViewer early(&handler, 1280, 720, replay({move}), "b.vrp", Options());
    early.Update(10.0f);
    EXPECT_EQ(err.str(), "Cannot play b.vrp: invalid vector subscript\n");
    EXPECT_EQ(handler.requests.back(), "GoToReplays Cannot play b.vrp: invalid vector subscript");
}

// Space pauses (the bar says so), 1 / 2 / 4 set the speed, the bar shows elapsed and total time
// at the bottom of the screen; orders (S, the middle button) send nothing.
TEST_F(ReplayPlayback, ControlsAndTimeBar)
{
    const fs::path path = folder / "match.vrp";
    RecordMatch(path, 3);
    ReplayViewer viewer(&handler, 1280, 720, path, Options());
    viewer.Update(100.0f);
    EXPECT_EQ(viewer.ElapsedMs(), 100);
    viewer.OnKeyDown('4');
    viewer.Update(100.0f);
    EXPECT_EQ(viewer.ElapsedMs(), 500);
    EXPECT_EQ(viewer.BarText(), "00:00 / 00:02 x4");
    viewer.OnKeyDown(ReplayViewer::kPauseKey);
    viewer.OnKeyUp(ReplayViewer::kPauseKey);
    const uint64_t played = viewer.Match().FramesApplied();
    viewer.Update(1000.0f);
    EXPECT_EQ(viewer.ElapsedMs(), 500);
    EXPECT_EQ(viewer.Match().FramesApplied(), played);
    EXPECT_EQ(viewer.BarText(), "00:00 / 00:02 paused");
    viewer.OnKeyDown(ReplayViewer::kPauseKey);
    viewer.OnKeyDown('1');
    viewer.OnKeyDown('S');
    viewer.OnMouseMove(640, 360);
    viewer.OnMouseDown(2);
    for (int i = 0; i < 10; ++i)
        viewer.Update(200.0f);
    EXPECT_EQ(viewer.BarText(), "00:02 / 00:02");
    EXPECT_EQ(err.str(), "");

    const auto& draws = handler.Draw(viewer);
    ASSERT_GE(draws.size(), 3u);
    const Draw2D& text = draws.back();
    EXPECT_EQ(text.text, "00:02 / 00:02");
    EXPECT_EQ(text.rect.top, 720 - ReplayViewer::kBarHeight);
    EXPECT_EQ(text.rect.right, 1280);

    viewer.OnKeyDown(0); // Escape
    viewer.Update(16.0f);
    EXPECT_EQ(handler.requests.back(), "GoToMainMenu");
}

// Ten minutes of the server's match with nine bots and one player, recorded as the client
// records it (every message with its arrival time, a step every 50/3 ms): under 20 MB.
TEST_F(ReplayPlayback, TenMinuteMatchWithBotsTakesUnder20MB)
{
    const fs::path path = folder / "ten-minutes.vrp";
    {
        Server::SimulationSetup setup;
        setup.seed = 11;
        setup.humanSlots[0] = true;
        setup.botCount = 9;
        Simulation sim(setup, GameMapPaths(), serverLog);
        ReplayRecorder recorder(path, {"map1", sim.ChampionOfSlot(0), 0}, err);
        for (int step = 0; step < 10 * 60 * Server::kStepsPerSecond; ++step)
            for (const Message& m : sim.Step())
                recorder.Record((int64_t(step) * 50 + 2) / 3, m);
    }
    const uintmax_t bytes = fs::file_size(path);
    std::cout << "10-minute match with bots: " << bytes << " bytes (" << bytes / 1024 << " KB)" << std::endl;
    EXPECT_LT(bytes, 20u * 1024 * 1024);
    const ReplaySummary summary = SummariseReplay(ReadReplayFile(path));
    EXPECT_GE(summary.lengthMs, 599000u);
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace Dravo
