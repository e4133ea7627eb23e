#include "match/MatchScene.h"

#include "audio/SoundEffects.h"
#include "game/ClientContent.h"
#include "match/KillFeed.h"
#include "match/MatchSounds.h"
#include "match/ParticleSystem.h"
#include "common/Text.h"

#include <cmath>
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

// Ages timed entries by dt ms and drops those whose time is up.
template <class Entry> void AgeAndDrop(std::deque<Entry>& entries, float dt, float lifeMs)
{
    for (Entry& entry : entries)
        entry.ageMs += dt;
    std::erase_if(entries, [lifeMs](const Entry& entry) { return entry.ageMs >= lifeMs; });
}

} // namespace

MatchScene::MatchScene(AssetManager& assets, IGraphicsContext* graphics, SoundEffects* sounds, std::ostream& out,
                       std::ostream& err, ClipQuery hasClip)
    : effectCache(assets), hasClip(std::move(hasClip)), graphics(graphics), sounds(sounds), out(out), err(err)
{
}

GameObject* MatchScene::FindObject(uint64_t id) const
{
    const auto found = units.find(id);
    return found == units.end() ? nullptr : found->second.get();
}

const UnitGrowth* MatchScene::FindGrowth(uint64_t id) const
{
    if (const GameObject* unit = FindObject(id))
        return &unit->growth;
    const auto departed = departedGrowth.find(id);
    return departed == departedGrowth.end() ? nullptr : &departed->second;
}

std::optional<ChampionId> MatchScene::ChampionOfUnit(uint64_t id) const
{
    const auto found = unitChampions.find(id);
    return found == unitChampions.end() ? std::nullopt : std::optional(found->second);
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
        ownSpawnPoint = Float3{own->position[0], 0.0f, own->position[2]};
        ++ownAppearances;
    }
}

const UnitGrowth* MatchScene::OwnGrowth() const
{
    if (!hasOwnUnit)
        return nullptr;
    if (const GameObject* own = OwnUnit())
        return &own->growth;
    const auto departed = departedGrowth.find(ownUnitId);
    return departed == departedGrowth.end() ? nullptr : &departed->second;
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
    // A unit the scene still holds (seen, or fading out of sight) is back where the spawn says.
    if (GameObject* held = FindObject(spawn.unitId); held && !held->pendingRemoval) {
        std::copy(position, position + 3, held->position);
        if (held->hiding) {
            held->hiding = false;
            held->targetable = ContentOf(held->kind).targetable;
        }
        return;
    } else if (held) {
        // Despawned earlier in this client frame (it left sight, or died, and is back in a frame
        // played in the same burst): it leaves now, and the spawn brings it back whole. Refusing
        // the spawn would lose the unit for good once the despawn took it away.
        RemovePending();
    }
    if (!Spawn(units, spawn.unitId, spawn.kind, spawn.team, position, err))
        return;
    // A champion back in sight looks as it did.
    if (const std::optional<ChampionId> champion = ChampionOfUnit(spawn.unitId))
        if (GameObject* unit = FindObject(spawn.unitId); unit->kind == UnitKind::Champion) {
            const ChampionLook& look = LookOf(*champion);
            unit->champion = champion;
            unit->renderableName = look.look.model;
            unit->attackSound = look.look.attackSound;
            unit->hasCastClip = hasClip && hasClip(unit->renderableName, "cast");
        }
    // A champion back from the dead keeps its level and items.
    if (const auto departed = departedGrowth.find(spawn.unitId); departed != departedGrowth.end()) {
        FindObject(spawn.unitId)->growth = departed->second;
        departedGrowth.erase(departed);
    }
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

void MatchScene::ApplyHidden(const UnitHiddenPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    fogSeen = true;
    GameObject* unit = FindObject(packet.id);
    if (!unit || unit->hiding)
        return;
    unit->hiding = true;
    unit->hideMsLeft = kHideFadeMs;
    unit->targetable = false;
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
    // A cooldown starting is the server's word that the unit cast.
    if (cooldown.fullMs > 0 && cooldown.remainingMs == cooldown.fullMs)
        if (GameObject* caster = FindObject(cooldown.unitId))
            StartCastClip(*caster);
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
        PlaySoundAtObject(sounds, unit->attackSound, *unit);
    } else
        err << "Received attack command for object that does not exist!" << std::endl;
}

// The server ended the match: the banner shows from the frame that carried the end.
void MatchScene::ApplyMatchEnd(const MatchEndPacket& packet, float alpha)
{
    if (!IsWhole(alpha) || winningTeam)
        return;
    winningTeam = packet.winningTeam;
    AddFeedLines({MatchEndLine(packet.winningTeam, ownTeam)});
    if (sounds)
        sounds->PlaySound(ownTeam == winningTeam ? Sounds::kVictory : Sounds::kDefeat);
}

