// fuzz_emitter: an emitter file (key=value lines) as an effect reads it, then the effect played
// and drawn for a few frames: its numbers reach the buffers, the spawns and the billboards.
#include "FuzzInput.h"
#include "FuzzScene.h"

#include <cstdint>
#include <span>
#include <stdexcept>

using namespace Dravo;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::SilenceOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto effect = std::make_unique<ParticleSystem>();
    try {
        effect->emitters.push_back(ParseEmitter(SplitAssetLines(std::span(data, size)), "fuzz.emt"));
    } catch (const std::runtime_error&) { // a missing key, too many particles
        return 0;
    } catch (const std::invalid_argument&) { // numbers
        return 0;
    } catch (const std::out_of_range&) {
        return 0;
    }
    const std::unique_ptr<Renderer> renderer = Fuzz::MakeRecordingRenderer();
    Fuzz::PlayEffect(*renderer, std::move(effect));
    return 0;
}
