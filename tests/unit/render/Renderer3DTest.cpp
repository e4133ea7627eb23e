// Loading and model drawing seen through the recording device.
#include "game/ClientContent.h"
#include "gltf/GltfModel.h"
#include "render/RecordingDevice.h"
#include "render/RenderModel.h"
#include "render/Renderer.h"
#include "support/RecordingRenderer.h"
#include "unit/render/TestAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Dravo {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using Testing::kShader;
using Testing::SmallModel;

std::vector<uint8_t> Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The recording renderer with both shader sets, as every case here starts.
class Renderer3D : public Testing::RecordingRenderer3D {};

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
    }, TestAssets::GameRenderables());
    GetCapturedStdout();
    // The shaders first, then the game's bitmaps, particle textures and models, each in the
    // order of its table.
    std::vector<std::string> expected = {
        "Shaders\\particle_vs.cso",         "Shaders\\texture_ps.cso",          "Shaders\\GLBVertexShader.cso",
        "Shaders\\GLBPixelShader.cso",      "Shaders\\GLBVertexShaderRigid.cso", "Shaders\\GLBVertexShaderStatic.cso",
    };
    for (const ContentAsset& bitmap : kBitmaps)
        expected.push_back(bitmap.path);
    for (const char* texture : kTextures)
        expected.push_back(texture);
    for (const ContentAsset& model : kModels)
        expected.push_back(model.path);
    EXPECT_EQ(asked, expected);
    for (const ContentAsset& model : kModels)
        EXPECT_TRUE(renderer->HasModel(model.name)) << model.name;
    EXPECT_TRUE(renderer->HasTexture("Persons/ChessPerson\\particle.png"));

    // A model or texture that cannot be read or parsed ends loading with its error.
    Renderer failing(std::make_unique<RecordingDevice>());
    CaptureStdout();
    EXPECT_THROW(failing.LoadRenderablesFrom([&](const std::string& path) {
        return path.ends_with("tower.glb") ? Text("not a model") : game(path);
    }, TestAssets::GameRenderables()),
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
    ASSERT_EQ(device->draws3D.size(), 1u) << "node 1 draws mesh 0 again with the same palette: once";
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
    EXPECT_EQ(GetCapturedStderr(), "GameObject attempting to play invalid animation <dance>\n")
        << "once, though both nodes ask for it";
    ASSERT_EQ(device->draws3D.size(), 2u);
    for (const Float4x4& m : device->draws3D[1].palette)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                ASSERT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);

    CaptureStderr();
    object.renderable = "";
    renderer->DrawModel(object);
    object.renderable = "dragon";
    renderer->DrawModel(object);
    EXPECT_EQ(GetCapturedStderr(), "Unable to render object, renderable <dragon> not loaded\n");
    EXPECT_EQ(device->draws3D.size(), 2u);
}

// A clip a model lacks is asked for by every node in every frame: the line says it once per
// model and clip, however often it is drawn.
TEST_F(Renderer3D, UnknownClipIsSaidOncePerModelAndClip)
{
    ASSERT_TRUE(renderer->AddModel("unit", SmallModel()));
    ASSERT_TRUE(renderer->AddModel("other", SmallModel()));
    const auto said = [&](const char* model, const char* clip) {
        CaptureStderr();
        for (int frame = 0; frame < 3; ++frame)
            renderer->DrawModel({model, {}, {}, clip, 16.0f * float(frame)});
        return GetCapturedStderr();
    };
    const std::string line = "GameObject attempting to play invalid animation <dance>\n";
    EXPECT_EQ(said("unit", "dance"), line) << "three frames of two nodes";
    EXPECT_EQ(said("unit", "dance"), "") << "said before";
    EXPECT_EQ(said("unit", "wave"), "") << "a clip the model has";
    EXPECT_EQ(said("other", "dance"), line) << "another model";
    EXPECT_EQ(said("unit", "sing"), "GameObject attempting to play invalid animation <sing>\n") << "another clip";
    EXPECT_EQ(device->draws3D.size(), 15u) << "each drawn all the same";
}