// ---------------------------------------------------------------------------------------
// The roster: champions' looks, levels, gold and items

// A champion takes its champion's model and attack sound; a missile its champion's missile
// model, when the champion has one. Towers and minions have no champion.
void MatchScene::ApplyChampion(const UnitChampionPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    rosterSeen = true;
    const std::optional<ChampionId> champion = FindChampion(packet.champion);
    if (!champion) {
        err << "Dropped champion message for champion " << packet.champion << std::endl;
        return;
    }
    GameObject* unit = FindObject(packet.unitId);
    if (!unit) {
        err << "Received champion message for object that does not exist!" << std::endl;
        return;
    }
    const ChampionLook& look = LookOf(*champion);
    if (unit->kind == UnitKind::Champion) {
        unit->champion = champion;
        unit->renderableName = look.look.model;
        unit->attackSound = look.look.attackSound;
        unit->hasCastClip = hasClip && hasClip(unit->renderableName, "cast");
        unitChampions[packet.unitId] = *champion;
        if (hasOwnUnit && packet.unitId == ownUnitId)
            ownChampion = *champion;
    } else if (unit->kind == UnitKind::Missile) {
        unit->champion = champion;
        if (look.missile.name[0] != '\0')
            unit->renderableName = look.missile.name;
    }
}

void MatchScene::ApplyLevel(const UnitLevelPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    rosterSeen = true;
    GameObject* unit = FindObject(packet.unitId);
    if (!unit) {
        err << "Received level message for object that does not exist!" << std::endl;
        return;
    }
    UnitGrowth& growth = unit->growth;
    growth.level = ClampLevel(packet.level);
    growth.experience = packet.experience;
    growth.experienceToNext = packet.experienceToNext;
    growth.hasLevel = true;
}

// The own gold; a gain (a bounty, a sale) floats up where it happened with the coins' sound.
void MatchScene::ApplyGold(const GoldPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    rosterSeen = true;
    ownGold = packet.gold;
    if (packet.change <= 0)
        return;
    if (goldPopups.size() == kMaxGoldPopups)
        goldPopups.pop_front();
    goldPopups.push_back({packet.change, packet.x, packet.z, 0.0f});
    if (sounds)
        sounds->PlaySoundAt(Sounds::kCoins, packet.x, 0.0f, packet.z);
}

void MatchScene::ApplyInventory(const InventoryPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    rosterSeen = true;
    GameObject* unit = FindObject(packet.unitId);
    UnitGrowth* found = unit ? &unit->growth : nullptr;
    // The own champion shops while dead: its items wait with the rest of its growth.
    if (!found && hasOwnUnit && packet.unitId == static_cast<uint32_t>(ownUnitId))
        found = &departedGrowth[ownUnitId];
    if (!found) {
        err << "Received inventory message for object that does not exist!" << std::endl;
        return;
    }
    UnitGrowth& growth = *found;
    for (size_t slot = 0; slot < growth.items.size(); ++slot)
        growth.items[slot] = FindItem(packet.items[slot]) ? packet.items[slot] : kNoItem;
    growth.hasInventory = true;
}

// ---------------------------------------------------------------------------------------
// Names, scores, the kill feed, pings and chat

std::optional<int32_t> MatchScene::SlotOfUnit(uint64_t id) const
{
    for (int32_t slot = 0; slot < kMaxSlots; ++slot)
        if (slots[slot].unitId != 0 && slots[slot].unitId == static_cast<uint32_t>(id))
            return slot;
    return std::nullopt;
}

std::string MatchScene::SlotName(int32_t slot) const
{
    const SlotInfo& info = Slot(slot);
    if (!info.name.empty())
        return info.name;
    if (info.unitId != 0)
        if (const std::optional<ChampionId> champion = ChampionOfUnit(info.unitId))
            return Champion(*champion).name;
    return "Player " + std::to_string(slot + 1);
}

void MatchScene::ApplyPlayerName(const PlayerNamePacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    socialSeen = true;
    if (!IsSlot(packet.slot)) {
        err << "Dropped name message for slot " << packet.slot << std::endl;
        return;
    }
    SlotInfo& info = slots[packet.slot];
    info.name = CleanText(packet.name, kNameFieldBytes, kNameCharacters);
    info.playerId = packet.playerId;
}

void MatchScene::ApplyPlayerScore(const PlayerScorePacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    socialSeen = true;
    if (!IsSlot(packet.slot)) {
        err << "Dropped score message for slot " << packet.slot << std::endl;
        return;
    }
    SlotInfo& info = slots[packet.slot];
    info.unitId = packet.unitId;
    info.kills = packet.kills;
    info.deaths = packet.deaths;
    info.assists = packet.assists;
    info.minions = packet.minions;
    info.hasScore = true;
}

