// The match's scene as playback builds it from the server's messages: units spawned, moved,
// attacking and removed, effects started and followed, the own unit and its ability cooldowns.
#pragma once
#include "match/EffectCache.h"
#include "match/FrameQueue.h"
#include "match/GameObject.h"
#include "match/ParticleSystem.h"
#include "match/Picking.h"
#include "match/Social.h"
#include "net/Packets.h"
#include "net/StateStream.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace Dravo {

class AssetManager;
class IGraphicsContext;
class SoundEffects;

// Whether a model has a clip (the renderer's cache knows); empty: no model has any.
using ClipQuery = std::function<bool(const std::string& model, const std::string& clip)>;

// A "+N" of gold the own champion earned where it happened, shown for kGoldPopupMs.
struct GoldPopup {
    int32_t amount = 0;
    float x = 0.0f, z = 0.0f; // ground point
    float ageMs = 0.0f;
};
constexpr float kGoldPopupMs = 1000.0f;
constexpr size_t kMaxGoldPopups = 32; // a flood of bounties drops the oldest

// A unit's state as the state stream shows it at the playback step.
struct StreamedUnit {
    uint64_t id = 0;
    float x = 0.0f, z = 0.0f;
    float facing = 0.0f; // degrees
    Networking::StreamClip clip = Networking::StreamClip::None;
    uint32_t health = 0;
    uint32_t maxHealth = 0;
};

class MatchScene {
public:
    // Effects load their files from `assets` once each and make their buffers in `graphics`;
    // the scene's sounds play through `sounds` (none when null). None of them is owned.
    // `hasClip` tells which champion models have a cast clip.
    MatchScene(AssetManager& assets, IGraphicsContext* graphics, SoundEffects* sounds, std::ostream& out,
               std::ostream& err, ClipQuery hasClip = {});

    // Applies each message of the frame. alpha < 1 spawns units and moves them that part of the
    // way toward the frame's positions; everything else waits for alpha 1. framesApplied keys
    // the effects the frame starts.
    void ApplyFrame(const ServerFrame& frame, float alpha, uint64_t framesApplied);

    // One operation per message kind the match plays back (see Route in Game.cpp).
    void ApplySpawn(const Networking::SpawnPacket& packet, float alpha);
    void ApplyMove(const Networking::UnitMovePacket& packet, float alpha);
    void ApplyIdle(const Networking::UnitIdlePacket& packet, float alpha);
    void ApplyDespawn(const Networking::DespawnPacket& packet, float alpha);
    // The unit left the team's sight: it fades out (kHideFadeMs) and leaves without a death;
    // its champion, level and items are kept for when a spawn brings it back.
    void ApplyHidden(const Networking::UnitHiddenPacket& packet, float alpha);
    void ApplyStats(const Networking::UnitStatsPacket& packet, float alpha);
    void ApplyCooldown(const Networking::CooldownPacket& packet, float alpha);
    void ApplyEffect(const Networking::PlayParticlePacket& packet, float alpha);
    void ApplyAttack(const Networking::UnitAttackPacket& packet, float alpha);
    void ApplyMatchEnd(const Networking::MatchEndPacket& packet, float alpha);
    // The roster's messages: a unit's champion look, a champion's level, the own gold and a
    // champion's items. Values outside the tables are left out; messages about units the scene
    // does not have get one line on `err`.
    void ApplyChampion(const Networking::UnitChampionPacket& packet, float alpha);
    void ApplyLevel(const Networking::UnitLevelPacket& packet, float alpha);
    void ApplyGold(const Networking::GoldPacket& packet, float alpha);
    void ApplyInventory(const Networking::InventoryPacket& packet, float alpha);
    // Names, scores, the kill feed, pings and chat. Slots outside 0-9, teams outside 0-1 and
    // unknown events or scopes are left out with one line on `err`; names and chat text are
    // cleaned again. Kill-feed and chat lines also go to `out`, escaped.
    void ApplyPlayerName(const Networking::PlayerNamePacket& packet, float alpha);
    void ApplyPlayerScore(const Networking::PlayerScorePacket& packet, float alpha);
    void ApplyTeamScore(const Networking::TeamScorePacket& packet, float alpha);
    void ApplyKillFeed(const Networking::KillFeedPacket& packet, float alpha);
    void ApplyPing(const Networking::PingPacket& packet, float alpha);
    void ApplyChat(const Networking::ChatPacket& packet, float alpha);

