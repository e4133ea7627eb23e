// Render quality: the automatic percent's steps under synthetic frame costs, and what the
// renderer asks of the device at a given percent (scene target, 2D coordinates, kept scenes).
#include "render/RecordingDevice.h"
#include "render/Renderer.h"
#include "render/SceneScale.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Dravo {
namespace {

// A frame's cost at a percent: a fixed part plus a part that follows the scene's area.
struct FrameCost {
    double fixedMs;
    double sceneMsAtFull;
    double At(int percent) const { return fixedMs + sceneMsAtFull * (percent / 100.0) * (percent / 100.0); }
};

// Feeds `seconds` of frames costing what `cost` says at the percent in force; returns the
// percent after each frame.
std::vector<int> Feed(SceneScaleController& controller, const std::function<double(int)>& cost, double seconds)
{
    std::vector<int> percents;
    for (double elapsed = 0.0; elapsed < seconds * 1000.0;) {
        const double ms = cost(controller.Percent());
        elapsed += ms;
        percents.push_back(controller.AddFrame(ms));
    }
    return percents;
}

// Under a scene too costly for 60 frames a second the percent settles within half a second,
// at a percent whose frames fit 60 a second, and then holds still.
TEST(SceneScaleController, SettlesFastUnderLoadAndHoldsStill)
{
    const FrameCost costs[] = {{0, 20}, {4, 24}, {2, 40}, {8, 12}, {1, 17}};
    for (const FrameCost& cost : costs) {
        SCOPED_TRACE(testing::Message() << cost.fixedMs << " + " << cost.sceneMsAtFull << " ms");
        SceneScaleController controller;
        const auto at = [&](int percent) { return cost.At(percent); };
        Feed(controller, at, 0.5);
        const int settled = controller.Percent();
        EXPECT_LT(settled, 100);
        EXPECT_GE(settled, SceneScaleController::kFloorPercent);
        EXPECT_LE(cost.At(settled), 1000.0 / 60.0);
        for (const int percent : Feed(controller, at, 20.0))
            ASSERT_EQ(percent, settled) << "moved after settling";
    }
}

TEST(SceneScaleController, StaysWithinFloorAndFull)
{
    SceneScaleController controller;
    for (const int percent : Feed(controller, [](int) { return 80.0; }, 5.0))
        ASSERT_GE(percent, SceneScaleController::kFloorPercent);
    EXPECT_EQ(controller.Percent(), SceneScaleController::kFloorPercent) << "too slow at every percent";
    for (const int percent : Feed(controller, [](int) { return 1.0; }, 10.0))
        ASSERT_LE(percent, 100);
    EXPECT_EQ(controller.Percent(), 100) << "room at every percent";

    // Frame times that are no number or negative count as no time.
    SceneScaleController odd;
    for (int i = 0; i < 100; ++i)
        odd.AddFrame(i % 2 ? -5.0 : std::nan(""));
    EXPECT_EQ(odd.Percent(), 100);
}

// A burst of load lowers the percent; once the load is gone it climbs back to 100 in steps,
// never higher than the step before plus one.
TEST(SceneScaleController, ClimbsBackInStepsWhenTheLoadIsGone)
{
    SceneScaleController controller;
    const FrameCost heavy{2, 40};
    Feed(controller, [&](int percent) { return heavy.At(percent); }, 2.0);
    const int lowered = controller.Percent();
    ASSERT_LT(lowered, 70);
    const FrameCost light{2, 6};
    int previous = lowered;
    for (const int percent : Feed(controller, [&](int p) { return light.At(p); }, 8.0)) {
        ASSERT_GE(percent, previous) << "no step down without load";
        ASSERT_LE(percent, previous + SceneScaleController::kStepPercent);
        previous = percent;
    }
    EXPECT_EQ(controller.Percent(), 100);
}

// ---------------------------------------------------------------------------------------
// The renderer at a percent, through the recording device.

class RenderQuality : public Testing::RecordingRenderer3D {
protected:
    // Ends the frame begun, then runs one frame with `draw`.
    void Frame(const std::function<void()>& draw)
    {
        renderer->EndFrame();
        renderer->BeginFrame();
        renderer->UpdateCamera();
        draw();
    }
};

// The scene target follows the percent (clamped to 50..100); the 2D keeps the window's
// coordinates and the projection keeps the window's aspect, so picking is unchanged.
TEST_F(RenderQuality, SceneTargetScalesAnd2DStaysInWindowPixels)
{
    const Float4x4 full = renderer->GetProjection();
    const struct {
        int asked;
        SceneTarget expected;
    } cases[] = {
        {100, {1280, 720, false}}, {75, {960, 540, true}}, {50, {640, 360, true}},
        {30, {640, 360, true}},    {120, {1280, 720, false}}, {67, {858, 482, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        renderer->SetRenderQuality(c.asked);
        Frame([&] { renderer->DrawRect(10, 20, 100, 1, {1, 1, 1}); });
        EXPECT_EQ(device->sceneTargets.back(), c.expected);
        ASSERT_EQ(device->draws.size(), 1u);
        EXPECT_EQ(device->draws[0].rect.left, 10.0f);
        EXPECT_EQ(device->draws[0].rect.right, 110.0f);
        EXPECT_EQ(device->draws[0].rect.bottom, 21.0f);
        EXPECT_EQ(renderer->GetWidth(), 1280);
        EXPECT_EQ(std::memcmp(renderer->GetProjection().m, full.m, sizeof full.m), 0);
    }
    EXPECT_FALSE(renderer->IsRenderQualityAuto());
    renderer->SetRenderQuality(0);
    EXPECT_TRUE(renderer->IsRenderQualityAuto());
}

// A frame showing the map alone, exactly as the frame before did, takes that frame's kept
// picture instead of drawing it; anything else in the scene, a camera that moved or a fog
// that was set draws it again. At 100 % the scene goes offscreen only after a map-only frame.
TEST_F(RenderQuality, MapAloneUnchangedReusesTheLastScene)
{
    device->keepsScenes = true;
    ASSERT_TRUE(renderer->AddModel("map1", Testing::SmallModel()));
    ASSERT_TRUE(renderer->AddModel("unit", Testing::SmallModel()));
    const auto map = [&] { renderer->DrawMap("map1"); };
    const struct {
        const char* step;
        std::function<void()> draw;
        bool offscreen;
        const char* opening;
        bool mapDrawn;
    } steps[] = {
        {"first map frame", map, false, "clear", true},
        {"map again: now offscreen", map, true, "clear", true},
        {"map unchanged", map, true, "reuse", false},
        {"unchanged again", map, true, "reuse", false},
        {"camera moved",
         [&] {
             renderer->camera.position[0] += 10;
             renderer->UpdateCamera();
             map();
         },
         true, "clear", true},
        {"unchanged after the move", map, true, "reuse", false},
        {"fog set", [&] { renderer->SetGroundFog(nullptr), map(); }, true, "clear", true},
        {"a model over the kept map", [&] { map(), renderer->DrawModel({"unit", {}, {}, "", 0}); }, true, "reuse",
         false},
        {"after a model: the window again", map, false, "clear", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        const size_t openings = device->sceneOpenings.size();
        Frame(s.draw);
        EXPECT_EQ(device->sceneTargets.back().offscreen, s.offscreen);
        ASSERT_EQ(device->sceneOpenings.size(), openings + 1);
        EXPECT_EQ(device->sceneOpenings.back(), s.opening);
        const bool mapDrawn = !device->draws3D.empty() && device->draws3D.front().object != "unit";
        EXPECT_EQ(mapDrawn, s.mapDrawn);
    }
}

// Left to the game, slow match frames lower the scene's size; a menu's map alone, which is kept
// and shown again, goes back to full size from the frame after the first one, not step by step.
TEST_F(RenderQuality, AutoDrawsAMenusKeptMapAtFullSize)
{
    device->keepsScenes = true;
    ASSERT_TRUE(renderer->AddModel("map1", Testing::SmallModel()));
    ASSERT_TRUE(renderer->AddModel("unit", Testing::SmallModel()));
    renderer->SetRenderQuality(0);
    for (int frame = 0; frame < 2 * SceneScaleController::kPeriodFrames; ++frame)
        Frame([&] {
            renderer->DrawModel({"unit", {}, {}, "", 0});
            renderer->DrawMap("map1");
            // Longer than a 60th of a second on any machine.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        });
    ASSERT_LT(renderer->RenderPercent(), 100);
    Frame([&] { renderer->DrawMap("map1"); });
    EXPECT_LT(device->sceneTargets.back().width, 1280);
    Frame([&] { renderer->DrawMap("map1"); });
    EXPECT_EQ(device->sceneTargets.back(), (SceneTarget{1280, 720, true}));
    EXPECT_EQ(renderer->RenderPercent(), 100);
}

} // namespace
} // namespace Dravo