void MatchScene::ApplyTeamScore(const TeamScorePacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    socialSeen = true;
    if (!IsTeam(packet.team)) {
        err << "Dropped team score message for team " << packet.team << std::endl;
        return;
    }
    teams[packet.team] = {packet.kills, packet.towers, true};
}

// Names are read when the line is made: a later rename does not rewrite the feed.
void MatchScene::ApplyKillFeed(const KillFeedPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    socialSeen = true;
    const std::vector<FeedLine> lines =
        KillFeedLines(packet, [this](int32_t slot) { return SlotName(slot); });
    if (lines.empty()) {
        err << "Dropped kill feed message: event " << packet.event << ", killer slot " << packet.killerSlot
            << ", victim slot " << packet.victimSlot << ", victim team " << packet.victimTeam << std::endl;
        return;
    }
    AddFeedLines(lines);
    // First blood, multi-kills and buildings falling are announced. The own champion's death
    // needs nothing more: its death effect already sounds.
    const auto event = static_cast<KillEvent>(packet.event);
    const bool announced = event != KillEvent::ChampionSlain || (packet.flags & KillFeedPacket::kFirstBlood) ||
                           packet.multiKill >= 2;
    if (sounds && announced)
        sounds->PlaySound(Sounds::kAnnounce);
}

void MatchScene::AddFeedLines(const std::vector<FeedLine>& lines)
{
    for (const FeedLine& line : lines) {
        out << "kill feed: " << EscapeForLog(JoinRuns(line.runs)) << std::endl;
        if (killFeed.size() == kMaxFeedLines)
            killFeed.pop_back();
        killFeed.push_front(line);
    }
}

void MatchScene::ApplyPing(const PingPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    socialSeen = true;
    if (!IsSlot(packet.slot) || !std::isfinite(packet.x) || !std::isfinite(packet.z)) {
        err << "Dropped ping message for slot " << packet.slot << std::endl;
        return;
    }
    if (pings.size() == kMaxPings)
        pings.pop_front();
    pings.push_back({packet.slot, packet.x, packet.z, 0.0f});
    if (sounds)
        sounds->PlaySoundAt(Sounds::kPing, packet.x, 0.0f, packet.z);
}

void MatchScene::ApplyChat(const ChatPacket& packet, float alpha)
{
    if (!IsWhole(alpha))
        return;
    socialSeen = true;
    const bool fromServer = packet.slot == ChatPacket::kServerSlot;
    if ((!fromServer && !IsSlot(packet.slot)) || packet.scope > static_cast<uint32_t>(ChatScope::Server)) {
        err << "Dropped chat message from slot " << packet.slot << " with scope " << packet.scope << std::endl;
        return;
    }
    ChatEntry line;
    line.slot = packet.slot;
    line.scope = fromServer ? ChatScope::Server : static_cast<ChatScope>(packet.scope);
    line.text = CleanText(packet.text, kChatFieldBytes);
    if (line.text.empty())
        return;
    // The server's notices go without a sender, also when they name a slot.
    if (line.scope == ChatScope::Server) {
        out << "chat: server: " << EscapeForLog(line.text) << std::endl;
    } else {
        line.sender = {SlotName(packet.slot), TeamNameColor(TeamOfSlot(packet.slot))};
        const char* scope = line.scope == ChatScope::Team ? "team" : "all";
        out << "chat: " << EscapeForLog(line.sender.text) << " (" << scope << "): " << EscapeForLog(line.text)
            << std::endl;
    }
    if (chatEntries.size() == kMaxChatEntries)
        chatEntries.pop_front();
    chatEntries.push_back(std::move(line));
    ++chatCount;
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
    for (GoldPopup& popup : goldPopups)
        popup.ageMs += dt;
    std::erase_if(goldPopups, [](const GoldPopup& popup) { return popup.ageMs >= kGoldPopupMs; });
    AgeAndDrop(killFeed, dt, kFeedLineMs);
    AgeAndDrop(pings, dt, kPingMs);
    RemovePending();
}

// Units flagged by a despawn and finished effects leave the scene. Effects following a
// leaving unit stop following it and keep its last position.
void MatchScene::RemovePending()
{
    const auto leaves = [](const auto& entry) { return entry.second->pendingRemoval; };
    std::unordered_set<const GameObject*> leaving;
    for (const auto& [id, unit] : units) {
        if (!unit->pendingRemoval)
            continue;
        leaving.insert(unit.get());
        if (unit->growth.hasLevel || unit->growth.hasInventory)
            departedGrowth[id] = unit->growth;
    }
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
