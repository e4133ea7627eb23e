// Drawing the match's scene objects through the renderer: particle systems as emitters, seen
// through the recording device.
#include "match/DrawScene.h"
#include "match/ParticleSystem.h"
#include "support/RecordingRenderer.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Dravo {
namespace {

using Testing::SmallModel;

class DrawScene3D : public Testing::RecordingRenderer3D {};

// A particle system with one emitter and buffers from the renderer's context.
std::unique_ptr<ParticleSystem> System(Renderer& renderer, std::vector<Particle> particles, int maxParticles)
{
    auto system = std::make_unique<ParticleSystem>();
    auto emitter = std::make_unique<ParticleEmitter>();
    emitter->maxParticles = maxParticles;
    emitter->particles = std::move(particles);
    emitter->textureName = "Persons/ChessPerson\\particle.png";
    system->emitters.push_back(std::move(emitter));
    EXPECT_TRUE(system->CreateBuffers(renderer.GetGraphicsContext()));
    return system;
}

Particle At(float x, float y, float z)
{
    Particle p;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    return p;
}

TEST_F(DrawScene3D, ParticleSystemDrawsSortedAndRestoresTheOpaqueStates)
{
    renderer->AddTexture("Persons/ChessPerson\\particle.png",
                         ImageFiles::MakeBmp(2, 2, [](int, int) { return ImageFiles::Rgba{1, 2, 3, 255}; }));
    renderer->camera.position[0] = 0;
    renderer->camera.position[1] = 0;
    renderer->camera.position[2] = 0;
    auto system = System(*renderer, {At(0, 0, -10), At(0, 0, -30), At(0, 0, -20)}, 8);
    system->emitters[0]->position[2] = -100;
    system->emitters[0]->scale[2] = 2.0f;

    ASSERT_TRUE(renderer->AddModel("unit", SmallModel()));
    DrawEffect(*renderer, *system);
    renderer->DrawModel({"unit", {}, {}, "", 0});

    ASSERT_EQ(device->draws3D.size(), 2u);
    const Draw3D& particles = device->draws3D[0];
    EXPECT_EQ(particles.kind, Draw3D::Kind::Particles);
    EXPECT_EQ(particles.blend, BlendState::AlphaBlend);
    EXPECT_EQ(particles.depth, DepthState::ReadOnly);
    EXPECT_NE(particles.texture, nullptr);
    ASSERT_EQ(particles.count, 3u);
    EXPECT_EQ(particles.instances[0].z, -30.0f) << "farthest first";
    EXPECT_EQ(particles.instances[2].z, -10.0f);
    // Emitter world: scale 2 along z, then at z = -100.
    EXPECT_NEAR(TransformCoord({0, 0, -10}, particles.world).z, -120.0f, 1e-4f);
    // Straight ahead in -z: yaw = atan2(0, negative) = pi, pitch 0.
    const Float3 facing = TransformNormal({0, 0, 1}, particles.billboard);
    EXPECT_NEAR(facing.z, -1.0f, 1e-5f);

    const Draw3D& model = device->draws3D[1];
    EXPECT_EQ(model.blend, BlendState::Opaque);
    EXPECT_EQ(model.depth, DepthState::Default);
    EXPECT_EQ(device->stateChanges,
              (std::vector<std::string>{"blend alpha", "depth read-only", "blend opaque", "depth default"}));
}

TEST_F(DrawScene3D, EmitterWithoutParticlesDrawsZeroInstancesAndStaticAnglesHold)
{
    auto system = System(*renderer, {}, 4);
    system->emitters[0]->hasStaticAngles = true;
    system->emitters[0]->staticAngles[0] = 90;
    DrawEffect(*renderer, *system);
    renderer->camera.position[0] = 5000;
    DrawEffect(*renderer, *system);
    ASSERT_EQ(device->draws3D.size(), 2u);
    EXPECT_EQ(device->draws3D[0].count, 0u);
    for (const Draw3D& draw : device->draws3D) {
        // Pitch 90: the quad's up axis turns to +z whatever the camera does.
        const Float3 up = TransformNormal({0, 1, 0}, draw.billboard);
        EXPECT_NEAR(up.z, 1.0f, 1e-5f);
    }

    // More particles than the buffer holds draw only what fits.
    auto crowded = System(*renderer, {At(1, 0, 0), At(2, 0, 0), At(3, 0, 0)}, 2);
    DrawEffect(*renderer, *crowded);
    EXPECT_EQ(device->draws3D.back().count, 2u);
}

// An emitter none of whose quads can reach into the view is left out. The fixture's camera looks
// straight down on the origin from 5000 units: the view ends about 5030 units out along x.
TEST_F(DrawScene3D, EmittersOutOfViewAreLeftOut)
{
    struct Case {
        float emitterX, particleX, scale;
        bool drawn;
    } cases[] = {
        {0, 0, 1, true},        {6000, 0, 1, false},     {5100, 0, 1, false},
        {5100, 0, 100, true},   // its quads 141 units across reach in
        {6000, -1000, 1, true}, // its particle is at x = 5000
        {-5100, 0, 1, false},
    };
    for (const Case& c : cases) {
        auto system = System(*renderer, {At(c.particleX, 0, 0)}, 4);
        system->emitters[0]->position[0] = c.emitterX;
        for (float& scale : system->emitters[0]->scale)
            scale = c.scale;
        device->draws3D.clear();
        DrawEffect(*renderer, *system);
        EXPECT_EQ(device->draws3D.size(), c.drawn ? 1u : 0u) << c.emitterX << " " << c.particleX << " " << c.scale;
    }
}

// Labels of the scene's draws in order, one per run of draws of the same thing: models by
// name, effects by their particle count.
std::vector<std::string> DrawOrder(const std::vector<Draw3D>& draws)
{
    std::vector<std::string> order;
    for (const Draw3D& draw : draws) {
        const std::string label =
            draw.kind == Draw3D::Kind::Particles ? "effect of " + std::to_string(draw.count) : draw.object;
        if (order.empty() || order.back() != label)
            order.push_back(label);
    }
    return order;
}

std::unique_ptr<GameObject> Unit(const char* model)
{
    auto unit = std::make_unique<GameObject>();
    unit->renderableName = model;
    return unit;
}

// Solid units, then the map (rejected under them by the depth test), then units fading out
// (blending with the ground behind them), then effects in the order of their keys. Only the
// map's draws are fogged, whether a unit draws before or after it.
TEST_F(DrawScene3D, SolidUnitsThenMapThenFadingUnitsThenEffects)
{
    for (const char* name : {"map1", "a", "b", "c"})
        ASSERT_TRUE(renderer->AddModel(name, SmallModel()));
    const std::vector<uint8_t> light(16, 128);
    const GroundFog fog{-100, 100, 50, 4, 4, light};
    renderer->SetGroundFog(&fog);
    UnitMap units;
    units.emplace(10, Unit("a"));
    units.emplace(20, Unit("b"));
    units.emplace(30, Unit("c"));
    units.at(20)->hiding = true;
    units.at(20)->hideMsLeft = kHideFadeMs / 2;
    EffectMap effects;
    effects.emplace(5, System(*renderer, {At(0, 0, 0)}, 4));
    effects.emplace(20, System(*renderer, {At(0, 0, 0), At(1, 0, 0)}, 4));
    effects.emplace(40, System(*renderer, {At(0, 0, 0), At(1, 0, 0), At(2, 0, 0)}, 4));

    DrawScene(*renderer, units, effects);
    EXPECT_EQ(DrawOrder(device->draws3D),
              (std::vector<std::string>{"a", "c", "map1", "b", "effect of 1", "effect of 2", "effect of 3"}));
    for (const Draw3D& draw : device->draws3D) {
        if (draw.kind == Draw3D::Kind::Particles)
            continue;
        EXPECT_EQ(draw.fogged, draw.object == "map1" ? 1.0f : 0.0f) << draw.object;
        const bool fading = draw.object == "b";
        EXPECT_EQ(draw.opacity, fading ? 0.5f : 1.0f) << draw.object;
        EXPECT_EQ(draw.blend, fading ? BlendState::AlphaBlend : BlendState::Opaque) << draw.object;
    }
}

// Effects blend without writing depth: one keyed before a unit and standing between it and the
// camera used to be painted over by the unit drawn after it. It now draws after every model.
TEST_F(DrawScene3D, EffectInFrontOfAUnitKeyedAfterItDrawsAfterIt)
{
    ASSERT_TRUE(renderer->AddModel("unit", SmallModel()));
    UnitMap units;
    units.emplace(10, Unit("unit"));
    EffectMap effects;
    effects.emplace(5, System(*renderer, {At(0, 0, 0)}, 4));
    effects.at(5)->emitters[0]->position[1] = 100; // above the unit, towards the fixture's camera

    DrawScene(*renderer, units, effects);
    ASSERT_FALSE(device->draws3D.empty());
    EXPECT_EQ(DrawOrder(device->draws3D), (std::vector<std::string>{"unit", "effect of 1"}));
    EXPECT_EQ(device->draws3D.back().depth, DepthState::ReadOnly);
}

} // namespace
} // namespace Dravo
