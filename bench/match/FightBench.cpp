// A busy match in a real window (1024 x 768, or --window=WxH), frame by frame, as a player on the weakest machine
// sees it: the server's simulation (fixed seed, ten bots) runs in this process one step per
// client frame, its messages go straight to the match's handlers, and the camera stays on a
// bot's champion, which walks its lane into the fights. The match's clock runs at 60 frames a
// second whatever the frames cost; each frame's wall time (update, scene, interface, present)
// is measured. Reported: frame time median, 95th and 99th percentiles and worst, in ms, and
// frames slower than 60 a second, over two minutes of match after the first 40 s (lanes meet);
// BM_ClearAndPresent is the reference in the same run and window. Needs a display.
// BM_FightFrames/1 is a player's match: each slot plays one of the champions in turn, and the
// client gets what the camera's player gets (its team's view, hidden enemies under the fog of
// war, the roster, gold, names and scores), with the fog drawn on the ground. /0 is the whole
// view without fog, every champion the knight.
// --quality=auto|50..100 (default 100) draws the scene at that render quality, as the client's
// setting does; reported with render_width, render_height (at the end) and mean_render_fraction.
#include "Simulation.h"
#include "assets/AssetManager.h"
#include "game/ClientContent.h"
#include "match/Game.h"
#include "match/ParticleSystem.h"
#include "match/Social.h"
#include "navmesh/NavMesh.h"
#include "net/Packets.h"
#include "render/Renderer.h"
#include "states/CLoadingState.h"
#include "support/EnetTestServer.h"
#include "support/FakeHandler.h"
#include "support/GlWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace Dravo;
using namespace Dravo::Networking;
using Dravo::Testing::GlWindow;

// The window's size: 1024 x 768 unless the command line says --window=WxH.
int windowWidth = 1024;
int windowHeight = 768;
// The render quality: 0 for auto, else 50..100 (--quality).
int renderQuality = 100;
constexpr int kWarmUpSeconds = 40;   // bots walk out; the first waves meet
constexpr int kMeasuredSeconds = 120; // frames timed
// The end of the warm-up draws every frame, so that an automatic render quality has settled.
constexpr int kSettleSeconds = 5;

// One window with the game's renderables for the whole run; null without a display.
struct Setup {
    std::unique_ptr<GlWindow> window;
    AssetManager assets;
};

Setup* GetSetup()
{
    static std::unique_ptr<Setup> setup = []() -> std::unique_ptr<Setup> {
        auto made = std::make_unique<Setup>();
        try {
            made->window = std::make_unique<GlWindow>(windowWidth, windowHeight, Testing::FrameCapture::Off);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return nullptr;
        }
        std::ostringstream quiet; // archive tables and loader progress
        std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
        for (const char* archive : CLoadingState::kArchives)
            made->assets.MountArchive(std::string(DRAVO_GAME_DIR) + "/" + archive);
        made->window->renderer->LoadRenderables(&made->assets, RenderableList::From(kBitmaps, kTextures, kModels));
        std::cout.rdbuf(saved);
        return made;
    }();
    return setup.get();
}

Server::Pathfinder GameMapPaths(AssetManager& assets)
{
    NavMesh mesh;
    mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
    return Server::Pathfinder(BuildNavGrid(mesh));
}

void BM_ClearAndPresent(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state)
        setup->window->Present([](Renderer&) {});
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

double Percentile(const std::vector<double>& sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
}

// The frame rate a player reads off a counter: frames per second over each run of
// consecutive frames lasting one second, the lowest of them.
double LowestFpsOverOneSecond(const std::vector<double>& frameMs)
{
    double lowest = 0.0;
    bool found = false;
    double sum = 0.0;
    size_t end = 0;
    for (size_t begin = 0; begin < frameMs.size(); ++begin) {
        while (end < frameMs.size() && sum < 1000.0)
            sum += frameMs[end++];
        if (sum < 1000.0)
            break;
        const double fps = static_cast<double>(end - begin) * 1000.0 / sum;
        lowest = found ? std::min(lowest, fps) : fps;
        found = true;
        sum -= frameMs[begin];
    }
    return lowest;
}

