// The running match: queues the server's frames and plays them back one frame behind real
// time, turns mouse and keyboard into commands, moves the camera, and draws the scene, the
// unit overlays and the heads-up display.
#pragma once
#include "app/IClientState.h"
#include "match/GameObject.h"
#include "match/GraphicsContext.h"
#include "navmesh/NavMesh.h"
#include "net/ClientNetworkManager.h"
#include "net/Packets.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

namespace Dravo {

// Milliseconds on the wall clock; the match reads time only through this.
using MatchClock = std::function<int64_t()>;

// What the match takes from outside besides the client. Every field has a working default.
struct GameServices {
    MatchClock clock;                    // empty: CurrentTimeMs
    IGraphicsContext* graphics = nullptr; // buffers of particle effects; null: the renderer's
    std::ostream* out = nullptr;          // empty: standard output
    std::ostream* err = nullptr;          // empty: standard error
};

class Game : public IClientState {
public:
    // One server frame, 50/3 ms: the server runs 60 steps a second.
    static constexpr double kFrameMs = 50.0 / 3.0;
    // Orders by button 2 repeat at most this often while it is held.
    static constexpr double kMoveRepeatMs = 150.0;

    // Takes ownership of the connected `network` and installs the match's handlers in it.
    // Loads the navigation mesh "Maps/map1\map1.nvm" through the handler's asset manager
    // (throws its errors).
    Game(ClientNetworkManager* network, IClientStateHandler* handler, int32_t width, int32_t height,
         GameServices services = {});
    ~Game() override;

    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    // The 2D part of Render, drawn over the scene: unit overlays, then the heads-up display.
    void DrawInterface(Renderer* renderer);
    void OnKeyDown(uint8_t code) override;
    void OnKeyUp(uint8_t code) override;
    void OnMouseDown(int32_t button) override;
    void OnMouseUp(int32_t button) override;
    void OnMouseMove(int32_t x, int32_t y) override;

    // Read-only views for tools, tests and the renderer.
    const SceneMap& Scene() const { return scene; }
    const PacketHandlerTable& Handlers() const { return handlers; }
    const float* CameraPosition() const { return cameraPosition; }
    uint64_t FramesApplied() const { return framesApplied; }
    size_t FrameCount() const { return frames.size(); }
    const int32_t* CooldownLeft() const { return cooldownLeft; }
    const NavMesh& Navigation() const { return navMesh; }
    const NavGrid& NavigationGrid() const { return navGrid; }

private:
    // Packets received after one frame marker, with the marker's arrival time.
    struct ServerFrame {
        uint64_t arrival = 0;
        std::vector<std::unique_ptr<Networking::BasePacket>> packets;
    };

    void RegisterHandlers();
    template <class Packet> void Queue(const std::vector<uint8_t>& bytes);
    void OnFrameMarker();
    void OnUnitId(const std::vector<uint8_t>& bytes);

    // Input and commands; false when the player left the match.
    bool HandleInput(float dt);
    GameObject* FindHoveredUnit() const;
    void OrderAtCursor(GameObject* hovered);
    void UpdateCamera(float dt);

    void PlayFrames(float dt);
    void ApplyFrame(const ServerFrame& frame, float alpha);
    void ApplyUnitState(const Networking::UnitStatePacket& packet, float alpha, const char* clip, const char* missing);
    void StartEffect(const Networking::PlayParticlePacket& packet);
    void RemovePending();
    void ReleaseSpentFrames();

    GameObject* FindObject(uint64_t id) const;
    int64_t Now() const;
    void DrawHud(Renderer& renderer);

    std::unique_ptr<ClientNetworkManager> network;
    Renderer* renderer = nullptr;
    AssetManager* assets = nullptr;
    IGraphicsContext* graphics = nullptr;
    MatchClock clock;
    std::ostream& out;
    std::ostream& err;

    SceneMap scene;
    NavMesh navMesh;
    NavGrid navGrid;
    std::vector<ServerFrame> frames;
    size_t spentFrames = 0; // frames below this index have released their packets
    PacketHandlerTable handlers;

    uint64_t ownUnitId = 0;
    bool hasOwnUnit = false;
    uint64_t framesApplied = 0;
    double moveCooldown = 0.0; // ms until button 2 may order again

    bool keys[255] = {};
    bool mouseButtons[3] = {};
    int32_t mousePosition[2] = {0, 0};
    bool mouseSeen = false; // no cursor position has arrived yet
    int32_t moveTarget[2] = {0, 0};
    int32_t moveTargetSet = 0;
    int32_t pan[2] = {0, 0}; // each -2..2
    float cameraPosition[3] = {0.0f, 1500.0f, -800.0f};
    int32_t cooldownLeft[4] = {-1, -1, -1, -1}; // ms; -1 = none
    int32_t cooldownFull[4] = {-1, -1, -1, -1};
};

} // namespace Dravo
