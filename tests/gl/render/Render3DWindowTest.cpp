// Models drawn by OpenGL in a real window: pixels read back after each frame.
#include "gltf/GltfLoader.h"
#include "gltf/GltfModel.h"
#include "render/Renderer.h"
#include "support/WindowTest.h"
#include "unit/render/TestAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace Dravo {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

using Testing::AddQuad;
using Testing::Frame;
using Testing::Rgb;
using Testing::Solid;

// Two bones, each holding one quad: the lower one from y 0 to 100, the upper from 100 to 200.
// The clip "bend" turns the upper bone 90 degrees about z over one second.
GltfModel TwoBoneModel()
{
    GltfModel model;
    model.nodes[0].mesh = 0;
    model.nodes[0].skin = 0;
    model.nodes[1].children = {2};
    model.nodes[2];
    AddQuad(model.meshes[0], -10, 10, 0, 100, 0, 0, 1);
    AddQuad(model.meshes[0], -10, 10, 100, 200, 0, 1, 1);
    model.meshes[0].material = 0;
    model.materials[0] = Solid(255, 255, 255);
    model.skins[0].joints = {1, 2};
    model.skins[0].inverseBindMatrices = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -100, 0, 1}};
    GltfChannel lift;
    lift.node = 2;
    lift.kind = GltfChannelKind::Translation;
    lift.keyframes.resize(2);
    lift.keyframes[0].translation = {0, 100, 0};
    lift.keyframes[1].translation = {0, 100, 0};
    lift.keyframes[1].time = 1.0f;
    GltfChannel turn;
    turn.node = 2;
    turn.kind = GltfChannelKind::Rotation;
    turn.keyframes.resize(2);
    turn.keyframes[0].rotation = {0, 0, 0, 1};
    turn.keyframes[1].rotation = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    turn.keyframes[1].time = 1.0f;
    model.animations["bend"].channels = {lift, turn};
    return model;
}

class Render3DWindow : public Testing::Window3DTest {
protected:
    Render3DWindow() : Window3DTest(kWidth, kHeight) {}
};

TEST_F(Render3DWindow, SkinnedModelBendsWithItsClip)
{
    ASSERT_TRUE(renderer->AddModel("bar", TwoBoneModel()));
    ModelInstance bar{"bar", {}, {}, "bend", 0};
    const Frame rest = Draw([&](Renderer& r) { r.DrawModel(bar); });
    const auto restBox = rest.LitBox();
    ASSERT_GE(restBox[2], 0) << "nothing drawn";
    EXPECT_LT(restBox[2] - restBox[0], 20) << "an upright bar";
    EXPECT_GT(restBox[3] - restBox[1], 100);
    EXPECT_TRUE(rest.Lit(200, 100)) << "upper bone above the centre";

    bar.animationTime = 1000;
    const Frame bent = Draw([&](Renderer& r) { r.DrawModel(bar); });
    const auto bentBox = bent.LitBox();
    EXPECT_GT(bentBox[2] - bentBox[0], 60) << "the upper bone lies sideways";
    EXPECT_FALSE(bent.Lit(200, 100));
    EXPECT_TRUE(bent.Lit(170, 146)) << "turned towards -x";
}

// A bar with no clip yet stands upright in its bind pose: drawn first, and drawn after a bar
// bent by its clip (whose palette it once took, lying sideways with it).
TEST_F(Render3DWindow, ModelWithoutAClipStandsInItsBindPose)
{
    ASSERT_TRUE(renderer->AddModel("bar", TwoBoneModel()));
    const ModelInstance unposed{"bar", {}, {}, "", 0};
    const ModelInstance bentAside{"bar", {150, 0, 0}, {}, "bend", 1000};
    const Frame first = Draw([&](Renderer& r) { r.DrawModel(unposed); });
    const Frame afterBent = Draw([&](Renderer& r) {
        r.DrawModel(bentAside);
        r.DrawModel(unposed);
    });
    for (const Frame* frame : {&first, &afterBent}) {
        const char* name = frame == &first ? "drawn first" : "drawn after a bent bar";
        EXPECT_TRUE(frame->Lit(200, 100)) << name << ": upper bone above the centre";
        EXPECT_TRUE(frame->Lit(200, 170)) << name << ": lower bone below it";
        EXPECT_FALSE(frame->Lit(170, 146)) << name << ": nothing lies sideways";
    }
}

