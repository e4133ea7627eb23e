// The running match as a client state: wires the connection's messages into the frame queue,
// plays the frames back into the scene, hands keys and the mouse to the input, and draws the
// scene and the HUD. Each job lives in its own part; Game only connects them.
#pragma once
#include "app/IClientState.h"
#include "match/FrameQueue.h"
#include "match/Hud.h"
#include "match/MatchInput.h"
#include "match/MatchScene.h"
#include "navmesh/NavMesh.h"
#include "net/ClientNetworkManager.h"
#include "render/GraphicsContext.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace Dravo {

// What the match takes from outside besides the client. Every field has a working default.
struct GameServices {
    MatchClock clock;                     // empty: CurrentTimeMs
    IGraphicsContext* graphics = nullptr; // buffers of particle effects; null: the renderer's
    std::ostream* out = nullptr;          // empty: standard output
    std::ostream* err = nullptr;          // empty: standard error
};

class Game : public IClientState {
public:
    static constexpr double kFrameMs = FrameQueue::kFrameMs;
    static constexpr double kMoveRepeatMs = MatchInput::kMoveRepeatMs;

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
    void OnKeyDown(uint8_t code) override { input.OnKeyDown(code); }
    void OnKeyUp(uint8_t code) override { input.OnKeyUp(code); }
    // Once the match is over, a left click on "Continue" returns to the main menu.
    void OnMouseDown(int32_t button) override;
    void OnMouseUp(int32_t button) override { input.OnMouseUp(button); }
    void OnMouseMove(int32_t x, int32_t y) override { input.OnMouseMove(x, y); }

    // Read-only views for tools and tests.
    const SceneMap& Scene() const { return scene.Objects(); }
    const PacketHandlerTable& Handlers() const { return handlers; }
    const float* CameraPosition() const { return input.CameraPosition(); }
    uint64_t FramesApplied() const { return frames.FramesApplied(); }
    size_t FrameCount() const { return frames.Count(); }
    uint64_t EmptyPlaybackFrames() const { return frames.EmptyPlays(); }
    const int32_t* CooldownLeft() const { return scene.CooldownLeft(); }
    const NavMesh& Navigation() const { return navMesh; }
    const NavGrid& NavigationGrid() const { return navGrid; }

private:
    // The one place a server message is dispatched: its handler queues it with the scene
    // operation that playback applies.
    void RegisterHandlers();
    template <class Packet, void (MatchScene::*Apply)(const Packet&, float)> void Route();
    // One line on `out`: the client frames playback had nothing to play in, the match time since
    // playback started, the server frames played and how many frames playback runs behind. Once:
    // when the match ends or the player leaves it, whichever comes first.
    void ReportPlayback();

    std::unique_ptr<ClientNetworkManager> network;
    MatchClock clock;
    std::ostream& out;
    std::ostream& err;

    NavMesh navMesh;
    NavGrid navGrid;
    PacketHandlerTable handlers;
    FrameQueue frames;
    MatchScene scene;
    MatchInput input;
    Hud hud;
    bool playbackReported = false;
};

} // namespace Dravo
