// Cost of a frame of menus through the OpenGL renderer in a real window, against the same
// window only clearing and presenting (the floor on this machine). Needs a display.
#include "render/Renderer.h"
#include "support/GlWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace Dravo;
using Testing::GlWindow;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// One window for the whole run, frames not read back; null when there is no display.
GlWindow* GetSetup()
{
    static std::unique_ptr<GlWindow> setup = []() -> std::unique_ptr<GlWindow> {
        try {
            return std::make_unique<GlWindow>(kWidth, kHeight, Testing::FrameCapture::Off);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return nullptr;
        }
    }();
    return setup.get();
}

void RunFrames(benchmark::State& state, void (*draw)(Renderer&))
{
    GlWindow* setup = GetSetup();
    if (!setup) {
        state.SkipWithError("no display");
        return;
    }
    Renderer& renderer = *setup->renderer;
    for (auto _ : state) {
        setup->window->PollEvents();
        renderer.BeginFrame();
        renderer.UpdateCamera();
        draw(renderer);
        renderer.EndFrame();
    }
    state.counters["draw_calls"] = setup->device->LastDrawCalls();
}

void MenuFrame(Renderer& r)
{
    for (int i = 0; i < 2000; ++i) {
        const float shade = static_cast<float>(i % 10) / 10.0f;
        r.FillRect((i * 37) % (kWidth - 40), (i * 53) % (kHeight - 20), 40, 20, {shade, 0.3f, 1.0f - shade});
    }
    for (int i = 0; i < 200; ++i) {
        const float x = static_cast<float>((i * 71) % (kWidth - 48));
        const float y = static_cast<float>((i * 29) % (kHeight - 48));
        if (i % 2 == 0) {
            r.DrawCooldown(x, y, 48, 48, static_cast<float>(i % 8) / 8.0f + 0.05f);
        } else {
            const Point2 arrow[] = {{x, y}, {x + 48, y + 24}, {x, y + 48}, {x + 16, y + 24}};
            r.FillShape(arrow, 4, {0.2f, 0.9f, 0.2f});
        }
    }
    for (int i = 0; i < 300; ++i)
        r.DrawText((i * 43) % (kWidth - 200), (i * 31) % (kHeight - 30), 200, 30, "Player slot number 7");
}

void ClearOnly(Renderer&) {}

void BM_ClearAndPresent(benchmark::State& state)
{
    RunFrames(state, ClearOnly);
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 rectangles, 200 polygons and 300 texts of 20 characters.
void BM_MenuFrame2D(benchmark::State& state)
{
    RunFrames(state, MenuFrame);
}
BENCHMARK(BM_MenuFrame2D)->Unit(benchmark::kMillisecond)->UseRealTime();


} // namespace

BENCHMARK_MAIN();
