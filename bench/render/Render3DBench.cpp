// Cost of the 3D scene: DrawObject of animated champions (CPU per object, with and without
// a GPU behind it, and whole frames with the map at 1024 x 768), and particle emitters.
// The window benchmarks need a display.
#include "match/DrawScene.h"
#include "match/GameObject.h"
#include "match/ParticleSystem.h"
#include "render/Renderer.h"
#include "support/GlWindow.h"
#include "unit/render/TestAssets.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace Dravo;
using Testing::GlWindow;

// Measures scene drawing at two levels: DrawObject on a device that only stores bytes, and whole
// frames in a real window. The CPU benchmark builds its own Renderer over MemoryDevice and needs
// no display. The window benchmarks share the one GlWindow from GetSetup and skip themselves when
// it is null. Their frames poll events, begin, draw and end in that order, and the scene is set up
// before the timed loop starts.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Loads the game's renderables with the loader's progress lines kept off the output.
void LoadGame(Renderer& renderer)
{
    std::ostringstream quiet;
    std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
    renderer.LoadRenderablesFrom(TestAssets::GameAssets(), TestAssets::GameRenderables());
    // Must happen while `quiet` still exists, or std::cout would be left writing to a destroyed
    // buffer.
    std::cout.rdbuf(old);
}

// A device that keeps buffers in memory and draws nothing: the CPU side alone.
class MemoryDevice : public RenderDevice {
public:
    // Every buffer this device hands out is one of these, made by Make; the downcast in
    // UpdateBuffer relies on that.
    struct Buffer : DeviceBuffer {
        std::vector<uint8_t> bytes;
    };
    // The surface is ignored, so the CPU benchmark can pass a null one.
    bool Initialize(RenderSurface*, bool) override { return true; }
    void BeginFrame() override {}
    bool EndFrame() override { return true; }
    void Resize(int32_t, int32_t) override {}
    void SetFullscreen(bool) override {}
    // An empty object and not null, so the caller has a handle to keep and pass back.
    std::unique_ptr<DeviceBitmap> CreateBitmap(const Image&) override { return std::make_unique<DeviceBitmap>(); }
    void FillRect(const RectF&, Color3) override {}
    void DrawRect(const RectF&, Color3) override {}
    void FillShape(std::span<const Point2>, Color3) override {}
    void DrawBitmap(const std::string&, const DeviceBitmap&, const RectF&, Color3) override {}
    void DrawText(const RectF&, Color3, const std::string&) override {}
    std::unique_ptr<DeviceShader> CreateVertexShader(std::span<const uint8_t>) override
    {
        return std::make_unique<DeviceShader>();
    }
    std::unique_ptr<DeviceShader> CreatePixelShader(std::span<const uint8_t>, const DeviceShader&) override
    {
        return std::make_unique<DeviceShader>();
    }
    std::unique_ptr<DeviceInputLayout> CreateInputLayout(InputLayoutKind, const DeviceShader&) override
    {
        return std::make_unique<DeviceInputLayout>();
    }
    std::unique_ptr<DeviceBuffer> CreateConstantBuffer(std::span<const uint8_t> initial) override
    {
        // Only the size is taken over: the initial contents are not copied, and the bytes start as
        // zeros.
        return Make(initial.size());
    }
    std::unique_ptr<DeviceBuffer> CreateVertexBuffer(std::span<const uint8_t> data, uint32_t) override
    {
        return Make(data.size());
    }
    std::unique_ptr<DeviceBuffer> CreateIndexBuffer(std::span<const uint32_t> indices) override
    {
        // Counts bytes, not indices: 6 indices give a buffer of 24 bytes.
        return Make(indices.size_bytes());
    }
    std::unique_ptr<DeviceTexture> CreateTexture(const Image&) override { return std::make_unique<DeviceTexture>(); }
    void UpdateBuffer(DeviceBuffer& buffer, std::span<const uint8_t> bytes) override
    {
        auto& memory = static_cast<Buffer&>(buffer);
        // The smaller size wins, so an update of 100 bytes to a buffer of 64 writes 64 and never
        // runs past the end.
        std::memcpy(memory.bytes.data(), bytes.data(), std::min(bytes.size(), memory.bytes.size()));
        // Nothing reads the copied bytes, so this makes the compiler treat them as observed and
        // keep the copy in the measurement.
        benchmark::ClobberMemory();
    }

private:
    static std::unique_ptr<DeviceBuffer> Make(size_t size)
    {
        auto buffer = std::make_unique<Buffer>();
        buffer->byteSize = static_cast<uint32_t>(size);
        buffer->bytes.resize(size);
        return buffer;
    }
};

// One window with the game's renderables for the whole run, frames not read back; null when
// there is no display.
GlWindow* GetSetup()
{
    // Runs once, on the first call. A failed attempt is stored as null and not tried again, so
    // later benchmarks skip without another try at opening a window.
    static std::unique_ptr<GlWindow> setup = []() -> std::unique_ptr<GlWindow> {
        std::unique_ptr<GlWindow> made;
        try {
            made = std::make_unique<GlWindow>(kWidth, kHeight, Testing::FrameCapture::Off);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return nullptr;
        }
        LoadGame(*made->renderer);
        return made;
    }();
    return setup.get();
}

