// Render quality in a real window: the scene stretched from a smaller picture under a 2D layer
// at full resolution, and a kept scene shown again as it was drawn.
#include "gltf/GltfModel.h"
#include "render/Renderer.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

using Testing::AddQuad;
using Testing::Frame;
using Testing::Rgb;

class RenderQualityWindow : public Testing::Window3DTest {
protected:
    RenderQualityWindow() : Window3DTest(kWidth, kHeight)
    {
        GltfModel model;
        model.nodes[0].mesh = 0;
        AddQuad(model.meshes[0], -100, 100, 0, 200, 0, 0, 0);
        model.meshes[0].material = 0;
        model.materials[0] = Testing::Solid(255, 255, 255);
        EXPECT_TRUE(renderer->AddModel("sign", model));
    }

    // Pixels of row y neither near black nor near the quad's brightness: the blend of a
    // filtered edge.
    static int EdgeBlends(const Frame& frame, int y)
    {
        return frame.Count(0, y, kWidth, y + 1, [](Rgb c) { return c.g > 40 && c.g < 200; });
    }
};

// At 50 % the quad's edges are stretched with filtering, yet a 1-pixel line of the 2D layer
// keeps one exact row of pixels across the whole window.
TEST_F(RenderQualityWindow, TheInterfaceStaysSharpOverAHalfSizeScene)
{
    const auto scene = [](Renderer& r) {
        r.DrawModel({"sign", {}, {}, "", 0});
        r.DrawRect(0, 150, kWidth - 1, 0, {1, 0, 0});
    };
    const Frame full = Draw(scene);
    renderer->SetRenderQuality(50);
    const Frame half = Draw(scene);
    ASSERT_EQ(half.width, kWidth);
    ASSERT_EQ(half.height, kHeight);

    EXPECT_EQ(EdgeBlends(full, 120), 0) << "at 100 % an edge is hard";
    EXPECT_GT(EdgeBlends(half, 120), 0) << "at 50 % the scene is stretched";
    for (const Frame* frame : {&full, &half}) {
        EXPECT_EQ(frame->Count(0, 150, kWidth, 151, [](Rgb c) { return c.r == 255 && c.g == 0 && c.b == 0; }), kWidth);
        EXPECT_EQ(frame->Count(0, 149, kWidth, 150, [](Rgb c) { return c.r > 100 && c.g < 60; }), 0);
        EXPECT_EQ(frame->Count(0, 151, kWidth, 152, [](Rgb c) { return c.r > 100 && c.g < 60; }), 0);
        EXPECT_TRUE(frame->Lit(200, 149)) << "the quad right above the line";
    }
}

// The same map with the same camera shows the same picture frame after frame (drawn, then
// kept); a camera that moved draws it anew, and a model goes over the kept map.
TEST_F(RenderQualityWindow, AKeptSceneShowsAsDrawn)
{
    renderer->SetRenderQuality(100);
    const auto map = [](Renderer& r) { r.DrawMap("sign"); };
    const Frame first = Draw(map);
    const Frame second = Draw(map);
    const Frame kept = Draw(map);
    ASSERT_TRUE(first.Lit(200, 150));
    EXPECT_TRUE(second.rgba == first.rgba);
    EXPECT_TRUE(kept.rgba == first.rgba);

    renderer->camera.position[0] += 150;
    const Frame moved = Draw(map);
    EXPECT_FALSE(moved.rgba == first.rgba);
    EXPECT_FALSE(moved.Lit(300, 150)) << "the quad went left";
    const Frame movedKept = Draw(map);
    EXPECT_TRUE(movedKept.rgba == moved.rgba);

    const Frame withModel = Draw([](Renderer& r) {
        r.DrawMap("sign");
        r.DrawModel({"sign", {250, 0, 0}, {}, "", 0});
    });
    EXPECT_TRUE(withModel.Lit(300, 150)) << "the model";
    EXPECT_EQ(withModel.At(100, 150).g, moved.At(100, 150).g) << "the kept map beside it";
}

} // namespace
} // namespace Dravo
