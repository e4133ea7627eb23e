#include "match/GameObject.h"

#include <ostream>
#include <string>

namespace Dravo {

void GameObject::Update(float dt)
{
    animation.time += dt;
}

void GameObject::SetAnimation(const std::string& name, bool loop)
{
    animation = AnimationState{name, loop, 0.0f};
}

void SwitchAnimation(GameObject& object, const std::string& name)
{
    if (object.animation.name != name)
        object.SetAnimation(name, true);
}

// ---------------------------------------------------------------------------------------
// Prefabs

namespace {

struct Prefab {
    const char* renderableName;
    uint32_t health;
    uint32_t maxHealth;
    bool targetable;
    bool hasNameplate;
};

// Indexed by the spawn packet's prefab kind.
constexpr Prefab kPrefabs[] = {
    {"", 50, 100, false, false},               // 0: invisible marker
    {"tower", 50, 100, true, false},           // 1
    {"football_person", 50, 100, true, true},  // 2: champion
    {"missile", 50, 100, false, true},         // 3
    {"minion", 10, 10, true, false},           // 4
};

} // namespace

bool Spawn(SceneMap& scene, uint64_t id, uint64_t kind, int32_t team, const float position[3], std::ostream& err)
{
    if (scene.contains(id))
        return false;
    if (kind >= std::size(kPrefabs)) {
        err << "Received spawn message for prefab that does not exist" << std::endl;
        return false;
    }
    const Prefab& prefab = kPrefabs[kind];
    auto object = std::make_unique<GameObject>();
    object->id = id;
    object->renderableName = prefab.renderableName;
    object->health = prefab.health;
    object->maxHealth = prefab.maxHealth;
    object->targetable = prefab.targetable;
    object->hasNameplate = prefab.hasNameplate;
    object->team = team;
    for (int i = 0; i < 3; ++i)
        object->position[i] = position[i];
    scene.emplace(id, std::move(object));
    return true;
}

} // namespace Dravo