// N champions running on a grid in front of the default camera, each at its own clip time.
std::vector<GameObject> Champions(int count)
{
    std::vector<GameObject> units(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        GameObject& unit = units[static_cast<size_t>(i)];
        unit.renderableName = "football_person";
        // Rows of 25: unit 30 is in column 5 of row 1, at x = 1200 + 350 = 1550 and z = -1400 -
        // 120 = -1520.
        unit.position[0] = 1200.0f + static_cast<float>(i % 25) * 70.0f;
        unit.position[2] = -1400.0f - static_cast<float>(i / 25) * 120.0f;
        // 37 shares no factor with 360, so the first 360 units all face differently; unit 10 gets
        // 370 % 360 = 10.
        unit.rotation[1] = static_cast<float>(i * 37 % 360);
        unit.animation.name = "run";
        unit.animation.time = static_cast<float>(i * 53);
    }
    return units;
}

void Advance(std::vector<GameObject>& units)
{
    // Moves each clip on after a pass, so that successive passes do not ask for the same animation
    // times again.
    for (GameObject& unit : units)
        unit.animation.time += 16.0f;
}

// Sampling, hierarchy and palette copy per object, without a GPU.
void BM_DrawChampionCpu(benchmark::State& state)
{
    Renderer renderer(std::make_unique<MemoryDevice>());
    renderer.Initialize(nullptr, false, kWidth, kHeight);
    LoadGame(renderer);
    std::vector<GameObject> units = Champions(static_cast<int>(state.range(0)));
    // A separate clock, because the counter below needs the loop's elapsed seconds. It covers
    // Advance as well as the drawing.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (GameObject& unit : units)
            DrawObject(renderer, &unit);
        Advance(units);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Time per DrawObject call: 0.5 s over 100 iterations of 100 units is 500,000 / 10,000 = 50
    // microseconds. The registered counts are all above zero, so the divisor is too.
    state.counters["us_per_object"] =
        seconds * 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(units.size()));
}
BENCHMARK(BM_DrawChampionCpu)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// The reference the frames below are judged against, in the same window and run: clearing and
// presenting alone.
void BM_ClearAndPresent(benchmark::State& state)
{
    GlWindow* setup = GetSetup();
    if (!setup) {
        // Marks the run as failed with this message; the return keeps it from entering the timed
        // loop.
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        setup->window->PollEvents();
        setup->renderer->BeginFrame();
        setup->renderer->EndFrame();
    }
}
// Wall time is used because waiting for the GPU or the display costs hardly any CPU time and would
// be missed.
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole frames in the window: N champions and the map. fps = frames per second.
void BM_ChampionFrame(benchmark::State& state)
{
    GlWindow* setup = GetSetup();
    if (!setup) {
        state.SkipWithError("no display");
        return;
    }
    Renderer& renderer = *setup->renderer;
    std::vector<GameObject> units = Champions(static_cast<int>(state.range(0)));
    // Sums only the DrawObject loops, leaving out the map, the camera and presenting, so the
    // result can be set beside us_per_object from the CPU benchmark.
    double drawSeconds = 0.0;
    for (auto _ : state) {
        setup->window->PollEvents();
        renderer.BeginFrame();
        renderer.UpdateCamera();
        // As DrawScene orders them: the units, then the map around them.
        const auto start = std::chrono::steady_clock::now();
        for (GameObject& unit : units)
            DrawObject(renderer, &unit);
        drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        renderer.DrawMap("map1");
        renderer.EndFrame();
        Advance(units);
    }
    // kIsRate divides by the elapsed time, which is wall time here: 300 frames in 5 s give 60.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // With no units the division would be by zero, so the run with 0 champions reports no such
    // counter.
    if (!units.empty())
        state.counters["draw_us_per_object"] =
            drawSeconds * 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(units.size()));
}
// The run with 0 champions draws the map alone; subtracting it from the others leaves the cost of
// the units.
BENCHMARK(BM_ChampionFrame)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The map and 50 emitters of 30 particles each.
void BM_ParticleFrame(benchmark::State& state)
{
    GlWindow* setup = GetSetup();
    if (!setup) {
        state.SkipWithError("no display");
        return;
    }
    Renderer& renderer = *setup->renderer;
    std::vector<std::unique_ptr<ParticleSystem>> systems;
    for (int s = 0; s < 50; ++s) {
        auto system = std::make_unique<ParticleSystem>();
        auto emitter = std::make_unique<ParticleEmitter>();
        emitter->maxParticles = 30;
        emitter->textureName = "Persons/ChessPerson\\particle.png";
        // Ten emitters to a row: emitter 23 is in column 3 of row 2, at x = 1200 + 450 = 1650 and
        // z = -1400 - 300 = -1700.
        emitter->position[0] = 1200.0f + static_cast<float>(s % 10) * 150.0f;
        emitter->position[1] = 100.0f;
        emitter->position[2] = -1400.0f - static_cast<float>(s / 10) * 150.0f;
        for (float& scale : emitter->scale)
            scale = 20.0f;
        for (int p = 0; p < 30; ++p) {
            Particle particle;
            // Five particles to a row and six rows, with z scattered by the remainder: particle 13
            // gets (3, 2, 91 % 5 = 1).
            particle.position[0] = static_cast<float>(p % 5);
            particle.position[1] = static_cast<float>(p / 5);
            particle.position[2] = static_cast<float>((p * 7) % 5);
            emitter->particles.push_back(particle);
        }
        // The emitter is filled completely before this move, as the local pointer is null
        // afterwards.
        system->emitters.push_back(std::move(emitter));
        system->CreateBuffers(renderer.GetGraphicsContext());
        systems.push_back(std::move(system));
    }
    // The loop never advances the systems itself; it draws the same 50 again in each frame.
    for (auto _ : state) {
        setup->window->PollEvents();
        renderer.BeginFrame();
        renderer.UpdateCamera();
        renderer.DrawMap("map1");
        for (auto& system : systems)
            DrawEffect(renderer, *system);
        renderer.EndFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
