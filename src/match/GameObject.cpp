/*
 * Keeps an object's clip clock, its fade and cast countdowns, and builds units from the content
 * table. StartCastClip saves the running clip's name in resumeClip and starts castMsLeft. Update
 * counts that down and then gives the saved name to SwitchAnimation, which also cancels the
 * countdown when something else changes the clip during a cast.
 */
#include "match/GameObject.h"

#include "game/ClientContent.h"

#include <optional>
#include <ostream>
#include <string>

namespace Dravo {

void GameObject::Update(float dt)
{
    animation.time += dt;
    if (hiding) {
        hideMsLeft -= dt;
        if (hideMsLeft <= 0.0f)
            pendingRemoval = true;
    }
    if (castMsLeft <= 0.0f)
        return;
    castMsLeft -= dt;
    // With 10 ms left and a dt of 16 the countdown reaches -6; SwitchAnimation sets it back to 0.
    if (castMsLeft <= 0.0f)
        SwitchAnimation(*this, resumeClip);
}

void GameObject::SetAnimation(const std::string& name, bool loop)
{
    animation = AnimationState{name, loop, 0.0f};
}

void SwitchAnimation(GameObject& object, const std::string& name)
{
    // Cleared even when the name already matches, or a leftover countdown would later bring back
    // resumeClip.
    object.castMsLeft = 0.0f;
    if (object.animation.name != name)
        object.SetAnimation(name, true);
}

void StartCastClip(GameObject& object)
{
    if (!object.hasCastClip)
        return;
    // A cast during a cast restarts the clip and keeps the clip from before both.
    if (object.castMsLeft <= 0.0f)
        object.resumeClip = object.animation.name;
    object.SetAnimation("cast", false);
    object.castMsLeft = kCastClipMs;
}

// ---------------------------------------------------------------------------------------
// Spawning

bool Spawn(UnitMap& units, uint64_t id, uint64_t wireKind, int32_t team, const float position[3], std::ostream& err)
{
    if (units.contains(id))
        return false;
    // Looked up before anything is built, so an unknown kind leaves the map unchanged.
    const std::optional<UnitKind> kind = FindUnitKind(wireKind);
    if (!kind) {
        err << "Received spawn message for prefab that does not exist" << std::endl;
        return false;
    }
    const UnitContent& content = ContentOf(*kind);
    auto unit = std::make_unique<GameObject>();
    unit->id = id;
    unit->kind = *kind;
    unit->renderableName = content.look.model;
    unit->attackSound = content.look.attackSound;
    unit->health = content.health;
    unit->maxHealth = content.maxHealth;
    unit->targetable = content.targetable;
    unit->hasNameplate = content.hasNameplate;
    unit->team = team;
    for (int i = 0; i < 3; ++i)
        unit->position[i] = position[i];
    units.emplace(id, std::move(unit));
    return true;
}

} // namespace Dravo