// Every skinned draw appends its model matrix and palette to the constant ring, which gets new
// storage when full, in the middle of some draw: that draw's other constants, bound before,
// must be in the new storage too, or the bar it draws vanishes in that one frame.
TEST_F(Render3DWindow, EveryDrawShowsAcrossRenewalsOfTheConstantRing)
{
    // 254 more joints, unposed: each draw uploads a whole palette of 256 matrices.
    GltfModel model = TwoBoneModel();
    for (int32_t node = 3; node < 257; ++node) {
        model.nodes[node];
        model.skins[0].joints.push_back(node);
        model.skins[0].inverseBindMatrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
    ASSERT_TRUE(renderer->AddModel("bar", model));
    constexpr int kBars = 8;
    // About 16 KB a draw: 40 frames of 8 draws fill the 4 MB ring more than once.
    for (int frameNumber = 0; frameNumber < 40; ++frameNumber) {
        const Frame frame = Draw([&](Renderer& r) {
            for (int bar = 0; bar < kBars; ++bar)
                r.DrawModel({"bar", {-140.0f + 40.0f * bar, 0, 0}, {}, "bend", 0});
        });
        int runs = 0;
        for (int x = 0; x < kWidth; ++x)
            runs += frame.Lit(x, kHeight / 2) && (x == 0 || !frame.Lit(x - 1, kHeight / 2));
        ASSERT_EQ(runs, kBars) << "frame " << frameNumber;
    }
}

// The lighter builds of the model vertex shader draw the game's map and models pixel for pixel
// as the full shader does.
TEST_F(Render3DWindow, TheLighterVertexShadersDrawTheGameAsTheFullOneDoes)
{
    testing::internal::CaptureStdout();
    renderer->LoadRenderablesFrom(TestAssets::GameAssets(), TestAssets::GameRenderables());
    testing::internal::GetCapturedStdout();
    renderer->camera = Camera{}; // the game's view
    const auto scene = [](Renderer& r) {
        r.DrawMap("map1");
        const char* names[] = {"football_person", "minion", "tower", "missile"};
        for (int i = 0; i < 8; ++i)
            r.DrawModel({names[i % 4], {1500.0f + 150.0f * float(i), 0, -1500.0f - 60.0f * float(i % 3)},
                         {0, 45.0f * float(i), 0}, i % 2 ? "run" : "attack1", 100.0f * float(i)});
    };
    const Frame lighter = Draw(scene);
    const Renderer::AssetReader game = TestAssets::GameAssets();
    renderer->CreateModelShaders(game("Shaders\\GLBVertexShader.cso"), game("Shaders\\GLBPixelShader.cso"));
    const Frame full = Draw(scene);
    ASSERT_EQ(lighter.rgba.size(), full.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < full.rgba.size(); i += 4)
        differing += std::memcmp(&lighter.rgba[i], &full.rgba[i], 3) != 0;
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(full.Count(0, 0, kWidth, kHeight, [](Rgb c) { return c.r > 150 && c.g < 80; }), 50)
        << "the champions' red hats are in view";
}

// The map cut into runs and drawn where the camera may see it looks as the map drawn whole, from
// the middle and the edges of the map.
TEST_F(Render3DWindow, TheMapInRunsLooksAsTheMapDrawnWhole)
{
    const Renderer::AssetReader game = TestAssets::GameAssets();
    const std::unique_ptr<GltfModel> map = LoadGltfModel("Maps/map1\\map1.glb", game("Maps/map1\\map1.glb"));
    // A position that is not a number, named by no triangle, keeps a mesh whole.
    GltfModel whole = *map;
    for (auto& [index, mesh] : whole.meshes) {
        GltfVertex unused;
        unused.position = {NAN, 0, 0};
        mesh.vertices.push_back(unused);
    }
    const float views[][2] = {{2000, -800}, {300, 900}, {5600, -5200}, {3000, -3500}, {-1500, -6500}};
    const auto drawAll = [&](const GltfModel& model) {
        renderer->CreateModelShaders(game("Shaders\\GLBVertexShader.cso"), game("Shaders\\GLBPixelShader.cso"));
        EXPECT_TRUE(renderer->AddModel("map1", model));
        std::vector<Frame> frames;
        for (const auto& view : views) {
            renderer->camera = Camera{};
            renderer->camera.position[0] = view[0];
            renderer->camera.position[2] = view[1];
            frames.push_back(Draw([](Renderer& r) { r.DrawMap("map1"); }));
        }
        return frames;
    };
    const std::vector<Frame> chunked = drawAll(*map);
    ReplaceRenderer();
    const std::vector<Frame> drawnWhole = drawAll(whole);
    for (size_t view = 0; view < chunked.size(); ++view) {
        ASSERT_EQ(chunked[view].rgba.size(), drawnWhole[view].rgba.size());
        EXPECT_TRUE(chunked[view].rgba == drawnWhole[view].rgba) << "view " << view;
    }
}

TEST_F(Render3DWindow, TexturedQuadShowsItsTexture)
{
    GltfModel model;
    model.nodes[0].mesh = 0;
    AddQuad(model.meshes[0], -100, 100, 0, 200, 0, 0, 0);
    model.meshes[0].material = 0;
    // Quadrants of 8 x 8 texels, so filtering blends only along their borders.
    model.materials[0] = {ImageFiles::MakePng(16, 16, [](int x, int y) {
        x /= 8;
        y /= 8;
        return y == 0 ? (x == 0 ? ImageFiles::Rgba{255, 0, 0, 255} : ImageFiles::Rgba{0, 255, 0, 255})
                      : (x == 0 ? ImageFiles::Rgba{0, 0, 255, 255} : ImageFiles::Rgba{255, 255, 255, 255});
    })};
    ASSERT_TRUE(renderer->AddModel("sign", model));
    const Frame frame = Draw([](Renderer& r) { r.DrawModel({"sign", {}, {}, "", 0}); });
    // Top-left quadrant red (v = 0 at the top), top-right green, bottom-left blue.
    const Rgb topLeft = frame.At(160, 100);
    const Rgb topRight = frame.At(240, 100);
    const Rgb bottomLeft = frame.At(160, 190);
    EXPECT_GT(topLeft.r, 200);
    EXPECT_LT(topLeft.g, 60);
    EXPECT_GT(topRight.g, 200);
    EXPECT_LT(topRight.r, 60);
    EXPECT_GT(bottomLeft.b, 200);
    EXPECT_LT(bottomLeft.r, 60);
}

TEST_F(Render3DWindow, WithoutALoadingContextShadersAndModelsAreMadeWhenFirstDrawn)
{
    Testing::UnsharedSurface unshared(*surface);
    testing::internal::CaptureStderr();
    ReplaceRenderer(&unshared);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStdout();
    std::thread loader([&] { renderer->LoadRenderablesFrom(TestAssets::GameAssets(), TestAssets::GameRenderables()); });
    loader.join();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Failed"), std::string::npos) << printed;
    const Frame frame = Draw([](Renderer& r) { r.DrawMap("map1"); });
    EXPECT_TRUE(frame.Lit(kWidth / 2, kHeight / 2));
    renderer.reset();
}

TEST_F(Render3DWindow, BufferTheDeviceCannotHoldIsReportedAndNull)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(device->CreateInstanceBuffer({}, 1u << 20, 1u << 12), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error creating D3D instance Buffer. <1285>: GL_OUT_OF_MEMORY\n");
    // 36 indices ask for 144 bytes.
    const std::vector<uint32_t> indices(36, 0);
    const auto buffer = device->CreateIndexBuffer(indices);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->byteSize, 144u);
}

} // namespace
} // namespace Dravo
