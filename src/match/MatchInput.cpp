#include "match/MatchInput.h"

#include "app/IClientState.h"
#include "app/KeyCodes.h"
#include "game/Champions.h"
#include "match/MatchScene.h"
#include "match/Minimap.h"
#include "match/Picking.h"
#include "net/ClientNetworkManager.h"
#include "render/Renderer.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace Dravo {

using namespace Networking;

namespace {

constexpr int32_t kOrderButton = MouseButton::Middle;

// Camera pan speed: 5 world units per millisecond per unit of pan.
constexpr float kPanMsPerUnit = 0.2f;
constexpr float kCameraHeight = 1500.0f;
constexpr float kCameraBehind = 800.0f;

// The ability keys in slot order; how each casts is its ability's kind (AbilityTarget).
constexpr uint8_t kCastKeys[4] = {Key::Q, Key::W, Key::E, Key::R};

} // namespace

MatchInput::MatchInput(IClientStateHandler& handler, ClientNetworkManager& network, MatchScene& scene,
                       const Renderer& renderer, const MatchClock& clock, const Minimap* minimap)
    : handler(handler), network(network), scene(scene), renderer(renderer), clock(clock), minimap(minimap)
{
}

bool MatchInput::Handle(float dt, int32_t width, int32_t height, bool orders)
{
    const int32_t mx = mousePosition[0];
    const int32_t my = mousePosition[1];
    // The screen edges pan only once the cursor has been seen: until then its position is
    // unknown, not the top-left corner.
    const int edgeX = mouseSeen ? (mx >= width - 1) - (mx == 0) : 0;
    const int edgeY = mouseSeen ? (my >= height - 1) - (my == 0) : 0;
    pan[0] = edgeX + keys[Key::Right] - keys[Key::Left];
    pan[1] = edgeY + keys[Key::Down] - keys[Key::Up];
    if (cameraLocked)
        pan[0] = pan[1] = 0;
    DragOnMinimap(width, height);

    if (!orders) {
        moveCooldown = 0.0;
        return !LeaveRequested();
    }

    if (mouseButtons[kOrderButton]) {
        moveTarget[0] = mx;
        moveTarget[1] = my;
        moveTargetSet = true;
    }
    if (keys[Key::S])
        network.Send(StopCommandPacket());

    // The minimap and the shop cover the ground and the units under them.
    GameObject* hovered =
        IsCovered(mx, my, width, height) ? nullptr : scene.FindUnitOnRay(MouseRay(renderer.camera, width, height, mx, my));
    for (int32_t slot = 0; slot < 4; ++slot)
        if (keys[kCastKeys[slot]])
            Cast(slot, hovered, width, height);

    moveCooldown = std::max(0.0, moveCooldown - dt);
    if (!mouseButtons[kOrderButton])
        moveCooldown = 0.0;
    if (moveCooldown == 0.0 && mouseButtons[kOrderButton] && moveTargetSet)
        OrderAtCursor(hovered, width, height);

    return !LeaveRequested();
}

bool MatchInput::LeaveRequested()
{
    if (!keys[Key::Escape])
        return false;
    handler.GoToMainMenu();
    return true;
}

// By the own champion's ability in the slot: at the ground under the cursor, at the unit under
// it, at the ally champion under it (else the own unit), or at the own unit.
void MatchInput::Cast(int32_t slot, GameObject* hovered, int32_t width, int32_t height)
{
    const AbilityTarget target = Champion(scene.OwnChampion()).abilities[static_cast<size_t>(slot)].target();
    const auto castAt = [&](uint64_t id) {
        CastTargetCommandPacket cast;
        cast.slot = slot;
        cast.targetId = id;
        network.Send(cast);
    };
    const GameObject* own = scene.OwnUnit();
    switch (target) {
    case AbilityTarget::Unit:
        if (hovered)
            castAt(hovered->id);
        return;
    case AbilityTarget::Ally:
        if (hovered && own && hovered->kind == UnitKind::Champion && hovered->team == own->team)
            castAt(hovered->id);
        else if (scene.HasOwnUnit())
            castAt(scene.OwnUnitId());
        return;
    case AbilityTarget::Self:
        if (scene.HasOwnUnit())
            castAt(scene.OwnUnitId());
        return;
    case AbilityTarget::Ground: break;
    }
    if (IsCovered(mousePosition[0], mousePosition[1], width, height))
        return;
    const auto point = GroundPoint(MouseRay(renderer.camera, width, height, mousePosition[0], mousePosition[1]));
    if (!point)
        return;
    CastCommandPacket cast;
    cast.slot = slot;
    cast.x = point->x;
    cast.y = 0.0f;
    cast.z = point->z;
    network.Send(cast);
}

