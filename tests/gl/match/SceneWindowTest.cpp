// The match's particle systems drawn by OpenGL over models and the game map in a real window.
#include "gltf/GltfModel.h"
#include "match/DrawScene.h"
#include "match/ParticleSystem.h"
#include "render/Renderer.h"
#include "support/WindowTest.h"
#include "unit/render/TestAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

namespace Dravo {
namespace {

// Draws hand-built particle systems together with models through the real renderer and judges the
// result by pixels read back. Each test fills an emitter, hands it to a ParticleSystem, creates
// the GPU buffers, then draws frames in which the order of model and effect matters. One test
// checks blending and depth with a plain wall, the other checks that repeated frames of the game
// map stay visible.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

using Testing::AddQuad;
using Testing::Frame;
using Testing::Rgb;
using Testing::Solid;

class SceneWindow : public Testing::Window3DTest {
protected:
    // The pixel positions in the tests depend on this size: (200, 150) is the centre of a 400 x
    // 300 frame.
    SceneWindow() : Window3DTest(kWidth, kHeight) {}
};

TEST_F(SceneWindow, ParticlesBlendOverModelsAndHideNothingBehindThem)
{
    GltfModel wall;
    wall.nodes[0].mesh = 0;
    AddQuad(wall.meshes[0], -200, 200, -100, 300, 0, 0, 0);
    wall.meshes[0].material = 0;
    wall.materials[0] = Solid(0, 255, 0);
    ASSERT_TRUE(renderer->AddModel("wall", wall));
    // The emitter finds its picture by this name, so both strings must match exactly. Alpha 128
    // makes each texel about half transparent.
    renderer->AddTexture("Persons/ChessPerson\\particle.png",
                         ImageFiles::MakePng(2, 2, [](int, int) { return ImageFiles::Rgba{255, 0, 0, 128}; }));

    ParticleSystem system;
    auto emitter = std::make_unique<ParticleEmitter>();
    emitter->maxParticles = 4;
    emitter->particles.resize(1);
    emitter->textureName = "Persons/ChessPerson\\particle.png";
    emitter->position[1] = 100;
    // In front of the wall, which stands at z = 0.
    emitter->position[2] = 100;
    for (float& s : emitter->scale)
        s = 40.0f;
    system.emitters.push_back(std::move(emitter));
    // Comes after the emitter is added, since the buffers are made for the emitters the system
    // holds.
    ASSERT_TRUE(system.CreateBuffers(renderer->GetGraphicsContext()));

    const Frame over = Draw([&](Renderer& r) {
        r.DrawModel({"wall", {}, {}, "", 0});
        DrawEffect(r, system);
    });
    const Rgb blended = over.At(200, 150);
    // Alpha 128 / 255 is about 0.5: red gives 255 * 0.5 = 128 and the green wall keeps 255 * 0.5 =
    // 127.
    EXPECT_NEAR(blended.r, 128, 20);
    EXPECT_NEAR(blended.g, 127, 20);
    EXPECT_EQ(over.At(20, 150).r, 0) << "only the quad is red";

    // Drawn first, the particles write no depth: the wall behind them still shows whole.
    const Frame first = Draw([&](Renderer& r) {
        DrawEffect(r, system);
        r.DrawModel({"wall", {}, {}, "", 0});
    });
    // Exactly 0, because the opaque wall overwrites the red already blended there.
    EXPECT_EQ(first.At(200, 150).r, 0);
    EXPECT_GT(first.At(200, 150).g, 200);
}

TEST_F(SceneWindow, GameMapDrawsLitAndTexturedFromTheDefaultCamera)
{
    ReplaceRenderer(); // no shaders and the default camera
    testing::internal::CaptureStdout();
    renderer->LoadRenderablesFrom(TestAssets::GameAssets(), TestAssets::GameRenderables());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(renderer->HasModel("map1"));
    ParticleSystem system;
    auto emitter = std::make_unique<ParticleEmitter>();
    emitter->maxParticles = 2;
    emitter->particles.resize(2);
    emitter->textureName = "Persons/ChessPerson\\particle.png";
    emitter->position[0] = 2000;
    emitter->position[2] = -2000;
    system.emitters.push_back(std::move(emitter));
    ASSERT_TRUE(system.CreateBuffers(renderer->GetGraphicsContext()));
    // The same frame three times: nothing one frame leaves bound may hide the next map.
    for (int i = 0; i < 3; ++i) {
        // The effect comes last, so the next pass draws the map with whatever state the particles
        // left.
        const Frame frame = Draw([&](Renderer& r) {
            r.DrawMap("map1");
            DrawEffect(r, system);
        });
        int lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                lit += frame.Lit(x, y) ? 1 : 0;
        // More than 60000 of the 120000 pixels must be lit.
        EXPECT_GT(lit, kWidth * kHeight / 2) << "the ground fills most of the view, frame " << i;
    }
}

} // namespace
} // namespace Dravo
