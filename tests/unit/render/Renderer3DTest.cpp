// Loading, model and particle drawing seen through the recording device.
#include "gltf/GltfModel.h"
#include "match/ParticleSystem.h"
#include "render/RecordingDevice.h"
#include "render/Renderer.h"
#include "unit/render/TestAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Dravo {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

std::vector<uint8_t> Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

const std::vector<uint8_t> kShader = Text("#version 330 core\n");

// Node 0 with a 3-vertex mesh, a textured material and a one-joint skin; node 1 is the
// joint (no mesh, so it draws mesh 0 once more); a clip "wave" lifts it by 10 over 1 s.
GltfModel SmallModel()
{
    GltfModel model;
    model.nodes[0].mesh = 0;
    model.nodes[0].skin = 0;
    model.nodes[0].children = {1};
    model.nodes[1].index = 1;
    GltfMesh& mesh = model.meshes[0];
    mesh.vertices.resize(3);
    mesh.indices = {0, 1, 2};
    mesh.material = 0;
    model.materials[0].image = ImageFiles::MakeBmp(2, 2, [](int, int) { return ImageFiles::Rgba{9, 9, 9, 255}; });
    model.skins[0].joints = {1};
    GltfChannel channel;
    channel.node = 1;
    channel.kind = GltfChannelKind::Translation;
    channel.keyframes.resize(2);
    channel.keyframes[1].time = 1.0f;
    channel.keyframes[1].translation = {0, 10, 0};
    model.animations["wave"].channels = {channel};
    return model;
}

class Renderer3D : public testing::Test {
protected:
    Renderer3D()
    {
        auto owned = std::make_unique<RecordingDevice>();
        device = owned.get();
        renderer = std::make_unique<Renderer>(std::move(owned));
        renderer->Initialize(nullptr, false, 1280, 720);
        CaptureStdout();
        renderer->CreateParticleShaders(kShader, kShader);
        renderer->CreateModelShaders(kShader, kShader);
        EXPECT_EQ(GetCapturedStdout(), "");
        renderer->BeginFrame();
    }

    RecordingDevice* device = nullptr;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(Renderer3D, ShaderSetFailuresPrintTheirLineAndStopTheSet)
{
    CaptureStdout();
    renderer->CreateModelShaders(kShader, Text("DXBC not glsl"));
    EXPECT_EQ(GetCapturedStdout(), "Failed to load color pixel shader!");
    CaptureStdout();
    renderer->CreateParticleShaders(Text("junk"), kShader);
    EXPECT_EQ(GetCapturedStdout(), "Failed to load color vertex shader!");

    // A failed layout does not stop the buffers and the sampler.
    device->failInputLayouts = true;
    const int before = device->buffersCreated;
    CaptureStdout();
    renderer->CreateModelShaders(kShader, kShader);
    EXPECT_EQ(GetCapturedStdout(), "Failed to load color shader input layout!");
    EXPECT_EQ(device->buffersCreated - before, 3);
}

TEST_F(Renderer3D, LoadRenderablesReadsTheTableInOrder)
{
    const Renderer::AssetReader game = TestAssets::GameAssets();
    std::vector<std::string> asked;
    CaptureStdout();
    renderer->LoadRenderablesFrom([&](const std::string& path) {
        asked.push_back(path);
        return game(path);
    });
    GetCapturedStdout();
    const std::vector<std::string> expected = {
        "Shaders\\particle_vs.cso",
        "Shaders\\texture_ps.cso",
        "Shaders\\GLBVertexShader.cso",
        "Shaders\\GLBPixelShader.cso",
        "UI/Buttons/MenuButton\\MenuButton.bmp",
        "Persons/_Generic\\AbilityIcon.bmp",
        "UI/MoveTo\\move_to.png",
        "Persons/ChessPerson\\blast_area.png",
        "Persons/ChessPerson\\particle.png",
        "Maps/map1\\map1.glb",
        "Persons/ChessPerson\\chess_person.glb",
        "Buildings/Tower\\tower.glb",
        "Persons/ChessPerson\\missile.glb",
        "Persons/Minion\\minion.glb",
    };
    EXPECT_EQ(asked, expected);
    for (const char* name : {"map1", "football_person", "tower", "missile", "minion"})
        EXPECT_TRUE(renderer->HasModel(name)) << name;
    EXPECT_TRUE(renderer->HasTexture("Persons/ChessPerson\\particle.png"));

    // A model or texture that cannot be read or parsed ends loading with its error.
    Renderer failing(std::make_unique<RecordingDevice>());
    CaptureStdout();
    EXPECT_THROW(failing.LoadRenderablesFrom([&](const std::string& path) {
        return path.ends_with("tower.glb") ? Text("not a model") : game(path);
    }),
                 std::runtime_error);
    GetCapturedStdout();
}

TEST_F(Renderer3D, ModelDrawsWithItsWorldMatrixPaletteAndTexture)
{
    ASSERT_TRUE(renderer->AddModel("unit", SmallModel()));
    ModelInstance object;
    object.renderable = "unit";
    object.position = {100, 0, -200};
    object.rotation = {0, 90, 0};
    object.animation = "wave";
    object.animationTime = 1500; // 1.5 s loops to 0.5 s: joint at height 5
    CaptureStderr();
    renderer->DrawModel(object);
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_EQ(device->draws3D.size(), 2u) << "node 1 draws mesh 0 again";
    const Draw3D& draw = device->draws3D[0];
    EXPECT_EQ(draw.object, "unit");
    EXPECT_EQ(draw.count, 3u);
    EXPECT_NE(draw.texture, nullptr);
    // Yaw 90: +x turns to -z, then the translation.
    const Float3 p = TransformCoord({1, 0, 0}, draw.world);
    EXPECT_NEAR(p.x, 100.0f, 1e-4f);
    EXPECT_NEAR(p.z, -201.0f, 1e-4f);
    ASSERT_EQ(draw.palette.size(), 256u);
    EXPECT_NEAR(draw.palette[0].m[3][1], 5.0f, 1e-5f);
}

TEST_F(Renderer3D, UnknownClipPosesWithIdentityAndEmptyNamesDrawOrLogNothing)
{
    ASSERT_TRUE(renderer->AddModel("unit", SmallModel()));
    ModelInstance object;
    object.renderable = "unit";
    object.animation = "wave";
    object.animationTime = 1000;
    renderer->DrawModel(object); // fills the palette with a pose first

    object.animation = "dance";
    CaptureStderr();
    renderer->DrawModel(object);
    EXPECT_EQ(GetCapturedStderr(), "GameObject attempting to play invalid animation <dance>\n"
                                   "GameObject attempting to play invalid animation <dance>\n")
        << "once per drawn node";
    ASSERT_EQ(device->draws3D.size(), 4u);
    for (const Float4x4& m : device->draws3D[2].palette)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                ASSERT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);

