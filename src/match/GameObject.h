// Scene objects of the match: units, buildings, missiles and (derived) particle effects, and
// spawning a unit of a kind as the client's content table has it.
#pragma once
#include "game/Champions.h"
#include "game/Items.h"
#include "game/UnitKind.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Dravo {

// The clip an object plays; the renderer poses the model at `time`.
struct AnimationState {
    std::string name; // "idle", "run", "attack1"; empty = none
    bool loop = false;
    float time = 0.0f; // milliseconds since the clip was set
};

// How a champion has grown: its level and experience (the server's level message) and its
// items (the inventory message). Kept by unit id while the champion waits to respawn.
struct UnitGrowth {
    int32_t level = 1;             // 1 to 18
    uint32_t experience = 0;       // gained within the level
    uint32_t experienceToNext = 0; // what the level needs; 0 at the last
    bool hasLevel = false;         // a level message has come
    std::array<int32_t, kInventorySlots> items = {kNoItem, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem};
    bool hasInventory = false;     // an inventory message has come
};

// A unit leaving the team's sight fades out over this long before it leaves the scene.
constexpr float kHideFadeMs = 300.0f;

// A one-off cast clip shows this long before the clip it interrupted comes back; a move or idle
// message ends it sooner.
constexpr float kCastClipMs = 600.0f;

class GameObject {
public:
    virtual ~GameObject() = default;
    // Advances the animation by dt milliseconds; a cast clip whose time is up gives way to the
    // clip it interrupted.
    void Update(float dt);
    // Starts `name` from time 0.
    void SetAnimation(const std::string& name, bool loop);

    uint64_t id = 0; // server unit id
    UnitKind kind = UnitKind::Marker;       // what it is: its look, sounds and minimap mark
    uint32_t health = 0;
    uint32_t maxHealth = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f}; // degrees; y is the facing
    bool targetable = true;                 // health bar, hover, attack and target
    bool hasNameplate = true;               // name plate and level box above the bar
    int32_t team = 0;                       // team 1 is drawn red, any other green
    std::string renderableName;             // model to draw; empty draws nothing
    bool pendingRemoval = false;            // deleted by the match at the end of its update
    bool hiding = false;                    // left the team's sight: fades out, then leaves
    float hideMsLeft = 0.0f;                // of the fade while hiding
    bool hasStats = false;                  // health and maximum came from the server
    AnimationState animation;
    const char* attackSound = nullptr;      // its kind's, or its champion's
    std::optional<ChampionId> champion;     // the champion it is (or whose missile it is)
    bool hasCastClip = false;               // its model has a "cast" clip
    float castMsLeft = 0.0f;                // while a cast clip plays
    std::string resumeClip;                 // the clip the cast interrupted
    UnitGrowth growth;
    // The state stream's view of it: whether the stream has placed it yet (its first placing
    // may jump, as a spawn does), and the clip the stream last gave it (kNoStreamClip: none).
    bool streamPlaced = false;
    uint8_t streamClip = kNoStreamClip;
    static constexpr uint8_t kNoStreamClip = 0xFF;
};

// The match's units by server unit id, iterated in ascending id order. Effects live apart
// (MatchScene::Effects), so any id the server gives is a unit's.
using UnitMap = std::map<uint64_t, std::unique_ptr<GameObject>>;

// Creates the unit of the kind the spawn message names (`wireKind`, the UnitKind values) under
// `id`, as its row of the content table has it. An id already present is left alone (returns
// false); a value no kind has writes "Received spawn message for prefab that does not exist"
// to `err` and returns false.
bool Spawn(UnitMap& units, uint64_t id, uint64_t wireKind, int32_t team, const float position[3], std::ostream& err);

// Sets the clip, looping, only when its name differs from the current one, so a running clip
// keeps its time. Ends a cast clip.
void SwitchAnimation(GameObject& object, const std::string& name);

// Plays the "cast" clip once (kCastClipMs) when the object's model has one, then returns to the
// clip it interrupted; without the clip nothing changes.
void StartCastClip(GameObject& object);

} // namespace Dravo
