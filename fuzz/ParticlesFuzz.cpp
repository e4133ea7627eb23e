// fuzz_particles: a particle system file (one emitter path a line) loaded against the game's
// archives, then played and drawn for a few frames.
#include "FuzzInput.h"
#include "FuzzScene.h"

#include <cstdint>
#include <span>
#include <stdexcept>

using namespace Dravo;

namespace {

AssetManager* gAssets = nullptr; // the game's archives, mounted once

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::SilenceOutput(); // each mount lists its archive
    gAssets = new AssetManager();
    Fuzz::MountGameArchives(*gAssets, DRAVO_GAME_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ParticleSystem> effect;
    try {
        effect = LoadParticleSystem(SplitAssetLines(std::span(data, size)), *gAssets);
    } catch (const std::runtime_error&) { // a missing emitter file
        return 0;
    }
    const std::unique_ptr<Renderer> renderer = Fuzz::MakeRecordingRenderer();
    Fuzz::PlayEffect(*renderer, std::move(effect));
    return 0;
}