    CaptureStderr();
    object.renderable = "";
    renderer->DrawModel(object);
    object.renderable = "dragon";
    renderer->DrawModel(object);
    EXPECT_EQ(GetCapturedStderr(), "Unable to render object, renderable <dragon> not loaded\n");
    EXPECT_EQ(device->draws3D.size(), 4u);
}

TEST_F(Renderer3D, UnusableModelsAreRejectedAndMissingMeshKeysThrow)
{
    GltfModel badIndex = SmallModel();
    badIndex.meshes[0].indices = {0, 1, 3};
    CaptureStderr();
    EXPECT_FALSE(renderer->AddModel("bad", badIndex));
    EXPECT_EQ(GetCapturedStderr(), "Model <bad> rejected: mesh <0> index 3 is past its 3 vertices\n");
    EXPECT_FALSE(renderer->HasModel("bad"));

    GltfModel lostJoint = SmallModel();
    lostJoint.skins[0].joints = {5};
    CaptureStderr();
    EXPECT_FALSE(renderer->AddModel("lost", lostJoint));
    EXPECT_NE(GetCapturedStderr().find("joint node <5>"), std::string::npos);

    GltfModel noMesh = SmallModel();
    noMesh.nodes[1].mesh = 4;
    ASSERT_TRUE(renderer->AddModel("holes", noMesh));
    ModelInstance object;
    object.renderable = "holes";
    try {
        renderer->DrawModel(object);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

TEST_F(Renderer3D, NodesWithoutAMeshDrawMeshZeroAgain)
{
    GltfModel model = SmallModel();
    model.nodes[2].index = 2; // mesh 0 by the loader's rule
    ASSERT_TRUE(renderer->AddModel("unit", model));
    renderer->DrawMap();
    EXPECT_TRUE(device->draws3D.empty()) << "no map loaded";
    renderer->DrawModel({"unit", {}, {}, "", 0});
    EXPECT_EQ(device->draws3D.size(), 3u);
    EXPECT_TRUE(device->draws3D[0].palette.empty()) << "no clip: the palette is not bound";
}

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

TEST_F(Renderer3D, ParticleSystemDrawsSortedAndRestoresTheOpaqueStates)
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
    renderer->DrawObject(system.get());
    renderer->DrawModel({"unit", {}, {}, "", 0});

    ASSERT_EQ(device->draws3D.size(), 3u);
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

TEST_F(Renderer3D, EmitterWithoutParticlesDrawsZeroInstancesAndStaticAnglesHold)
{
    auto system = System(*renderer, {}, 4);
    system->emitters[0]->hasStaticAngles = true;
    system->emitters[0]->staticAngles[0] = 90;
    renderer->DrawObject(system.get());
    renderer->camera.position[0] = 5000;
    renderer->DrawObject(system.get());
    ASSERT_EQ(device->draws3D.size(), 2u);
    EXPECT_EQ(device->draws3D[0].count, 0u);
    for (const Draw3D& draw : device->draws3D) {
        // Pitch 90: the quad's up axis turns to +z whatever the camera does.
        const Float3 up = TransformNormal({0, 1, 0}, draw.billboard);
        EXPECT_NEAR(up.z, 1.0f, 1e-5f);
    }

    // More particles than the buffer holds draw only what fits.
    auto crowded = System(*renderer, {At(1, 0, 0), At(2, 0, 0), At(3, 0, 0)}, 2);
    renderer->DrawObject(crowded.get());
    EXPECT_EQ(device->draws3D.back().count, 2u);
}

} // namespace
} // namespace Dravo