// A model with no clip yet (a unit before its first move or idle) draws in its bind pose, every
// palette entry the identity, whatever was drawn before it: nothing, another model posed, a
// model with more joints posed and then one with fewer (the entries past the last writer's
// count), or the same model posed.
TEST_F(Renderer3D, ModelWithoutAClipDrawsInItsBindPose)
{
    GltfModel wide = SmallModel(); // four joints, every vertex naming all four
    for (int32_t node = 2; node <= 4; ++node) {
        wide.nodes[node].index = node;
        wide.nodes[1].children.push_back(node);
        wide.skins[0].joints.push_back(node);
        GltfChannel channel = wide.animations["wave"].channels[0];
        channel.node = node;
        wide.animations["wave"].channels.push_back(channel);
    }
    for (GltfVertex& v : wide.meshes[0].vertices) {
        v.joints = {0, 1, 2, 3};
        v.weights = {0.25f, 0.25f, 0.25f, 0.25f};
    }
    ASSERT_TRUE(renderer->AddModel("wide", wide));
    ASSERT_TRUE(renderer->AddModel("one", SmallModel()));
    const ModelInstance unposed{"wide", {}, {}, "", 0};
    struct Case {
        const char* name;
        std::vector<ModelInstance> before;
    } cases[] = {
        // First: the renderer has drawn nothing yet.
        {"nothing drawn before", {}},
        {"another model posed before", {{"one", {}, {}, "wave", 1000}}},
        {"more joints posed, then fewer", {{"wide", {}, {}, "wave", 1000}, {"one", {}, {}, "wave", 500}}},
        {"the same model posed before", {{"wide", {100, 0, 0}, {}, "wave", 700}}},
    };
    for (const Case& c : cases) {
        for (const ModelInstance& model : c.before)
            renderer->DrawModel(model);
        device->draws3D.clear();
        renderer->DrawModel(unposed);
        ASSERT_EQ(device->draws3D.size(), 1u) << c.name;
        const Draw3D& draw = device->draws3D[0];
        EXPECT_EQ(draw.palette.size(), 256u) << c.name;
        size_t unlike = 0; // entries that are not the identity
        for (const Float4x4& entry : draw.palette)
            unlike += std::memcmp(entry.m, Float4x4{}.m, sizeof entry.m) != 0;
        EXPECT_EQ(unlike, 0u) << c.name;
    }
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

// A node without a mesh draws mesh 0 by the loader's rule; a mesh is drawn once per draw for
// each palette it is posed with (a repeat would paint the same pixels at the same depths),
// and every other mesh or skin still draws.
TEST_F(Renderer3D, EachMeshDrawsOncePerPaletteHoweverManyNodesNameIt)
{
    GltfModel model = SmallModel();
    model.nodes[2].index = 2; // mesh 0 by the loader's rule
    ASSERT_TRUE(renderer->AddModel("unit", model));
    renderer->DrawMap("map1");
    EXPECT_TRUE(device->draws3D.empty()) << "no map loaded";
    renderer->DrawModel({"unit", {}, {}, "", 0});
    ASSERT_EQ(device->draws3D.size(), 1u) << "three nodes, one mesh, no clip";
    EXPECT_EQ(device->draws3D[0].palette.size(), 256u) << "no clip: the bind pose";

    // A second mesh, a second skin over the same mesh, and a node of the second skin again.
    model.meshes[1] = model.meshes[0];
    model.meshes[1].indices = {2, 1, 0};
    model.nodes[3].index = 3;
    model.nodes[3].mesh = 1;
    model.skins[1] = model.skins[0];
    model.nodes[4].index = 4;
    model.nodes[4].skin = 1;
    model.nodes[5].index = 5;
    model.nodes[5].skin = 1;
    ASSERT_TRUE(renderer->AddModel("crowd", model));
    device->draws3D.clear();
    renderer->DrawModel({"crowd", {}, {}, "wave", 500});
    EXPECT_EQ(device->draws3D.size(), 3u) << "mesh 0 with skin 0, mesh 1 with skin 0, mesh 0 with skin 1";
}

// A skinned draw sends the device only the palette entries its skin writes or its vertices
// name, however many the block holds.
TEST_F(Renderer3D, OnlyThePaletteEntriesInUseAreUploaded)
{
    GltfModel model = SmallModel(); // one joint
    ASSERT_TRUE(renderer->AddModel("one", model));
    model.meshes[0].vertices[2].joints = {0, 5, 0, 0}; // a vertex naming joint 5 of a 1-joint skin
    ASSERT_TRUE(renderer->AddModel("beyond", model));
    for (const auto& [name, expected] : {std::pair{"one", 1u}, std::pair{"beyond", 6u}}) {
        device->draws3D.clear();
        renderer->DrawModel({name, {}, {}, "wave", 500});
        ASSERT_EQ(device->draws3D.size(), 1u) << name;
        EXPECT_EQ(device->draws3D[0].paletteUpdated, expected) << name;
        EXPECT_EQ(device->draws3D[0].palette.size(), 256u) << name << ": the block keeps its size";
    }
}

// Each mesh draws with the vertex shader built for how its vertices follow the joints; a kind
// without its build, or whose build failed, draws with the full shader.
TEST_F(Renderer3D, MeshesDrawWithTheVertexShaderOfTheirSkinning)
{
    const auto source = [](const std::string& define) { return Text("#version 330 core\n" + define); };
    CaptureStdout();
    renderer->CreateModelShaders(source("full"), kShader);
    GetCapturedStdout();
    const auto weighted = [](std::vector<std::array<float, 4>> weights) {
        GltfModel model = SmallModel();
        for (size_t v = 0; v < 3; ++v)
            model.meshes[0].vertices[v].weights = weights[v];
        return model;
    };
    struct Case {
        const char* name;
        GltfModel model;
        const char* shader;
    } cases[] = {
        {"rigid", weighted({{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}), "rigid"},
        {"unskinned", weighted({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}), "static"},
        {"blended", weighted({{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}}), "full"},
        {"partly unskinned", weighted({{1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}), "full"},
        {"second joint", weighted({{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}}), "full"},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(renderer->AddModel(c.name, c.model)) << c.name;
    const auto shaderOf = [&](const char* name) {
        device->draws3D.clear();
        renderer->DrawModel({name, {}, {}, "wave", 500});
        return device->draws3D.size() == 1 ? device->draws3D[0].vertexShader : "no single draw";
    };
    for (const Case& c : cases)
        EXPECT_EQ(shaderOf(c.name), "#version 330 core\nfull") << c.name << ": no variants yet";

    CaptureStderr();
    renderer->CreateModelShaderVariant(MeshSkinning::Rigid, source("rigid"), kShader);
    renderer->CreateModelShaderVariant(MeshSkinning::None, source("static"), kShader);
    EXPECT_EQ(GetCapturedStderr(), "");
    for (const Case& c : cases)
        EXPECT_EQ(shaderOf(c.name), "#version 330 core\n" + std::string(c.shader)) << c.name;

    // A build that fails is reported once and leaves its kind to the full shader.
    renderer->CreateModelShaders(source("full"), kShader);
    CaptureStderr();
    renderer->CreateModelShaderVariant(MeshSkinning::Rigid, Text("not a shader"), kShader);
    EXPECT_EQ(GetCapturedStderr(), "The rigid model vertex shader did not build: its meshes draw with the full one\n");
    EXPECT_EQ(shaderOf("rigid"), "#version 330 core\nfull");
}

// A flat square of cells x cells quads from -half to half on x and z, facing up, unskinned.
GltfModel Ground(int cells, float half)
{
    GltfModel model;
    model.nodes[0].mesh = 0;
    GltfMesh& mesh = model.meshes[0];
    const float step = 2 * half / float(cells);
    for (int row = 0; row <= cells; ++row)
        for (int column = 0; column <= cells; ++column) {
            GltfVertex v;
            v.position = {-half + step * float(column), 0, -half + step * float(row)};
            v.normal = {0, 1, 0};
            mesh.vertices.push_back(v);
        }
    for (uint32_t row = 0; row < uint32_t(cells); ++row)
        for (uint32_t column = 0; column < uint32_t(cells); ++column) {
            const uint32_t a = row * uint32_t(cells + 1) + column, b = a + 1, c = a + uint32_t(cells + 1), d = c + 1;
            mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
        }
    return model;
}

// A big unskinned mesh draws only the runs of its triangles the camera may see: every triangle
// in view, far fewer than all; seen whole, all of it in one draw. Skinned meshes draw whole.
TEST_F(Renderer3D, BigStaticMeshesDrawOnlyTheChunksInView)
{
    const GltfModel ground = Ground(64, 20000); // 8192 triangles; the view spans about 10000 x 5600
    ASSERT_TRUE(renderer->AddModel("ground", ground));
    GltfModel skinned = Ground(64, 20000);
    skinned.nodes[0].skin = 0;
    skinned.nodes[1].index = 1;
    skinned.skins[0].joints = {1};
    for (GltfVertex& v : skinned.meshes[0].vertices)
        v.weights = {1, 0, 0, 0};
    ASSERT_TRUE(renderer->AddModel("skinned", skinned));
    const std::vector<uint32_t>& all = ground.meshes.at(0).indices;
    using Triangle = std::array<uint32_t, 3>;
    const auto drawnTriangles = [&](const std::string& name, Float3 at) {
        device->draws3D.clear();
        renderer->DrawModel({name, at, {}, "", 0});
        std::vector<Triangle> drawn;
        for (const Draw3D& draw : device->draws3D)
            for (size_t i = 0; i + 2 < draw.indices.size(); i += 3)
                drawn.push_back({draw.indices[i], draw.indices[i + 1], draw.indices[i + 2]});
        std::sort(drawn.begin(), drawn.end());
        return drawn;
    };

    const std::vector<Triangle> inView = drawnTriangles("ground", {});
    EXPECT_LT(inView.size(), all.size() / 3 / 4);
    size_t needed = 0;
    for (size_t i = 0; i < all.size(); i += 3) {
        const Triangle triangle{all[i], all[i + 1], all[i + 2]};
        bool inside = true;
        for (const uint32_t corner : triangle) {
            const auto& p = ground.meshes.at(0).vertices[corner].position;
            inside = inside && std::fabs(p[0]) < 4500 && std::fabs(p[2]) < 2500;
        }
        if (inside) {
            ++needed;
            EXPECT_TRUE(std::binary_search(inView.begin(), inView.end(), triangle)) << "triangle " << i / 3;
        }
    }
    EXPECT_GT(needed, 100u);
    const size_t moved = drawnTriangles("ground", {23000, 0, 0}).size(); // its edge 3000 units right of the middle
    EXPECT_GT(moved, 0u);
    EXPECT_LT(moved, inView.size()) << "chunks placed by the world matrix";
    EXPECT_EQ(drawnTriangles("skinned", {}).size(), all.size() / 3);

    // Seen from far above: every triangle, once, in one draw from the start of the buffer.
    renderer->camera.position[1] = 500000;
    renderer->UpdateCamera();
    std::vector<Triangle> whole;
    for (size_t i = 0; i < all.size(); i += 3)
        whole.push_back({all[i], all[i + 1], all[i + 2]});
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(drawnTriangles("ground", {}), whole);
    ASSERT_EQ(device->draws3D.size(), 1u);
    EXPECT_EQ(device->draws3D[0].firstIndex, 0u);
}

// What the camera cannot see is neither posed nor drawn; what may reach into the view is. The
// fixture's camera looks straight down on the origin from 5000 units: the view ends about 5030
// units to either side along x.
TEST_F(Renderer3D, ModelsOutsideTheViewAreLeftOut)
{
    GltfModel wide = SmallModel(); // a vertex 300 units out: it may swing 600 units around
    // (the sides of the view slope, so 600 units from one lie further out along the ground)
    wide.meshes[0].vertices[1].position = {300, 0, 0};
    ASSERT_TRUE(renderer->AddModel("point", SmallModel()));
    ASSERT_TRUE(renderer->AddModel("wide", wide));
    struct Case {
        const char* model;
        float x, z;
        bool drawn;
    } cases[] = {
        {"point", 0, 0, true},        {"point", 4900, 0, true},   {"point", 5200, 0, false},
        {"point", -5200, 0, false},   {"point", 0, -3000, false}, {"point", 0, 100000, false},
        {"wide", 5200, 0, true},      {"wide", 6000, 0, false},
    };
    for (const Case& c : cases) {
        const size_t before = device->draws3D.size();
        renderer->DrawModel({c.model, {c.x, 0, c.z}, {}, "wave", 500});
        EXPECT_EQ(device->draws3D.size() > before, c.drawn) << c.model << " at " << c.x << ", " << c.z;
    }
}

} // namespace
} // namespace Dravo
