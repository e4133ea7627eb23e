// Scene objects of the match: units, buildings, missiles and (derived) particle effects, and
// spawning a unit of a kind as the client's content table has it.
#pragma once
#include "game/UnitKind.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

namespace Dravo {

// The clip an object plays; the renderer poses the model at `time`.
struct AnimationState {
    std::string name; // "idle", "run", "attack1"; empty = none
    bool loop = false;
    float time = 0.0f; // milliseconds since the clip was set
};

class GameObject {
public:
    virtual ~GameObject() = default;
    // Advances the animation by dt milliseconds.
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
    bool hasStats = false;                  // health and maximum came from the server
    AnimationState animation;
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
// keeps its time.
void SwitchAnimation(GameObject& object, const std::string& name);

} // namespace Dravo
