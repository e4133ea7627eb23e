// One match frame with 10 champions, 100 minions and 20 effects that move every server frame,
// over the game's own archives: BM_MatchUpdate queues the frame's messages and runs the update
// (input, playback, object updates); BM_MatchFrame adds the match's own drawing, the unit
// overlays and the heads-up display, through the recording renderer. Models are the
// renderer's to draw and are left out. Microseconds per frame.
// BM_MatchReceiveFrame: the same frame's 111 messages arriving over a loopback connection and
// drained by the network manager, whose line per packet goes to a file (as the client's standard
// output does when redirected) or nowhere: the difference is what those lines cost a frame.
#include "NullLog.h"
#include "PakWriter.h"
#include "assets/AssetManager.h"
#include "match/ParticleSystem.h"
#include "states/CLoadingState.h"
#include "match/Game.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace Dravo;
using namespace Dravo::Networking;
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

template <class Packet> Bytes BytesOf(const Packet& packet)
{
    Bytes bytes;
    packet.Serialize(bytes);
    return bytes;
}

// The game's archives, then one with the benchmark's long-lived effect.
void MountAssets(AssetManager& assets)
{
    for (const char* archive : CLoadingState::kArchives)
        assets.MountArchive(std::string(DRAVO_GAME_DIR) + "/" + archive);
    const Bytes pak = BuildPak({
        {"Effects/bench\\aura.pts", Text("Effects/bench\\aura.emitter\n")},
        {"Effects/bench\\aura.emitter",
         Text("particle_count=20\nemitter_lifetime=1000000000\nparticle_velocity_y=100\nparticle_velocity_range_x=50\n")},
    });
    const auto path = std::filesystem::temp_directory_path() / "match_bench.pak";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pak.data()), pak.size());
    assets.MountArchive(path.string());
    std::filesystem::remove(path);
}

void RunMatch(benchmark::State& state, bool draw)
{
    constexpr int kChampions = 10, kMinions = 100, kEffects = 20;
    Testing::EnetTestServer server;
    Testing::FakeHandler handler;
    AssetManager assets;
    handler.assets = &assets;
    std::ostringstream sink;
    {
        // The archives list their tables and the loader its progress: keep the report clean.
        std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
        MountAssets(assets);
        std::cout.rdbuf(saved);
    }

    auto network = std::make_unique<ClientNetworkManager>(sink, sink);
    network->Initialize(nullptr);
    network->Connect("127.0.0.1", server.port);
    server.PumpUntil([&] { return network->IsConnected() && !server.clients.empty(); }, [&] { network->Update(); });

    int64_t now = 1000;
    GameServices services;
    services.clock = [&] { return now; };
    services.out = &sink;
    services.err = &sink;
    Game game(std::move(network), &handler, 1920, 1080, services);
    const auto& handlers = game.Handlers();
    auto receive = [&](const Bytes& bytes) { handlers.at(bytes[0])(bytes); };

    Bytes marker = BytesOf(StopCommandPacket());
    marker[0] = PacketType::FrameMarker;
    constexpr uint64_t kFirstId = 1000; // effects are keyed by frame count: keep unit ids clear
    UnitIdPacket own;
    own.id = kFirstId;
    receive(BytesOf(own));
    receive(marker);
    for (int i = 0; i < kChampions + kMinions; ++i) {
        SpawnPacket spawn;
        spawn.unitId = kFirstId + i;
        spawn.kind = i < kChampions ? 2 : 4;
        spawn.team = i % 2;
        spawn.x = 100.0f + 40.0f * i;
        spawn.z = -3000.0f;
        receive(BytesOf(spawn));
    }

    // One server frame: 110 moves (and, in the first frames, an effect on a minion), then one
    // client frame: update and draw.
    int step = 0;
    auto frame = [&] {
        ++step;
        now = 1000 + (step * 50) / 3;
        receive(marker);
        if (step <= kEffects) {
            PlayParticlePacket effect;
            effect.unitId = static_cast<uint32_t>(kFirstId + kChampions + step);
            effect.path = "Effects/bench\\aura.pts";
            receive(BytesOf(effect));
        }
        for (int i = 0; i < kChampions + kMinions; ++i) {
            UnitMovePacket move;
            move.unitId = static_cast<uint32_t>(kFirstId + i);
            move.x = 100.0f + 40.0f * i + static_cast<float>(step % 100);
            move.z = -3000.0f + static_cast<float>(step % 50);
            move.facing = 90.0f;
            receive(BytesOf(move));
        }
        game.Update(50.0f / 3.0f);
        if (!draw)
            return;
        handler.renderer.BeginFrame();
        game.DrawInterface(&handler.renderer);
        handler.renderer.EndFrame();
    };
    game.OnMouseMove(960, 540);
    while (step < kEffects + 5)
        frame();
    for (auto _ : state)
        frame();
    state.counters["objects"] = static_cast<double>(game.Units().size() + game.Effects().size());
}

// One busy server frame as the client receives it: a marker and 110 moves.
std::vector<Bytes> BusyFrameMessages()
{
    Bytes marker = BytesOf(StopCommandPacket());
    marker[0] = PacketType::FrameMarker;
    std::vector<Bytes> messages{marker};
    for (uint32_t i = 0; i < 110; ++i) {
        UnitMovePacket move;
        move.unitId = 1000 + i;
        move.x = 100.0f + 40.0f * static_cast<float>(i);
        move.z = -3000.0f;
        messages.push_back(BytesOf(move));
    }
    return messages;
}

// Times DrainEvents until the frame's messages have all been handled; the server's side is
// left out.
void ReceiveFrames(benchmark::State& state, std::ostream& out)
{
    Testing::EnetTestServer server;
    std::size_t handled = 0;
    PacketHandlerTable handlers;
    handlers[PacketType::FrameMarker] = [&](Bytes) { ++handled; };
    handlers[UnitMovePacket::kType] = [&](Bytes) { ++handled; };
    ClientNetworkManager network(out, out);
    network.Initialize(&handlers);
    network.Connect("127.0.0.1", server.port);
    server.PumpUntil([&] { return network.IsConnected() && !server.clients.empty(); }, [&] { network.DrainEvents(); });
    const std::vector<Bytes> frame = BusyFrameMessages();
    for (auto _ : state) {
        state.PauseTiming();
        server.Service(); // the client's acknowledgements
        server.SendBytes(frame);
        handled = 0;
        state.ResumeTiming();
        while (handled < frame.size()) {
            if (network.DrainEvents() > 0)
                continue;
            // Nothing arrived yet: the server may be holding messages until it hears the
            // client's acknowledgements (ENet's reliable window).
            state.PauseTiming();
            server.Service();
            state.ResumeTiming();
        }
    }
    state.counters["messages"] = static_cast<double>(frame.size());
}

} // namespace

void BM_MatchReceiveFrame_LinesToFile(benchmark::State& state)
{
    const auto path = std::filesystem::temp_directory_path() / "match_bench_lines.txt";
    {
        std::ofstream file(path);
        ReceiveFrames(state, file);
    }
    std::filesystem::remove(path);
}

void BM_MatchReceiveFrame_LinesDiscarded(benchmark::State& state)
{
    Bench::NullLog out;
    ReceiveFrames(state, out);
}

void BM_MatchUpdate(benchmark::State& state)
{
    RunMatch(state, false);
}

void BM_MatchFrame(benchmark::State& state)
{
    RunMatch(state, true);
}

BENCHMARK(BM_MatchUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchReceiveFrame_LinesToFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchReceiveFrame_LinesDiscarded)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
