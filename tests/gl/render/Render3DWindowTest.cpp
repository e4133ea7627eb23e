// Models and particles drawn by OpenGL in a real window: pixels read back after each frame.
#include "app/GlfwSurface.h"
#include "app/Window.h"
#include "gltf/GltfModel.h"
#include "match/DrawScene.h"
#include "match/ParticleSystem.h"
#include "render/RenderSurface.h"
#include "render/Renderer.h"
#include "render/gl/GlDevice.h"
#include "unit/render/TestAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

namespace Dravo {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

struct Rgb {
    int r, g, b;
};

struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
    Rgb At(int x, int y) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    bool Lit(int x, int y) const
    {
        const Rgb c = At(x, y);
        return c.r + c.g + c.b > 30;
    }
    // Columns and rows holding lit pixels: {left, top, right, bottom}, inclusive.
    std::array<int, 4> LitBox() const
    {
        std::array<int, 4> box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Lit(x, y))
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        return box;
    }
};

// A quad facing +z over x0..x1, y0..y1 at depth z, every vertex bound to `joint`.
void AddQuad(GltfMesh& mesh, float x0, float x1, float y0, float y1, float z, uint8_t joint, float weight)
{
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    const float corners[4][4] = {{x0, y0, 0, 1}, {x1, y0, 1, 1}, {x1, y1, 1, 0}, {x0, y1, 0, 0}};
    for (const auto& c : corners) {
        GltfVertex v;
        v.position = {c[0], c[1], z};
        v.normal = {0.4f, 1.0f, 0.3f}; // towards the light: full brightness
        v.texcoord = {c[2], c[3]};
        v.joints = {joint, 0, 0, 0};
        v.weights = {weight, 0, 0, 0};
        mesh.vertices.push_back(v);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        mesh.indices.push_back(first + i);
}

GltfMaterial Solid(uint8_t r, uint8_t g, uint8_t b)
{
    return {ImageFiles::MakePng(2, 2, [=](int, int) { return ImageFiles::Rgba{r, g, b, 255}; })};
}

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

class Render3DWindow : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Window>(kWidth, kHeight, WindowMode::Windowed);
        surface = std::make_unique<GlfwSurface>(window->GetHandle(), false);
        auto owned = std::make_unique<GlDevice>();
        device = owned.get();
        device->CaptureFrames(true);
        renderer = std::make_unique<Renderer>(std::move(owned));
        renderer->Initialize(surface.get(), false, window->width, window->height);
        const Renderer::AssetReader game = TestAssets::GameAssets();
        renderer->CreateParticleShaders(game("Shaders\\particle_vs.cso"), game("Shaders\\texture_ps.cso"));
        renderer->CreateModelShaders(game("Shaders\\GLBVertexShader.cso"), game("Shaders\\GLBPixelShader.cso"));
        // Looking down -z at the origin from 400 units away, level with y = 100.
        Camera& camera = renderer->camera;
        camera.position[0] = 0;
        camera.position[1] = 100;
        camera.position[2] = 400;
        camera.rotation[0] = 0;
    }

    void TearDown() override
    {
        renderer.reset();
        surface.reset();
        window.reset();
    }

    Frame Draw(const std::function<void(Renderer&)>& draw)
    {
        window->PollEvents();
        renderer->BeginFrame();
        renderer->UpdateCamera();
        draw(*renderer);
        EXPECT_TRUE(renderer->EndFrame());
        Frame frame;
        EXPECT_TRUE(device->ReadFrame(frame.rgba, frame.width, frame.height));
        return frame;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<GlfwSurface> surface;
    GlDevice* device = nullptr;
    std::unique_ptr<Renderer> renderer;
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

TEST_F(Render3DWindow, ParticlesBlendOverModelsAndHideNothingBehindThem)
{
    GltfModel wall;
    wall.nodes[0].mesh = 0;
    AddQuad(wall.meshes[0], -200, 200, -100, 300, 0, 0, 0);
    wall.meshes[0].material = 0;
    wall.materials[0] = Solid(0, 255, 0);
    ASSERT_TRUE(renderer->AddModel("wall", wall));
    renderer->AddTexture("Persons/ChessPerson\\particle.png",
                         ImageFiles::MakePng(2, 2, [](int, int) { return ImageFiles::Rgba{255, 0, 0, 128}; }));

    ParticleSystem system;
    auto emitter = std::make_unique<ParticleEmitter>();
    emitter->maxParticles = 4;
    emitter->particles.resize(1);
    emitter->textureName = "Persons/ChessPerson\\particle.png";
    emitter->position[1] = 100;
    emitter->position[2] = 100;
    for (float& s : emitter->scale)
        s = 40.0f;
    system.emitters.push_back(std::move(emitter));
    ASSERT_TRUE(system.CreateBuffers(renderer->GetGraphicsContext()));

    const Frame over = Draw([&](Renderer& r) {
        r.DrawModel({"wall", {}, {}, "", 0});
        DrawObject(r, &system);
    });
    const Rgb blended = over.At(200, 150);
    EXPECT_NEAR(blended.r, 128, 20);
    EXPECT_NEAR(blended.g, 127, 20);
    EXPECT_EQ(over.At(20, 150).r, 0) << "only the quad is red";

    // Drawn first, the particles write no depth: the wall behind them still shows whole.
    const Frame first = Draw([&](Renderer& r) {
        DrawObject(r, &system);
        r.DrawModel({"wall", {}, {}, "", 0});
    });
    EXPECT_EQ(first.At(200, 150).r, 0);
    EXPECT_GT(first.At(200, 150).g, 200);
}

// A window system that cannot share a context with a loading thread.
class UnsharedSurface : public RenderSurface {
public:
    explicit UnsharedSurface(RenderSurface& inner) : inner(inner) {}
    void MakeCurrent() override { inner.MakeCurrent(); }
    void ReleaseCurrent() override { inner.ReleaseCurrent(); }
    void SwapBuffers() override { inner.SwapBuffers(); }
    void SetSwapInterval(int interval) override { inner.SetSwapInterval(interval); }
    void GetFramebufferSize(int& width, int& height) const override { inner.GetFramebufferSize(width, height); }
    bool SetFullscreen(bool fullscreen) override { return inner.SetFullscreen(fullscreen); }
    std::unique_ptr<RenderSurface> CreateSharedContext() override { return nullptr; }

private:
    RenderSurface& inner;
};

TEST_F(Render3DWindow, WithoutALoadingContextShadersAndModelsAreMadeWhenFirstDrawn)
{
    renderer.reset();
    UnsharedSurface unshared(*surface);
    auto owned = std::make_unique<GlDevice>();
    device = owned.get();
    device->CaptureFrames(true);
    renderer = std::make_unique<Renderer>(std::move(owned));
    testing::internal::CaptureStderr();
    renderer->Initialize(&unshared, false, kWidth, kHeight);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStdout();
    std::thread loader([&] { renderer->LoadRenderablesFrom(TestAssets::GameAssets()); });
    loader.join();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Failed"), std::string::npos) << printed;
    const Frame frame = Draw([](Renderer& r) { r.DrawMap(); });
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

TEST_F(Render3DWindow, GameMapDrawsLitAndTexturedFromTheDefaultCamera)
{
    renderer.reset();
    auto owned = std::make_unique<GlDevice>();
    device = owned.get();
    device->CaptureFrames(true);
    renderer = std::make_unique<Renderer>(std::move(owned));
    renderer->Initialize(surface.get(), false, kWidth, kHeight);
    testing::internal::CaptureStdout();
    renderer->LoadRenderablesFrom(TestAssets::GameAssets());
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
        const Frame frame = Draw([&](Renderer& r) {
            r.DrawMap();
            DrawObject(r, &system);
        });
        int lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                lit += frame.Lit(x, y) ? 1 : 0;
        EXPECT_GT(lit, kWidth * kHeight / 2) << "the ground fills most of the view, frame " << i;
    }
}

} // namespace
} // namespace Dravo
