#include "match/GameObject.h"

#include "match/Picking.h"
#include "render/Renderer.h"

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

// ---------------------------------------------------------------------------------------
// Overlay

namespace {

constexpr Color3 kBlack{0.0f, 0.0f, 0.0f};
constexpr float kOverlayHeight = 450.0f; // above the object's feet
constexpr int32_t kBarWidth = 100;

} // namespace

// Screen coordinates are truncated toward zero when handed to the 2D operations.
void DrawOverlay(Renderer& renderer, const GameObject& object, int32_t width, int32_t height)
{
    const Float3 anchor{object.position[0], object.position[1] + kOverlayHeight, object.position[2]};
    const Point2 screen = ProjectToScreen(renderer.camera, width, height, anchor);
    const float sx = screen.x;
    const float sy = screen.y;
    auto px = [](float v) { return TruncToPixel(v); };

    int32_t barHeight = 5;
    if (object.hasNameplate) {
        renderer.DrawText(px(sx - 50), px(sy - 50), 100, 50, "Vantrel");
        renderer.FillRect(px(sx - 71), px(sy - 12), 20, 20, kBlack);
        renderer.DrawText(px(sx - 71), px(sy - 12), 20, 20, "1");
        renderer.FillRect(px(sx - 50), px(sy - 10), kBarWidth, 15, kBlack);
        barHeight = 15;
    }

    const float fraction = object.maxHealth == 0
                               ? 0.0f
                               : static_cast<float>(object.health) / static_cast<float>(object.maxHealth);
    const Color3 teamColor = object.team == 1 ? Color3{1.0f, 0.0f, 0.0f} : Color3{0.0f, 1.0f, 0.0f};
    renderer.FillRect(px(sx - 50), px(sy - 10), TruncToPixel(fraction * kBarWidth), barHeight, teamColor);
    renderer.DrawRect(px(sx - 51), px(sy - 11), kBarWidth + 2, barHeight + 2, kBlack);
}

} // namespace Dravo
