// What the drawing fuzz targets share: the game's archives, a renderer over the recording
// device (without its record of 3D draws) with both shader sets, and a particle effect played
// and drawn for a few frames.
#pragma once
#include "assets/AssetManager.h"
#include "match/DrawScene.h"
#include "match/ParticleSystem.h"
#include "render/RecordingDevice.h"
#include "render/Renderer.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Dravo::Fuzz {

// Mounts every archive of a game folder, in path order.
inline void MountGameArchives(AssetManager& assets, const std::string& gameDir)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(gameDir))
        if (entry.path().extension() == ".pak")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths)
        assets.MountArchive(path);
}

// The recording device without its record of 3D draws: copying 256 joint matrices for every
// mesh drawn would take longer than the drawing code the targets are after.
class QuietDevice : public RecordingDevice {
public:
    void DrawIndexed(const DeviceBuffer*, const DeviceBuffer*, uint32_t, uint32_t) override {}
    void DrawInstanced(const DeviceBuffer*, const DeviceBuffer*, uint32_t, uint32_t) override {}
};

// A 1280 x 720 renderer over the quiet device, with the smallest shader sources it accepts.
inline std::unique_ptr<Renderer> MakeRecordingRenderer()
{
    auto renderer = std::make_unique<Renderer>(std::make_unique<QuietDevice>());
    renderer->Initialize(nullptr, false, 1280, 720);
    const std::string source = "#version 330 core\n";
    const std::vector<uint8_t> shader(source.begin(), source.end());
    renderer->CreateParticleShaders(shader, shader);
    renderer->CreateModelShaders(shader, shader);
    return renderer;
}

// The effect as the match plays one: its buffers made, then `frames` updates of 16 ms, each
// drawn. Particles spawn from a random stream of their own and the program-wide spawn
// accumulator, reset here, so that an input plays the same way every time.
inline void PlayEffect(Renderer& renderer, std::unique_ptr<ParticleSystem> effect, int frames = 20)
{
    ParticleRandom random;
    ParticleSpawnAccumulator() = 0.0;
    effect->CreateBuffers(renderer.GetGraphicsContext());
    const UnitMap units;
    EffectMap effects;
    ParticleSystem& played = *effects.emplace(1, std::move(effect)).first->second;
    for (int frame = 0; frame < frames; ++frame) {
        renderer.BeginFrame();
        played.Update(16.0f, random);
        DrawScene(renderer, units, effects);
        renderer.EndFrame();
    }
}

} // namespace Dravo::Fuzz
