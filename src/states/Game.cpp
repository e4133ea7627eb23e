#include "states/Game.h"

#include "app/CurrentTimeMs.h"
#include "assets/AssetManager.h"
#include "match/ParticleSystem.h"
#include "match/Picking.h"
#include "render/Renderer.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace Dravo {

using namespace Networking;

namespace {

// Key codes as the window delivers them (GLFW codes reduced to 8 bits).
enum KeyCode : uint8_t {
    kKeyEscape = 0,
    kKeyRight = 6,
    kKeyLeft = 7,
    kKeyDown = 8,
    kKeyUp = 9,
    kKeySpace = 32,
    kKeyE = 69,
    kKeyQ = 81,
    kKeyR = 82,
    kKeyS = 83,
    kKeyW = 87,
};
constexpr int32_t kOrderButton = 2; // middle mouse button

constexpr const char* kNavMeshPath = "Maps/map1\\map1.nvm";
constexpr const char* kMoveMarker = "UI/MoveTo\\move_to.pts";
constexpr Color3 kBlack{0.0f, 0.0f, 0.0f};

// Camera pan speed: 5 world units per millisecond per unit of pan.
constexpr float kPanMsPerUnit = 0.2f;
constexpr float kCameraHeight = 1500.0f;
constexpr float kCameraBehind = 800.0f;

std::string TwoDigits(int64_t value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

Game::Game(ClientNetworkManager* network, IClientStateHandler* handler, int32_t width, int32_t height,
           GameServices services)
    : IClientState(handler, width, height),
      network(network),
      clock(services.clock ? std::move(services.clock) : MatchClock(CurrentTimeMs)),
      out(services.out ? *services.out : std::cout),
      err(services.err ? *services.err : std::cerr)
{
    assets = handler->GetAssetManager();
    if (!assets)
        throw std::runtime_error("Failed to load asset <" + std::string(kNavMeshPath) + ">");
    navMesh.Load(assets->LoadAssetLines(kNavMeshPath));
    navGrid = BuildNavGrid(navMesh);
    RegisterHandlers();
    this->network->Initialize(&handlers);
    renderer = handler->GetRenderer();
    graphics = services.graphics ? services.graphics : renderer->GetGraphicsContext();
}

// Scene objects, frames and packets go with the match; the connection is released without a
// goodbye, as any other end of the program would leave it.
Game::~Game() = default;

int64_t Game::Now() const
{
    return clock();
}

GameObject* Game::FindObject(uint64_t id) const
{
    const auto found = scene.find(id);
    return found == scene.end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------------------------------
// Receiving: packets are queued on the newest frame and applied later by playback.

void Game::RegisterHandlers()
{
    handlers[UnitIdPacket::kType] = [this](std::vector<uint8_t> b) { OnUnitId(b); };
    handlers[PacketType::FrameMarker] = [this](std::vector<uint8_t>) { OnFrameMarker(); };
    handlers[SpawnPacket::kType] = [this](std::vector<uint8_t> b) { Queue<SpawnPacket>(b); };
    handlers[UnitMovePacket::kType] = [this](std::vector<uint8_t> b) { Queue<UnitMovePacket>(b); };
    handlers[UnitIdlePacket::kType] = [this](std::vector<uint8_t> b) { Queue<UnitIdlePacket>(b); };
    handlers[PlayParticlePacket::kType] = [this](std::vector<uint8_t> b) { Queue<PlayParticlePacket>(b); };
    handlers[DespawnPacket::kType] = [this](std::vector<uint8_t> b) { Queue<DespawnPacket>(b); };
    handlers[UnitStatsPacket::kType] = [this](std::vector<uint8_t> b) { Queue<UnitStatsPacket>(b); };
    handlers[CooldownPacket::kType] = [this](std::vector<uint8_t> b) { Queue<CooldownPacket>(b); };
    handlers[UnitAttackPacket::kType] = [this](std::vector<uint8_t> b) { Queue<UnitAttackPacket>(b); };
}

void Game::OnUnitId(const std::vector<uint8_t>& bytes)
{
    UnitIdPacket packet;
    packet.Deserialize(bytes);
    ownUnitId = packet.id;
    hasOwnUnit = true;
}

void Game::OnFrameMarker()
{
    frames.push_back(ServerFrame{static_cast<uint64_t>(std::max<int64_t>(0, Now())), {}});
}

// A unit message before the first frame marker has no frame to join: the server broke the
// protocol, and the match ends with the error.
template <class Packet> void Game::Queue(const std::vector<uint8_t>& bytes)
{
    if (frames.empty())
        throw std::out_of_range("invalid vector subscript");
    auto packet = std::make_unique<Packet>();
    packet->Deserialize(bytes);
    frames.back().packets.push_back(std::move(packet));
}

// ---------------------------------------------------------------------------------------
// Update

void Game::Update(float frameTimeMs)
{
    if (!network->IsConnected())
        return;
    if (!HandleInput(frameTimeMs))
        return;
    // Every pending event, so that a frame's packets are all queued before it is played.
    network->DrainEvents();
    PlayFrames(frameTimeMs);
    for (auto& [key, object] : scene)
        object->Update(frameTimeMs);
    RemovePending();
    UpdateCamera(frameTimeMs);
}

// Objects flagged by a despawn or a finished effect leave the scene. Effects following a
// leaving unit stop following it and keep its last position.
void Game::RemovePending()
{
    std::unordered_set<const GameObject*> leaving;
    for (const auto& [key, object] : scene)
        if (object->pendingRemoval)
            leaving.insert(object.get());
    if (leaving.empty())
        return;
    for (auto& [key, object] : scene) {
        auto* effect = dynamic_cast<ParticleSystem*>(object.get());
        if (effect && leaving.contains(effect->attachedUnit))
            effect->Detach();
    }
    std::erase_if(scene, [](const auto& entry) { return entry.second->pendingRemoval; });
}

// ---------------------------------------------------------------------------------------
// Input and commands

bool Game::HandleInput(float dt)
{
    const int32_t mx = mousePosition[0];
    const int32_t my = mousePosition[1];
    // The screen edges pan only once the cursor has been seen: until then its position is
    // unknown, not the top-left corner.
    const int edgeX = mouseSeen ? (mx >= width - 1) - (mx == 0) : 0;
    const int edgeY = mouseSeen ? (my >= height - 1) - (my == 0) : 0;
    pan[0] = edgeX + keys[kKeyRight] - keys[kKeyLeft];
    pan[1] = edgeY + keys[kKeyDown] - keys[kKeyUp];

    if (mouseButtons[kOrderButton]) {
        moveTarget[0] = mx;
        moveTarget[1] = my;
        moveTargetSet = 1;
    }
    if (keys[kKeyS])
        network->Send(StopCommandPacket());

    GameObject* hovered = FindHoveredUnit();
    const auto castAtGround = [&](int32_t slot) {
        const auto point = GroundPoint(MouseRay(renderer->camera, width, height, mx, my));
        if (!point)
            return;
        CastCommandPacket cast;
        cast.slot = slot;
        cast.x = point->x;
        cast.y = 0.0f;
        cast.z = point->z;
        network->Send(cast);
    };
    const auto castAtUnit = [&](int32_t slot) {
        if (!hovered)
            return;
        CastTargetCommandPacket cast;
        cast.slot = slot;
        cast.targetId = hovered->id;
        network->Send(cast);
    };
    if (keys[kKeyQ])
        castAtGround(0);
    if (keys[kKeyW])
        castAtUnit(1);
    if (keys[kKeyE])
        castAtGround(2);
    if (keys[kKeyR])
        castAtUnit(3);

    for (int32_t& left : cooldownLeft)
        if (left > 0)
            left = static_cast<int32_t>(static_cast<float>(left) - dt);

    moveCooldown = std::max(0.0, moveCooldown - dt);
    if (!mouseButtons[kOrderButton])
        moveCooldown = 0.0;
    if (moveCooldown == 0.0 && mouseButtons[kOrderButton] && moveTargetSet == 1)
        OrderAtCursor(hovered);

    if (keys[kKeyEscape]) {
        handler->GoToMainMenu();
        return false;
    }
    return true;
}

// The first object in key order under the cursor. Particle effects are not units: a move
// marker under the cursor must not swallow the next order, nor an effect hide its unit.
GameObject* Game::FindHoveredUnit() const
{
    const Ray ray = MouseRay(renderer->camera, width, height, mousePosition[0], mousePosition[1]);
    for (const auto& [key, object] : scene) {
        if (dynamic_cast<const ParticleSystem*>(object.get()))
            continue;
        const Float3 centre{object->position[0], kHitSphereHeight, object->position[2]};
        if (HitsSphere(ray, centre, kHitSphereRadius))
            return object.get();
    }
    return nullptr;
}

// Button 2: over the ground a move with a marker, over a targetable unit an attack.
void Game::OrderAtCursor(GameObject* hovered)
{
    if (hovered) {
        if (!hovered->targetable)
            return;
        handler->SetHandCursor();
        moveCooldown = kMoveRepeatMs;
        AttackCommandPacket attack;
        attack.id = hovered->id;
        network->Send(attack);
        return;
    }
    const auto point = GroundPoint(MouseRay(renderer->camera, width, height, moveTarget[0], moveTarget[1]));
    if (!point)
        return; // the ray runs along the ground: nowhere to go
    MoveCommandPacket move;
    move.x = point->x;
    move.z = point->z;
    network->Send(move);

    auto marker = LoadParticleSystem(kMoveMarker, *assets);
    marker->CreateBuffers(graphics);
    marker->position[0] = point->x;
    marker->position[1] = 0.0f;
    marker->position[2] = point->z;
    scene.emplace(static_cast<uint64_t>(Now()), std::move(marker));
    moveCooldown = kMoveRepeatMs;
}

void Game::UpdateCamera(float dt)
{
    if (keys[kKeySpace]) {
        if (!hasOwnUnit) {
            cameraPosition[0] = 0.0f;
            cameraPosition[2] = -1000.0f;
            return;
        }
        if (const GameObject* own = FindObject(ownUnitId)) {
            pan[0] = pan[1] = 0;
            cameraPosition[0] = own->position[0];
            cameraPosition[1] = kCameraHeight;
            cameraPosition[2] = own->position[2] + kCameraBehind;
        }
        return;
    }
    cameraPosition[0] += static_cast<float>(pan[0]) * dt / kPanMsPerUnit;
    cameraPosition[2] += static_cast<float>(pan[1]) * dt / kPanMsPerUnit;
}

void Game::OnKeyDown(uint8_t code)
{
    if (code < std::size(keys))
        keys[code] = true;
}

void Game::OnKeyUp(uint8_t code)
{
    if (code < std::size(keys))
        keys[code] = false;
}

void Game::OnMouseDown(int32_t button)
{
    if (button >= 0 && button < 3)
        mouseButtons[button] = true;
}

void Game::OnMouseUp(int32_t button)
{
    if (button >= 0 && button < 3)
        mouseButtons[button] = false;
}

void Game::OnMouseMove(int32_t x, int32_t y)
{
    mousePosition[0] = x;
    mousePosition[1] = y;
    mouseSeen = true;
}

// ---------------------------------------------------------------------------------------
// Playback: one server frame behind real time. Frames older than the newest ready one are
// applied in full, each once and in order; the unit moves of a newer frame are interpolated.

void Game::PlayFrames(float dt)
{
    if (frames.empty())
        return;
    const int64_t now = Now();
    const double target = static_cast<double>(now) - kFrameMs;
    const uint64_t targetMs = target > 0.0 ? static_cast<uint64_t>(target) : 0;

    size_t ready = 0; // index + 1 of the newest frame at least one frame old
    for (size_t i = frames.size(); i-- > 0;) {
        if (frames[i].arrival <= targetMs) {
            ready = i + 1;
            break;
        }
    }
    if (ready == 0)
        return;
    while (framesApplied + 2 <= ready) {
        ApplyFrame(frames[framesApplied], 1.0f);
        ++framesApplied;
    }

    // f: ms left until the interpolated frame should be reached (110/3 ms after the newest
    // marker arrived), stepped back one frame at a time.
    int64_t i = static_cast<int64_t>(frames.size()) - 1;
    const double age = static_cast<double>(now) - static_cast<double>(frames.back().arrival);
    float f = static_cast<float>(110.0 / 3.0 - age);
    while (f > kFrameMs && i >= 0) {
        f = static_cast<float>(f - kFrameMs);
        --i;
    }
    i = std::max<int64_t>(i, 0);
    // 0..1 toward the frame: dt / f clamped, so f = 0 gives 1 and an overdue frame (f < 0,
    // no marker for a while) holds the units where they are until the next marker.
    float alpha = f == 0.0f ? 1.0f : std::clamp(dt / f, 0.0f, 1.0f);
    if (!(alpha >= 0.0f))
        alpha = 0.0f;
    ApplyFrame(frames[static_cast<size_t>(i)], alpha);
    ReleaseSpentFrames();
}

// Frames both applied in full and more than two frames behind the newest are never read
// again: their packets go, so a long match does not keep every message it ever received.
void Game::ReleaseSpentFrames()
{
    const size_t newestReachable = frames.size() >= 3 ? frames.size() - 3 : 0;
    const size_t end = std::min<size_t>(static_cast<size_t>(framesApplied), newestReachable);
    for (; spentFrames < end; ++spentFrames)
        std::vector<std::unique_ptr<BasePacket>>().swap(frames[spentFrames].packets);
}

void Game::ApplyFrame(const ServerFrame& frame, float alpha)
{
    const bool full = alpha >= 1.0f;
    for (const auto& packet : frame.packets) {
        switch (packet->type) {
        case SpawnPacket::kType: {
            const auto& spawn = static_cast<const SpawnPacket&>(*packet);
            const float position[3] = {spawn.x, spawn.y, spawn.z};
            Spawn(scene, spawn.unitId, spawn.kind, spawn.team, position, err);
            break;
        }
        case UnitMovePacket::kType:
            ApplyUnitState(static_cast<const UnitStatePacket&>(*packet), alpha, "run",
                           "Received move command for object that does not exist!");
            break;
        case UnitIdlePacket::kType:
            ApplyUnitState(static_cast<const UnitStatePacket&>(*packet), alpha, "idle",
                           "Received idle command for object that does not exist!");
            break;
        case DespawnPacket::kType:
            if (!full)
                break;
            if (GameObject* unit = FindObject(static_cast<const DespawnPacket&>(*packet).id))
                unit->pendingRemoval = true;
            break;
        case UnitStatsPacket::kType: {
            if (!full)
                break;
            const auto& stats = static_cast<const UnitStatsPacket&>(*packet);
            GameObject* unit = FindObject(stats.unitId);
            if (!unit) {
                out << "WARNING: received stats message for unknown object" << std::endl;
                break;
            }
            unit->health = stats.health;
            unit->maxHealth = stats.maxHealth;
            break;
        }
        case CooldownPacket::kType: {
            if (!full)
                break;
            const auto& cooldown = static_cast<const CooldownPacket&>(*packet);
            if (cooldown.slot < 0 || cooldown.slot > 3) {
                err << "Dropped cooldown message for ability slot " << cooldown.slot << std::endl;
                break;
            }
            if (cooldown.unitId == ownUnitId) {
                cooldownLeft[cooldown.slot] = cooldown.remainingMs;
                cooldownFull[cooldown.slot] = cooldown.fullMs;
            }
            break;
        }
        case PlayParticlePacket::kType:
            if (full)
                StartEffect(static_cast<const PlayParticlePacket&>(*packet));
            break;
        case UnitAttackPacket::kType:
            if (!full)
                break;
            if (GameObject* unit = FindObject(static_cast<const UnitAttackPacket&>(*packet).id))
                SwitchAnimation(*unit, "attack1");
            else
                err << "Received attack command for object that does not exist!" << std::endl;
            break;
        default:
            err << "Received unknown packet type" << std::endl;
            break;
        }
    }
}

void Game::ApplyUnitState(const UnitStatePacket& packet, float alpha, const char* clip, const char* missing)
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

// A server effect, attached to its unit when that exists, keyed by the applied-frame count
// (a second effect under a key already taken is discarded).
void Game::StartEffect(const PlayParticlePacket& packet)
{
    auto effect = LoadParticleSystem(packet.path, *assets);
    effect->CreateBuffers(graphics);
    GameObject* unit = packet.unitId != 0 ? FindObject(packet.unitId) : nullptr;
    if (unit) {
        effect->Attach(unit);
    } else {
        effect->position[0] = packet.x;
        effect->position[1] = 0.0f;
        effect->position[2] = packet.z;
    }
    scene.emplace(framesApplied, std::move(effect));
}

// ---------------------------------------------------------------------------------------
// Drawing

void Game::Render(Renderer* target)
{
    if (!network->IsConnected()) {
        target->DrawText(0, 0, 100, 100, "Connecting");
        return;
    }
    std::copy(std::begin(cameraPosition), std::end(cameraPosition), target->camera.position);
    target->DrawMap();
    for (const auto& [key, object] : scene)
        target->DrawObject(object.get());
    DrawInterface(target);
}

void Game::DrawInterface(Renderer* target)
{
    for (const auto& [key, object] : scene)
        if (object->targetable)
            DrawOverlay(*target, *object, width, height);
    DrawHud(*target);
}

void Game::DrawHud(Renderer& target)
{
    const int32_t cx = width / 2;
    const int32_t h = height;

    const auto seconds = static_cast<int64_t>(static_cast<double>(framesApplied) / 60.0);
    const std::string clockText = TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60);
    target.FillRect(cx - 50, 10, 100, 20, kBlack);
    target.DrawText(cx - 50, 10, 100, 20, clockText);

    if (!hasOwnUnit)
        return;
    const GameObject* own = FindObject(ownUnitId);
    if (!own)
        return;

    const float health = own->maxHealth == 0
                             ? 0.0f
                             : static_cast<float>(own->health) / static_cast<float>(own->maxHealth);
    target.FillRect(cx - 201, h - 51, 402, 27, kBlack);
    target.FillRect(cx - 200, h - 50, TruncToPixel(health * 400.0f), 25, Color3{0.0f, 0.5f, 0.0f});
    target.DrawText(cx - 200, h - 50, 400, 25, std::to_string(own->health) + "/" + std::to_string(own->maxHealth));

    static constexpr int32_t kBoxOffsets[4] = {-115, -55, 5, 65};
    static constexpr const char* kKeyLetters[4] = {"Q", "W", "E", "R"};
    for (int slot = 0; slot < 4; ++slot) {
        const int32_t left = cx + kBoxOffsets[slot];
        const int32_t top = h - 110;
        target.DrawRect(left, top, 50, 50, kBlack);
        const std::string icon = slot == 0 ? own->renderableName + "/ability_01_icon" : "GenericIcon";
        target.DrawBitmap(static_cast<float>(left + 1), static_cast<float>(h - 109), 48.0f, 48.0f, icon);
        if (cooldownLeft[slot] != -1) {
            // A full cooldown of 0 or less has nothing to sweep.
            float fraction = cooldownFull[slot] > 0
                                 ? static_cast<float>(cooldownLeft[slot]) / static_cast<float>(cooldownFull[slot])
                                 : 0.0f;
            fraction = std::clamp(fraction, 0.0f, 1.0f);
            target.DrawCooldown(static_cast<float>(left + 1), static_cast<float>(h - 109), 48.0f, 48.0f, fraction);
        }
        target.DrawText(left, top, 50, 50, kKeyLetters[slot]);
    }

    // The red target cursor while the mouse is over an enemy that can be targeted.
    const Ray ray = MouseRay(target.camera, width, height, mousePosition[0], mousePosition[1]);
    for (const auto& [key, object] : scene) {
        const Float3 centre{object->position[0], kHitSphereHeight, object->position[2]};
        if (!HitsSphere(ray, centre, kHitSphereRadius))
            continue;
        if (object->targetable && object->team != own->team) {
            handler->SetCursorType(2);
            break;
        }
    }
}

} // namespace Dravo
