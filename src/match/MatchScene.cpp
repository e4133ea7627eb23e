#include "match/MatchScene.h"

#include "audio/SoundEffects.h"
#include "game/ClientContent.h"
#include "match/MatchSounds.h"
#include "match/ParticleSystem.h"

#include <ostream>
#include <unordered_set>

namespace Dravo {

using namespace Networking;

namespace {

// Only a frame applied in full (alpha 1) spawns, removes, attacks, starts effects and sets
// stats and cooldowns; a partial step only moves units.
bool IsWhole(float alpha)
{
    return alpha >= 1.0f;
}

} // namespace

MatchScene::MatchScene(AssetManager& assets, IGraphicsContext* graphics, SoundEffects* sounds, std::ostream& out,
                       std::ostream& err)
    : effectCache(assets), graphics(graphics), sounds(sounds), out(out), err(err)
{
}

GameObject* MatchScene::FindObject(uint64_t id) const
{
    const auto found = units.find(id);
    return found == units.end() ? nullptr : found->second.get();
}

void MatchScene::SetOwnUnit(uint64_t id)
{
    ownUnitId = id;
    hasOwnUnit = true;
    NoteOwnUnitAppeared();
}

void MatchScene::NoteOwnUnitAppeared()
{
    if (const GameObject* own = OwnUnit()) {
        ownTeam = own->team;
        ++ownAppearances;
    }
}

GameObject* MatchScene::OwnUnit() const
{
    return hasOwnUnit ? FindObject(ownUnitId) : nullptr;
}

GameObject* MatchScene::FindUnitOnRay(const Ray& ray, const std::function<bool(const GameObject&)>& accept) const
{
    for (const auto& [id, unit] : units) {
        const Float3 centre{unit->position[0], kHitSphereHeight, unit->position[2]};
        if (!HitsSphere(ray, centre, kHitSphereRadius))
            continue;
        if (!accept || accept(*unit))
            return unit.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Playback of server messages

void MatchScene::ApplyFrame(const ServerFrame& frame, float alpha, uint64_t framesApplied)
{
    effectKey = framesApplied;
    for (const QueuedMessage& message : frame.messages)
        message.apply(*this, *message.packet, alpha);
}

void MatchScene::ApplySpawn(const SpawnPacket& spawn, float)
{
    const float position[3] = {spawn.x, spawn.y, spawn.z};
    if (!Spawn(units, spawn.unitId, spawn.kind, spawn.team, position, err))
        return;
    if (hasOwnUnit && spawn.unitId == ownUnitId)
        NoteOwnUnitAppeared();
    const GameObject& unit = *FindObject(spawn.unitId);
    PlaySoundAtObject(sounds, ContentOf(unit.kind).look.spawnSound, unit);
}

void MatchScene::ApplyMove(const UnitMovePacket& packet, float alpha)
{
    ApplyUnitState(packet, alpha, "run", "Received move command for object that does not exist!");
}

void MatchScene::ApplyIdle(const UnitIdlePacket& packet, float alpha)
{
    ApplyUnitState(packet, alpha, "idle", "Received idle command for object that does not exist!");
}

void MatchScene::ApplyUnitState(const UnitStatePacket& packet, float alpha, const char* clip, const char* missing)
{
    GameObject* unit = FindObject(packet.unitId);
    if (!unit) {
        err << missing << std::endl;
        return;
    }
    const float to[3] = {packet.x, packet.y, packet.z};
    for (int a = 0; a < 3; ++a)
        unit->position[a] = unit->position[a] + (to[a] - unit->position[a]) * alpha;
    unit->rotation[1] = packet.facing;
    SwitchAnimation(*unit, clip);
}

void MatchScene::ApplyDespawn(const DespawnPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    if (GameObject* unit = FindObject(packet.id))
        unit->pendingRemoval = true;
}

void MatchScene::ApplyStats(const UnitStatsPacket& stats, float alpha)
{
    if (!IsWhole(alpha))
        return;
    GameObject* unit = FindObject(stats.unitId);
    if (!unit) {
        out << "WARNING: received stats message for unknown object" << std::endl;
        return;
    }
    // Health lost is a hit; the first stats replace the prefab's placeholder values.
    if (unit->hasStats && stats.health < unit->health)
        PlaySoundAtObject(sounds, Sounds::kHit, *unit);
    unit->hasStats = true;
    unit->health = stats.health;
    unit->maxHealth = stats.maxHealth;
}

void MatchScene::ApplyCooldown(const CooldownPacket& cooldown, float alpha)
{
    if (!IsWhole(alpha))
        return;
    if (cooldown.slot < 0 || cooldown.slot > 3) {
        err << "Dropped cooldown message for ability slot " << cooldown.slot << std::endl;
        return;
    }
    if (cooldown.unitId == ownUnitId) {
        cooldownLeft[cooldown.slot] = cooldown.remainingMs;
        cooldownFull[cooldown.slot] = cooldown.fullMs;
    }
}

// A server effect, attached to its unit when that exists, keyed by the applied-frame count
// (a second effect under a key already taken is discarded).
void MatchScene::ApplyEffect(const PlayParticlePacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    EffectCache::Started started = effectCache.Start(packet.path, graphics);
    ParticleSystem& effect = *started.system;
    GameObject* unit = packet.unitId != 0 ? FindObject(packet.unitId) : nullptr;
    if (unit) {
        effect.Attach(unit);
    } else {
        effect.position[0] = packet.x;
        effect.position[1] = 0.0f;
        effect.position[2] = packet.z;
    }
    PlaySoundAtObject(sounds, started.sound, effect);
    effects.emplace(effectKey, std::move(started.system));
}

void MatchScene::ApplyAttack(const UnitAttackPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    if (GameObject* unit = FindObject(packet.id)) {
        SwitchAnimation(*unit, "attack1");
        PlaySoundAtObject(sounds, ContentOf(unit->kind).look.attackSound, *unit);
    } else
        err << "Received attack command for object that does not exist!" << std::endl;
}

// The server ended the match: the banner shows from the frame that carried the end.
void MatchScene::ApplyMatchEnd(const MatchEndPacket& packet, float alpha)
{
    if (!IsWhole(alpha) || winningTeam)
        return;
    winningTeam = packet.winningTeam;
    if (sounds)
        sounds->PlaySound(ownTeam == winningTeam ? Sounds::kVictory : Sounds::kDefeat);
}

// ---------------------------------------------------------------------------------------
// The scene's own time

void MatchScene::AddMoveMarker(const Float3& point, uint64_t key)
{
    std::unique_ptr<ParticleSystem> marker = effectCache.Start(EffectKind::MoveMarker, graphics).system;
    marker->position[0] = point.x;
    marker->position[1] = 0.0f;
    marker->position[2] = point.z;
    effects.emplace(key, std::move(marker));
}

// Units only advance their clips, and effects follow their units' positions, which only
// frames change: the order between the two does not matter. Effects update in key order, each
// drawing from the one random stream.
void MatchScene::Update(float dt)
{
    for (auto& [id, unit] : units)
        unit->Update(dt);
    for (auto& [key, effect] : effects)
        effect->Update(dt, random);
    RemovePending();
}

// Units flagged by a despawn and finished effects leave the scene. Effects following a
// leaving unit stop following it and keep its last position.
void MatchScene::RemovePending()
{
    const auto leaves = [](const auto& entry) { return entry.second->pendingRemoval; };
    std::unordered_set<const GameObject*> leaving;
    for (const auto& [id, unit] : units)
        if (unit->pendingRemoval)
            leaving.insert(unit.get());
    for (auto& [key, effect] : effects)
        if (leaving.contains(effect->attachedUnit))
            effect->Detach();
    std::erase_if(units, leaves);
    std::erase_if(effects, leaves);
}

void MatchScene::TickCooldowns(float dt)
{
    // The countdown runs in float, which rounds a time from the server near the int32 maximum
    // up past it: the result is saturated as screen positions are.
    for (int32_t& left : cooldownLeft)
        if (left > 0)
            left = TruncToPixel(static_cast<float>(left) - dt);
}

} // namespace Dravo
