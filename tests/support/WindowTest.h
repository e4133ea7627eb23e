// The window-test fixtures: each case gets its own GlWindow; Draw runs one frame and reads it
// back. Window3DTest adds the game's model and particle shaders and a fixed camera.
// Programs using Window3DTest compile unit/render/TestAssets.cpp and unit/render/TestImages.cpp.
#pragma once
#include "gltf/GltfModel.h"
#include "support/GlWindow.h"
#include "unit/render/TestAssets.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace Dravo::Testing {

class WindowTest : public testing::Test, public GlWindow {
protected:
    WindowTest(int32_t width, int32_t height) : GlWindow(width, height) {}

    // One whole frame as the client runs it, then the presented pixels.
    Frame Draw(const std::function<void(Renderer&)>& draw)
    {
        EXPECT_TRUE(Present(draw));
        Frame frame;
        EXPECT_TRUE(ReadFrame(frame));
        return frame;
    }
};

// Looking down -z at the origin from 400 units away, level with y = 100, with the model and
// particle shaders made from the game's sources.
class Window3DTest : public WindowTest {
protected:
    Window3DTest(int32_t width, int32_t height) : WindowTest(width, height)
    {
        const Renderer::AssetReader game = TestAssets::GameAssets();
        renderer->CreateParticleShaders(game("Shaders\\particle_vs.cso"), game("Shaders\\texture_ps.cso"));
        renderer->CreateModelShaders(game("Shaders\\GLBVertexShader.cso"), game("Shaders\\GLBPixelShader.cso"));
        Camera& camera = renderer->camera;
        camera.position[0] = 0;
        camera.position[1] = 100;
        camera.position[2] = 400;
        camera.rotation[0] = 0;
    }
};

// A quad facing +z over x0..x1, y0..y1 at depth z, every vertex bound to `joint`.
inline void AddQuad(GltfMesh& mesh, float x0, float x1, float y0, float y1, float z, uint8_t joint, float weight)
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

// A material of one opaque colour.
inline GltfMaterial Solid(uint8_t r, uint8_t g, uint8_t b)
{
    return {ImageFiles::MakePng(2, 2, [=](int, int) { return ImageFiles::Rgba{r, g, b, 255}; })};
}

} // namespace Dravo::Testing
