/*
 * Hands out running particle systems from parsed originals that stay in the cache. Both ways of
 * starting end in the same step: a copy is made of an original's settings and the buffers are made
 * on that copy, so the original never gets buffers here. A path is checked against the effect
 * kinds first, so a kind's file shares one original however it is asked for.
 */
#include "match/EffectCache.h"

#include "game/ClientContent.h"

namespace Dravo {

EffectCache::EffectCache(const AssetManager& assets)
    : read([&assets](const std::string& file) { return LoadParticleSystem(file, assets); })
{
}

EffectCache::Started EffectCache::Start(EffectKind kind, IGraphicsContext* graphics)
{
    const ParticleSystem& parsed = Parsed(byKind[static_cast<std::size_t>(kind)], Effect(kind).particleFile);
    return Copy(parsed, ContentOf(kind).sound, graphics);
}

EffectCache::Started EffectCache::Start(const std::string& file, IGraphicsContext* graphics)
{
    if (const std::optional<EffectKind> kind = FindEffectKind(file))
        return Start(*kind, graphics);
    auto found = byFile.find(file);
    if (found != byFile.end())
        return Copy(*found->second, nullptr, graphics);
    // Parsed before it is kept: a file that fails leaves no entry behind.
    std::unique_ptr<ParticleSystem> parsed;
    const ParticleSystem& system = Parsed(parsed, file);
    Started started = Copy(system, nullptr, graphics);
    // Moving the pointer leaves the parsed system itself where it is. If the copy above throws,
    // this is not reached and the next start reads the file again.
    byFile.emplace(file, std::move(parsed));
    return started;
}

const ParticleSystem& EffectCache::Parsed(std::unique_ptr<ParticleSystem>& slot, const std::string& file)
{
    // The slot is assigned only after the read returns, so a throw leaves it null.
    if (!slot)
        slot = read(file);
    return *slot;
}

EffectCache::Started EffectCache::Copy(const ParticleSystem& parsed, const char* sound, IGraphicsContext* graphics)
{
    Started started{parsed.CopySettings(), sound};
    started.system->CreateBuffers(graphics);
    return started;
}

} // namespace Dravo