    // Sets a unit from the state stream: moved toward (x, z) by at most `maxTravel` world units
    // (the first time the stream places it, all the way, as a spawn does), its facing, its clip
    // when the stream's changes (idle, run, or attack with its sound; None leaves it), and its
    // health as a stats message sets it. A unit the scene does not have is skipped silently: its
    // spawn is not applied yet, or it is gone.
    void ApplyStreamed(const StreamedUnit& state, float maxTravel);

    // The server named the player's own unit.
    void SetOwnUnit(uint64_t id);
    bool HasOwnUnit() const { return hasOwnUnit; }
    uint64_t OwnUnitId() const { return ownUnitId; }
    // The own unit's object; null while it is unknown or not in the scene.
    GameObject* OwnUnit() const;
    // The own unit's team, once the own unit has been in the scene.
    std::optional<int32_t> OwnTeam() const { return ownTeam; }
    // How often the own unit has appeared in the scene (its first spawn and each respawn).
    uint32_t OwnAppearances() const { return ownAppearances; }
    // The own unit has been in the scene and has left it (dead, waiting to respawn).
    bool IsOwnUnitDown() const { return ownAppearances > 0 && !OwnUnit(); }
    // The winning team once the server has ended the match.
    std::optional<int32_t> WinningTeam() const { return winningTeam; }
    // The own champion: the Knight until a champion message names the own unit.
    ChampionId OwnChampion() const { return ownChampion; }
    // The own champion's level and items, also while it waits to respawn; null before any.
    const UnitGrowth* OwnGrowth() const;
    // The own gold once the server has stated it.
    std::optional<uint32_t> OwnGold() const { return ownGold; }
    // Where the own unit last appeared: its fountain, where it spawns and respawns.
    std::optional<Float3> OwnSpawnPoint() const { return ownSpawnPoint; }
    const std::deque<GoldPopup>& GoldPopups() const { return goldPopups; }
    // A roster message (champion, level, gold or items) has been played: the server speaks it
    // (also in a replay, which has no Hello).
    bool RosterSeen() const { return rosterSeen; }
    // The unit with server id `id`, or null.
    GameObject* FindObject(uint64_t id) const;
    // A champion's level and items by unit id, also while it waits to respawn; null when none.
    const UnitGrowth* FindGrowth(uint64_t id) const;
    // The champion a unit was named as, also after it left the scene.
    std::optional<ChampionId> ChampionOfUnit(uint64_t id) const;

    // A slot (0-9) as the server described it.
    const SlotInfo& Slot(int32_t slot) const { return slots[static_cast<size_t>(slot)]; }
    // The slot whose champion is unit `id`, from the score messages.
    std::optional<int32_t> SlotOfUnit(uint64_t id) const;
    std::optional<int32_t> OwnSlot() const { return hasOwnUnit ? SlotOfUnit(ownUnitId) : std::nullopt; }
    // What a slot goes by: its name, else its champion's name, else "Player N" (N = slot + 1).
    std::string SlotName(int32_t slot) const;
    const TeamTally& Team(int32_t team) const { return teams[static_cast<size_t>(team)]; }
    // A unit has left the team's sight: the server speaks Fog (also in a replay).
    bool FogSeen() const { return fogSeen; }
    // A Social message has been played (also in a replay, which has no Hello).
    bool SocialSeen() const { return socialSeen; }
    const std::deque<FeedLine>& KillFeed() const { return killFeed; } // newest first
    const std::deque<PingMark>& Pings() const { return pings; }
    // The newest chat lines, oldest first, and how many have come in all (the match hands each
    // new one to its chat box once).
    const std::deque<ChatEntry>& ChatEntries() const { return chatEntries; }
    uint64_t ChatCount() const { return chatCount; }