// The middle button: over the ground a move with a marker, over a targetable unit an attack,
// over the minimap a move to its ground point (the marker would be off screen).
void MatchInput::OrderAtCursor(GameObject* hovered, int32_t width, int32_t height)
{
    if (cover && cover(moveTarget[0], moveTarget[1]))
        return;
    if (IsOnMinimap(moveTarget[0], moveTarget[1], width, height)) {
        const Float3 point = minimap->ToGround(moveTarget[0], moveTarget[1], width, height);
        MoveCommandPacket move;
        move.x = point.x;
        move.z = point.z;
        network.Send(move);
        moveCooldown = kMoveRepeatMs;
        return;
    }
    if (hovered) {
        if (!hovered->targetable)
            return;
        handler.SetHandCursor();
        moveCooldown = kMoveRepeatMs;
        AttackCommandPacket attack;
        attack.id = hovered->id;
        network.Send(attack);
        return;
    }
    const auto point = GroundPoint(MouseRay(renderer.camera, width, height, moveTarget[0], moveTarget[1]));
    if (!point)
        return; // the ray runs along the ground: nowhere to go
    MoveCommandPacket move;
    move.x = point->x;
    move.z = point->z;
    network.Send(move);
    scene.AddMoveMarker(*point, static_cast<uint64_t>(clock()));
    moveCooldown = kMoveRepeatMs;
}

void MatchInput::UpdateCamera(float dt)
{
    if (keys[Key::Space]) {
        if (!scene.HasOwnUnit()) {
            cameraPosition[0] = 0.0f;
            cameraPosition[2] = -1000.0f;
            return;
        }
        CentreOnOwnUnit();
        return;
    }
    // The player's champion entered the scene (the match's start, a respawn): look at it.
    if (scene.OwnAppearances() != ownAppearancesSeen && CentreOnOwnUnit()) {
        ownAppearancesSeen = scene.OwnAppearances();
        return;
    }
    if (cameraLocked) {
        CentreOnOwnUnit();
        return;
    }
    if (cameraGoalSet) {
        cameraGoalSet = false;
        cameraPosition[0] = cameraGoal[0];
        cameraPosition[2] = cameraGoal[1];
        return;
    }
    cameraPosition[0] += static_cast<float>(pan[0]) * dt / kPanMsPerUnit;
    cameraPosition[2] += static_cast<float>(pan[1]) * dt / kPanMsPerUnit;
}

bool MatchInput::IsOnMinimap(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    return minimap && mouseSeen && minimap->Contains(x, y, width, height);
}

bool MatchInput::IsCovered(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    return IsOnMinimap(x, y, width, height) || (cover && mouseSeen && cover(x, y));
}

// The eye goes where the centre of the view looks at the ground point under the cursor; the
// cursor may leave the minimap while dragging, the point then stays on its edge.
void MatchInput::DragOnMinimap(int32_t width, int32_t height)
{
    const int32_t mx = mousePosition[0];
    const int32_t my = mousePosition[1];
    if (leftPressed && IsOnMinimap(mx, my, width, height))
        minimapDrag = true;
    leftPressed = false;
    if (!minimapDrag)
        return;
    if (!mouseButtons[MouseButton::Left])
        minimapDrag = false;
    const Float3 point = minimap->ToGround(mx, my, width, height);
    cameraGoal[0] = point.x;
    cameraGoal[1] = point.z;
    cameraGoalSet = true;
    // The centre ray's way down from the eye's height to the ground.
    const Ray centre = MouseRay(renderer.camera, width, height, width / 2, height / 2);
    if (centre.direction.y < -0.0001f) {
        const float reach = cameraPosition[1] / -centre.direction.y;
        cameraGoal[0] -= centre.direction.x * reach;
        cameraGoal[1] -= centre.direction.z * reach;
    }
}

bool MatchInput::CentreOnOwnUnit()
{
    const GameObject* own = scene.OwnUnit();
    if (!own)
        return false;
    pan[0] = pan[1] = 0;
    cameraPosition[0] = own->position[0];
    cameraPosition[1] = kCameraHeight;
    cameraPosition[2] = own->position[2] + kCameraBehind;
    return true;
}

void MatchInput::Ping(int32_t width, int32_t height)
{
    const int32_t mx = mousePosition[0];
    const int32_t my = mousePosition[1];
    std::optional<Float3> point;
    if (IsOnMinimap(mx, my, width, height))
        point = minimap->ToGround(mx, my, width, height);
    else if (!(cover && cover(mx, my)))
        point = GroundPoint(MouseRay(renderer.camera, width, height, mx, my));
    if (!point || !pingLimiter.Allow(clock()))
        return;
    PingCmd ping;
    ping.x = point->x;
    ping.z = point->z;
    network.Send(ping);
}

void MatchInput::ReleaseKeys()
{
    std::fill(std::begin(keys), std::end(keys), false);
}

void MatchInput::OnKeyDown(uint8_t code)
{
    if (code == Key::Y && !keys[Key::Y])
        cameraLocked = !cameraLocked;
    if (code < std::size(keys))
        keys[code] = true;
}

void MatchInput::OnKeyUp(uint8_t code)
{
    if (code < std::size(keys))
        keys[code] = false;
}

void MatchInput::OnMouseDown(int32_t button)
{
    if (button == MouseButton::Left)
        leftPressed = true;
    if (button >= 0 && button < 3)
        mouseButtons[button] = true;
}

void MatchInput::OnMouseUp(int32_t button)
{
    if (button >= 0 && button < 3)
        mouseButtons[button] = false;
}

void MatchInput::OnMouseMove(int32_t x, int32_t y)
{
    mousePosition[0] = x;
    mousePosition[1] = y;
    mouseSeen = true;
}

} // namespace Dravo
