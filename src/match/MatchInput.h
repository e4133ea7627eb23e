// The player's hands in the match: held keys and buttons and the cursor, turned into commands
// to the server (move, attack, casts, stop), the move marker, and the camera's pan and follow.
#pragma once
#include "match/Pings.h"
#include "net/Packets.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>

namespace Dravo {

class ClientNetworkManager;
class IClientStateHandler;
class MatchScene;
class Renderer;
class GameObject;
class Minimap;

// Milliseconds on the wall clock; the match reads time only through this.
using MatchClock = std::function<int64_t()>;

class MatchInput {
public:
    // Orders by the middle button repeat at most this often while it is held.
    static constexpr double kMoveRepeatMs = 150.0;

    // Everything is borrowed from the match, which outlives its input. Over the minimap (when
    // there is one) the left button moves the camera and the middle button orders moves to its
    // ground; no press, pick or cast there reaches the ground under it.
    MatchInput(IClientStateHandler& handler, ClientNetworkManager& network, MatchScene& scene,
               const Renderer& renderer, const MatchClock& clock, const Minimap* minimap = nullptr);

    // One update's worth of input on a W x H frame: pan, and with `orders` the commands and
    // orders (none once the match is over). False when the player left the match (Escape); the
    // match then does nothing more this update.
    bool Handle(float dt, int32_t width, int32_t height, bool orders = true);
    // Moves the camera: onto the own unit while Space is held, while the camera is locked and
    // when the own unit (re)appears in the scene; otherwise by the pan.
    void UpdateCamera(float dt);
    // Y toggles the lock: the camera follows the own unit every frame and does not pan.
    bool IsCameraLocked() const { return cameraLocked; }
    // Pixels an interface window covers (the shop): no order, pick or cast reaches the ground or
    // the units under them. Empty: nothing is covered.
    void SetCover(std::function<bool(int32_t x, int32_t y)> covers) { cover = std::move(covers); }

    // Alt and a left click: a ping at the ground under the cursor or at the minimap's point
    // under it (nothing under a window or where the view misses the ground), held back to
    // PingLimiter's rate. Moves nothing.
    void Ping(int32_t width, int32_t height);

    void OnKeyDown(uint8_t code);
    void OnKeyUp(uint8_t code);
    // Lets go of every held key (the chat's input line takes the keys from here on).
    void ReleaseKeys();
    // Between the key's down and up events.
    bool IsKeyDown(uint8_t code) const { return code < std::size(keys) && keys[code]; }
    void OnMouseDown(int32_t button);
    void OnMouseUp(int32_t button);
    void OnMouseMove(int32_t x, int32_t y);

    const float* CameraPosition() const { return cameraPosition; } // the camera's eye, world units
    int32_t MouseX() const { return mousePosition[0]; }
    int32_t MouseY() const { return mousePosition[1]; }

private:
    void Cast(int32_t slot, GameObject* hovered, int32_t width, int32_t height);
    void OrderAtCursor(GameObject* hovered, int32_t width, int32_t height);
    // The camera above and behind the own unit, as Space places it; false when it is not in
    // the scene.
    bool CentreOnOwnUnit();
    // Escape: asks for the main menu and answers true.
    bool LeaveRequested();
    bool IsOnMinimap(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // On the minimap or under a window: the ground and the units there are out of reach.
    bool IsCovered(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // A left press on the minimap drags the camera over it until the button is released.
    void DragOnMinimap(int32_t width, int32_t height);

    IClientStateHandler& handler;
    ClientNetworkManager& network;
    MatchScene& scene;
    const Renderer& renderer;
    const MatchClock& clock;
    const Minimap* minimap;
    std::function<bool(int32_t, int32_t)> cover;

    bool keys[255] = {};
    bool mouseButtons[3] = {};
    int32_t mousePosition[2] = {0, 0};
    bool mouseSeen = false; // no cursor position has arrived yet
    int32_t moveTarget[2] = {0, 0};
    bool moveTargetSet = false;
    double moveCooldown = 0.0; // ms until the middle button may order again
    int32_t pan[2] = {0, 0};   // each -2..2
    float cameraPosition[3] = {0.0f, 1500.0f, -800.0f};
    bool cameraLocked = false;
    uint32_t ownAppearancesSeen = 0; // the camera centres on each new appearance once
    bool leftPressed = false;        // since the last Handle: a click shorter than an update counts
    bool minimapDrag = false;        // the left button went down on the minimap and is held
    bool cameraGoalSet = false;      // the minimap asked for the camera's eye at (x, z)
    float cameraGoal[2] = {0.0f, 0.0f};
    PingLimiter pingLimiter;
};

} // namespace Dravo
