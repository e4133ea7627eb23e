// The particle effects the match starts, each read from the archives and parsed once (at its
// first start) and started as a copy from then on: an effect kind's system by its kind, with
// the sound of its row; a file of no kind by its path, without a sound.
#pragma once
#include "game/EffectKind.h"
#include "match/ParticleSystem.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Dravo {

class AssetManager;
class IGraphicsContext;

class EffectCache {
public:
    // Reads and parses one particle system file; throws when it cannot.
    using FileReader = std::function<std::unique_ptr<ParticleSystem>(const std::string& file)>;

    // Reads the effects' files with LoadParticleSystem from `assets` (not owned; outlives the
    // cache).
    explicit EffectCache(const AssetManager& assets);
    // Reads them with `read`.
    explicit EffectCache(FileReader read) : read(std::move(read)) {}

    struct Started {
        std::unique_ptr<ParticleSystem> system; // a fresh copy with its buffers made in `graphics`
        const char* sound = nullptr;            // played where it starts; null for none
    };

    // Starts the effect of `kind`. The first start reads and parses its particle file and
    // throws what LoadParticleSystem throws; nothing is kept of a file that failed, so the
    // next start reads it again (and fails again). The buffers are made as
    // ParticleSystem::CreateBuffers makes them; a failure there leaves them unmade.
    Started Start(EffectKind kind, IGraphicsContext* graphics);
    // Starts the effect of a particle file: its kind's when the file is one of EffectKind's,
    // else the file's own, kept by its path, with the same errors.
    Started Start(const std::string& file, IGraphicsContext* graphics);

private:
    // The parsed system: from the cache, or read now and kept.
    const ParticleSystem& Parsed(std::unique_ptr<ParticleSystem>& slot, const std::string& file);
    static Started Copy(const ParticleSystem& parsed, const char* sound, IGraphicsContext* graphics);

    FileReader read;
    std::array<std::unique_ptr<ParticleSystem>, kEffects.size()> byKind; // null until first started
    std::map<std::string, std::unique_ptr<ParticleSystem>, std::less<>> byFile;
};

} // namespace Dravo
