// Renderers over a RecordingDevice, which keeps what is drawn for the test to read:
// RecordingRenderer for the 2D tests (of a given size, or not initialized at all), and the
// fixture of the 3D tests, RecordingRenderer3D, with both shader sets made and a frame begun,
// and a small skinned model.
#pragma once
#include "gltf/GltfModel.h"
#include "render/RecordingDevice.h"
#include "render/Renderer.h"
#include "unit/render/TestImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dravo::Testing {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The smallest shader source the recording device accepts.
inline const std::vector<uint8_t> kShader = [] {
    const std::string source = "#version 330 core\n";
    return std::vector<uint8_t>(source.begin(), source.end());
}();

// Node 0 with a 3-vertex mesh, a textured material and a one-joint skin; node 1 is the
// joint (no mesh, so it draws mesh 0 once more); a clip "wave" lifts it by 10 over 1 s.
inline GltfModel SmallModel()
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

// A Renderer over a RecordingDevice; `device` is the renderer's own.
class RecordingRenderer {
public:
    // Not initialized: as a renderer is before its window is made.
    RecordingRenderer()
    {
        auto owned = std::make_unique<RecordingDevice>();
        device = owned.get();
        renderer = std::make_unique<Renderer>(std::move(owned));
    }
    // Initialized without a window for frames of `width` x `height`.
    RecordingRenderer(int32_t width, int32_t height) : RecordingRenderer()
    {
        renderer->Initialize(nullptr, false, width, height);
    }

    RecordingDevice* device = nullptr;
    std::unique_ptr<Renderer> renderer;
};

class RecordingRenderer3D : public testing::Test, protected RecordingRenderer {
protected:
    RecordingRenderer3D() : RecordingRenderer(1280, 720)
    {
        // High above the origin looking straight down, so that the tests' models near it are
        // in view (the renderer leaves out what the camera cannot see).
        renderer->camera.position[0] = 0;
        renderer->camera.position[1] = 5000;
        renderer->camera.position[2] = 0;
        renderer->camera.rotation[0] = -90;
        renderer->UpdateCamera();
        CaptureStdout();
        renderer->CreateParticleShaders(kShader, kShader);
        renderer->CreateModelShaders(kShader, kShader);
        EXPECT_EQ(GetCapturedStdout(), "");
        renderer->BeginFrame();
    }
};

} // namespace Dravo::Testing