void BM_FightFrames(benchmark::State& state)
{
    Setup* setup = GetSetup();
    if (!setup) {
        state.SkipWithError("no display");
        return;
    }
    GlWindow& gl = *setup->window;
    gl.renderer->SetRenderQuality(renderQuality);
    std::vector<double> frameMs;
    double fractionSum = 0.0;
    size_t shownAtEnd = 0;
    for (auto _ : state) {
        std::ostringstream serverLog, netLog, out, err;
        // The player's view (/1) or the whole view (/0).
        const bool playerView = state.range(0) != 0;
        constexpr int kCameraSlot = 1;
        Server::SimulationSetup match;
        match.seed = 5;
        match.botCount = 10;
        if (playerView)
            for (int slot = 0; slot < Server::kSlotCount; ++slot)
                match.champions[size_t(slot)] = static_cast<ChampionId>(slot % kChampionCount);
        Server::Simulation sim(match, GameMapPaths(setup->assets), serverLog);

        // The match plays only while connected: a loopback host that stays silent.
        Testing::EnetTestServer link;
        auto owned = std::make_unique<ClientNetworkManager>(netLog, netLog);
        ClientNetworkManager* network = owned.get(); // the game owns it; the loop watches it
        network->Initialize(nullptr);
        network->Connect("127.0.0.1", link.port);
        link.PumpUntil([&] { return network->IsConnected() && !link.clients.empty(); }, [&] { network->Update(); });
        if (playerView) // as the server's Hello would say: the fog is drawn from the first frame
            network->SetServerFeatures(Features::Roster | Features::Social | Features::Fog);

        Testing::FakeHandler handler(*gl.renderer, &setup->assets);
        int64_t now = 0;
        GameServices services;
        services.clock = [&] { return now; };
        services.out = &out;
        services.err = &err;
        Game game(std::move(owned), &handler, windowWidth, windowHeight, services);
        auto receive = [&](const std::vector<uint8_t>& m) { game.Handlers().at(m[0])(m); };
        // The step's messages as the server sends them to the camera's player.
        auto receiveStep = [&](const std::vector<Server::Simulation::Message>& whole) {
            if (!playerView) {
                for (const auto& m : whole)
                    receive(m);
                return;
            }
            const auto& team = sim.TeamMessages(TeamOfSlot(kCameraSlot));
            for (const auto* list : {&team.main, &team.hiddenFog, &team.tail, &team.roster})
                for (const auto& m : *list)
                    receive(m);
            for (const auto& own : sim.SlotMessages())
                if (own.slot == kCameraSlot)
                    receive(own.message);
            for (const auto& m : sim.SocialMessages())
                receive(m);
        };

        UnitIdPacket own; // the camera's champion: a bot's
        own.id = sim.ChampionOfSlot(kCameraSlot);
        std::vector<uint8_t> ownBytes;
        own.Serialize(ownBytes);
        receive(ownBytes);
        game.OnMouseMove(windowWidth / 2, windowHeight / 2);
        game.OnKeyDown(32); // the camera follows the champion

        frameMs.clear();
        fractionSum = 0.0;
        // FIGHT_FRAME_LOG=<file> lists every measured frame: its time, objects, effects and
        // particles, for finding what makes frames slow.
        const char* slowPath = std::getenv("FIGHT_FRAME_LOG");
        FILE* slowLog = slowPath ? std::fopen(slowPath, "w") : nullptr;
        const int warmUp = kWarmUpSeconds * Server::kStepsPerSecond;
        const int frames = warmUp + kMeasuredSeconds * Server::kStepsPerSecond;
        for (int frame = 1; frame <= frames; ++frame) {
            link.Service(); // keeps the connection alive: the match stops when it drops
            // The server's step is not the client's work: it runs in another process.
            const auto& messages = sim.Step();
            const auto start = std::chrono::steady_clock::now();
            receiveStep(messages);
            now = (int64_t(frame) * 50) / 3;
            game.Update(50.0f / 3.0f);
            // The warm-up draws now and then, and every frame at its end.
            const bool settling = frame > warmUp - kSettleSeconds * Server::kStepsPerSecond;
            if (settling || frame % 30 == 0)
                gl.Present([&](Renderer& r) { game.Render(&r); });
            if (frame > warmUp) {
                fractionSum += gl.renderer->RenderPercent() / 100.0;
                frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                if (slowLog) {
                    size_t effects = 0, particles = 0;
                    for (const auto& [key, effect] : game.Effects()) {
                        ++effects;
                        for (const auto& emitter : effect->emitters)
                            particles += emitter->particles.size();
                    }
                    std::fprintf(slowLog, "frame %d: %.1f ms, %zu objects, %zu effects, %zu particles\n", frame,
                                 frameMs.back(), game.Units().size() + effects, effects, particles);
                }
            }
        }
        shownAtEnd = game.Units().size() + game.Effects().size();
        if (slowLog)
            std::fclose(slowLog);
        if (!network->IsConnected())
            state.SkipWithError("the loopback connection dropped");
    }
    state.counters["mean_render_fraction"] = frameMs.empty() ? 0.0 : fractionSum / static_cast<double>(frameMs.size());
    state.counters["render_width"] = gl.renderer->SceneWidth();
    state.counters["render_height"] = gl.renderer->SceneHeight();
    state.counters["lowest_fps_1s"] = LowestFpsOverOneSecond(frameMs);
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["median_ms"] = Percentile(frameMs, 0.5);
    state.counters["p95_ms"] = Percentile(frameMs, 0.95);
    state.counters["p99_ms"] = Percentile(frameMs, 0.99);
    state.counters["worst_ms"] = frameMs.back();
    state.counters["frames_over_16.7ms"] =
        double(frameMs.end() - std::upper_bound(frameMs.begin(), frameMs.end(), 1000.0 / 60.0));
    state.counters["frames"] = double(frameMs.size());
    state.counters["objects_at_end"] = double(shownAtEnd);
    state.counters["window_width"] = windowWidth;
    state.counters["window_height"] = windowHeight;
}
BENCHMARK(BM_FightFrames)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Takes --window=WxH (at least 640 x 480) and --quality=auto|50..100 out of the arguments;
// false for a malformed one.
bool TakeOptions(int& argc, char** argv)
{
    int kept = 1;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        int width = 0, height = 0;
        char end = 0;
        if (std::strncmp(argv[i], "--quality=", 10) == 0) {
            const char* value = argv[i] + 10;
            int percent = 0;
            if (std::strcmp(value, "auto") == 0) {
                renderQuality = 0;
            } else if (std::sscanf(value, "%d%c", &percent, &end) == 1 && percent >= 50 && percent <= 100) {
                renderQuality = percent;
            } else {
                std::fprintf(stderr, "fight_bench: --quality needs auto or 50 to 100, not <%s>\n", value);
                ok = false;
            }
            continue;
        }
        if (std::strncmp(argv[i], "--window=", 9) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        if (std::sscanf(argv[i] + 9, "%dx%d%c", &width, &height, &end) != 2 || width < 640 || height < 480 ||
            width > 7680 || height > 4320) {
            std::fprintf(stderr, "fight_bench: --window needs WxH from 640x480 to 7680x4320, not <%s>\n", argv[i] + 9);
            ok = false;
            continue;
        }
        windowWidth = width;
        windowHeight = height;
    }
    argc = kept;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (!TakeOptions(argc, argv))
        return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