    // The first unit in id order whose hit sphere the ray meets and that `accept` takes (every
    // unit when empty). Effects are not among them: a move marker under the cursor does not
    // swallow the next order, nor an effect hide its unit.
    GameObject* FindUnitOnRay(const Ray& ray, const std::function<bool(const GameObject&)>& accept = {}) const;

    // A move marker effect at the ground point, under `key` (the time in ms).
    void AddMoveMarker(const Float3& point, uint64_t key);

    // Advances every unit, effect and gold popup by dt ms, then removes those that asked to
    // leave or are done.
    void Update(float dt);
    // Counts the own unit's running cooldowns down by dt ms.
    void TickCooldowns(float dt);

    const UnitMap& Units() const { return units; }
    const EffectMap& Effects() const { return effects; }
    const int32_t* CooldownLeft() const { return cooldownLeft; } // ms per slot; -1 = none
    const int32_t* CooldownFull() const { return cooldownFull; }

private:
    void ApplyUnitState(const Networking::UnitStatePacket& packet, float alpha, const char* clip, const char* missing);
    void RemovePending();
    // Notes the own unit's team and appearance when it is in the scene.
    void NoteOwnUnitAppeared();
    // Puts the lines on top of the kill feed (the last given ends on top) and on `out`.
    void AddFeedLines(const std::vector<FeedLine>& lines);

    EffectCache effectCache;
    ClipQuery hasClip;
    IGraphicsContext* graphics;
    SoundEffects* sounds;
    std::ostream& out;
    std::ostream& err;

    UnitMap units;
    // Server effects under the applied-frame count of the frame that started them, move
    // markers under the time in ms they were ordered at.
    EffectMap effects;
    // The stream the effects' particles draw their spread from: a match of its own starts it
    // afresh, so two matches fed alike spawn alike.
    ParticleRandom random;
    uint64_t ownUnitId = 0;
    bool hasOwnUnit = false;
    std::optional<int32_t> ownTeam;
    uint32_t ownAppearances = 0;
    std::optional<int32_t> winningTeam;
    ChampionId ownChampion = kDefaultChampion;
    std::optional<uint32_t> ownGold;
    bool rosterSeen = false;
    std::optional<Float3> ownSpawnPoint;
    std::deque<GoldPopup> goldPopups;
    SlotInfo slots[kMaxSlots];
    TeamTally teams[kTeamCount];
    bool socialSeen = false;
    bool fogSeen = false;
    std::deque<FeedLine> killFeed;
    std::deque<PingMark> pings;
    std::deque<ChatEntry> chatEntries;
    uint64_t chatCount = 0;
    std::map<uint64_t, ChampionId> unitChampions; // champions named by the server, by unit id
    // The growth of champions that left the scene (dead), by unit id, until they spawn again.
    std::map<uint64_t, UnitGrowth> departedGrowth;
    uint64_t effectKey = 0; // the applied-frame count while a frame is applied
    int32_t cooldownLeft[4] = {-1, -1, -1, -1}; // ms; -1 = none
    int32_t cooldownFull[4] = {-1, -1, -1, -1};
};

// Adapts a scene operation taking one packet class to the queue's ApplyMessage.
template <class Packet, void (MatchScene::*Apply)(const Packet&, float)>
void ApplyAs(MatchScene& scene, const Networking::BasePacket& packet, float alpha)
{
    (scene.*Apply)(static_cast<const Packet&>(packet), alpha);
}

} // namespace Dravo
