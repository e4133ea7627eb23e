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

// Units and effects live apart but draw in one order of their keys, after the map: a server
// effect (keyed by a frame count) before the units above it, a move marker (keyed by the clock)
// after them, as they drew when they shared one map.
TEST_F(DrawScene3D, MapThenUnitsAndEffectsInOneKeyOrder)
{
    for (const char* name : {"map1", "a", "b"})
        ASSERT_TRUE(renderer->AddModel(name, SmallModel()));
    UnitMap units;
    for (const auto& [id, model] : {std::pair<uint64_t, const char*>{10, "a"}, {30, "b"}}) {
        auto unit = std::make_unique<GameObject>();
        unit->renderableName = model;
        units.emplace(id, std::move(unit));
    }
    EffectMap effects;
    effects.emplace(5, System(*renderer, {At(0, 0, 0)}, 4));
    effects.emplace(20, System(*renderer, {At(0, 0, 0), At(1, 0, 0)}, 4));
    effects.emplace(40, System(*renderer, {At(0, 0, 0), At(1, 0, 0), At(2, 0, 0)}, 4));

    DrawScene(*renderer, units, effects);
    std::vector<std::string> order; // models by name, effects by their particle count
    for (const Draw3D& draw : device->draws3D) {
        const std::string label =
            draw.kind == Draw3D::Kind::Particles ? "effect of " + std::to_string(draw.count) : draw.object;
        if (order.empty() || order.back() != label)
            order.push_back(label);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"map1", "effect of 1", "a", "effect of 2", "b", "effect of 3"}));
}

} // namespace
} // namespace Dravo
