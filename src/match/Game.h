// The running match as a client state: wires the connection's messages into the frame queue
// (or, for a server that speaks the state stream, into the stream's playback), plays them back
// into the scene, hands keys and the mouse to the input, and draws the
// scene and the HUD. Each job lives in its own part; Game only connects them.
#pragma once
#include "app/IClientState.h"
#include "app/KeyCodes.h"
#include "match/FrameQueue.h"
#include "match/Fog.h"
#include "match/FrameStats.h"
#include "match/Hud.h"
#include "match/MatchInput.h"
#include "match/MatchScene.h"
#include "match/Minimap.h"
#include "match/Shop.h"
#include "match/StreamPlayback.h"
#include "navmesh/NavMesh.h"
#include "ui/ChatBox.h"
#include "net/ClientNetworkManager.h"
#include "render/GraphicsContext.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>

namespace Dravo {

// What the player chose in a match that holds for the later matches of the run too, and is not
// kept in settings.cfg.
struct MatchChoices {
    bool statsPanel = false; // F3: the panel of frame and network figures
};

// The run's choices: one for the process, shared by every match it plays.
MatchChoices& RunMatchChoices();

// What the match takes from outside besides the client. Every field has a working default.
struct GameServices {
    MatchClock clock;                     // empty: CurrentTimeMs
    IGraphicsContext* graphics = nullptr; // buffers of particle effects; null: the renderer's
    std::ostream* out = nullptr;          // empty: standard output
    std::ostream* err = nullptr;          // empty: standard error
    MatchChoices* choices = nullptr;      // read and changed by the match; null: RunMatchChoices()
    // Every packet the match accepts, with the ms since the match began (the replay recorder);
    // empty: nothing is recorded.
    std::function<void(std::span<const uint8_t> packet, int64_t matchMs)> record;
    // A replay: the player watches, and no command is sent anywhere.
    bool watchOnly = false;
    // The server's secret for coming back to this match (it may come again; never recorded),
    // and the match's end, when there is nothing more to come back to; empty: neither is heard.
    std::function<void(const Networking::RejoinKey& secret)> onRejoinSecret = {};
    std::function<void()> onMatchEnd = {};
};

class Game : public IClientState {
public:
    static constexpr double kFrameMs = FrameQueue::kFrameMs;
    static constexpr double kMoveRepeatMs = MatchInput::kMoveRepeatMs;
    // F3 shows and hides the panel of frame and network figures.
    static constexpr uint8_t kStatsPanelKey = Key::F3;
    // P opens and closes the shop (with the roster); Escape closes it.
    static constexpr uint8_t kShopKey = Key::P;
    // The scoreboard shows while Tab is held; Enter opens the chat's input line.
    static constexpr uint8_t kScoreboardKey = Key::Tab;
    static constexpr uint8_t kChatKey = Key::Enter;

    // Takes ownership of the connected `network` and installs the match's handlers in it.
    // Loads the navigation mesh "Maps/map1\map1.nvm" through the handler's asset manager
    // (throws its errors), and the minimap's picture (one line on `err` when it is missing).
    Game(std::unique_ptr<ClientNetworkManager> network, IClientStateHandler* handler, int32_t width,
         int32_t height, GameServices services = {});
    ~Game() override;

    // Also counts the frame time toward the panel's figures, with or without a connection.
    // Without one it leads to the main menu once the match has ended (with one line on `err`)
    // or while Escape is down; until then Render shows "Connecting".
    void Update(float frameTimeMs) override;
    void Render(Renderer* renderer) override;
    // Drawn every turn at the player's frame cap.
    FramePace Pace() const override { return FramePace::Match; }
    // The 2D part of Render, drawn over the scene: unit overlays, the heads-up display, the
    // minimap over them, then the panel of figures while it is shown.
    void DrawInterface(Renderer* renderer);
    // F3 shows or hides the panel (for this match and the run's later ones); P opens and closes
    // the shop, and Escape closes it instead of leaving the match; every other key goes on to
    // the input.
    // With the Social feature (and not in a replay) Enter opens the chat's input line; while it
    // is open every key goes to it (Enter sends, Escape cancels) and none casts, moves, pans or
    // opens the shop. Tab held shows the scoreboard, and writes its rows to `out` as it opens.
    void OnKeyDown(uint8_t code) override;
    void OnKeyUp(uint8_t code) override;
    // A typed character: into the chat's input line while it is open.
    void OnText(const std::string& utf8) override;
    // Once the match is over, a left click on "Continue" returns to the main menu. With the
    // shop: a left click on the "Shop" button opens or closes it, one on its window buys or
    // sells, and a right click on a filled inventory slot sells its item; presses on the window
    // go no further. Alt and a left click ping (with the Social feature) and do nothing else.
    void OnMouseDown(int32_t button) override;
    void OnMouseUp(int32_t button) override { input.OnMouseUp(button); }
    void OnMouseMove(int32_t x, int32_t y) override { input.OnMouseMove(x, y); }

    // The match's time runs `rate` times the frame time (0 stands still); input and the camera
    // keep the frame time. For replays.
    void SetPlaybackRate(float rate) { playbackRate = rate; }

    // Read-only views for tools and tests.
    const UnitMap& Units() const { return scene.Units(); }
    const EffectMap& Effects() const { return scene.Effects(); }
    const PacketHandlerTable& Handlers() const { return handlers; }
    const float* CameraPosition() const { return input.CameraPosition(); }
    // Server frames played; with the stream, the server step playback stands at.
    uint64_t FramesApplied() const { return Streamed() ? stream.Step() : frames.FramesApplied(); }
    // Frame markers received.
    size_t FrameCount() const { return Streamed() ? stream.FrameCount() : frames.Count(); }
    // Client frames since playback started with nothing new to show (FrameQueue::EmptyPlays,
    // StreamPlayback::EmptyPlays).
    uint64_t EmptyPlaybackFrames() const { return Streamed() ? stream.EmptyPlays() : frames.EmptyPlays(); }
    // The server speaks the state stream (its Hello answer, or the recording's): playback runs
    // on snapshots and stepped frames instead of the frame queue.
    bool Streamed() const { return network->ServerKnows(Networking::Features::Stream); }
    const StreamPlayback& Stream() const { return stream; }
    bool IsStatsPanelShown() const { return choices.statsPanel; }
    const int32_t* CooldownLeft() const { return scene.CooldownLeft(); }
    const MatchScene& Scene() const { return scene; }
    bool IsShopOpen() const { return shop.IsOpen(); }
    bool IsScoreboardOpen() const { return scoreboardOpen; }
    bool IsChatOpen() const { return chat.IsOpen(); }
    const ChatBox& Chat() const { return chat; }
    const NavMesh& Navigation() const { return navMesh; }
    const NavGrid& NavigationGrid() const { return navGrid; }
    // The own team's fog, drawn once the server speaks Fog and the own team is known.
    bool ShowsFog() const;
    const FogOfWar& Fog() const { return *fog; }

private:
    // The one place a server message is dispatched: its handler queues it with the scene
    // operation that playback applies.
    void RegisterHandlers();
    template <class Packet, void (MatchScene::*Apply)(const Packet&, float)> void Route();
    // As Route, but a message that comes before the first frame marker (names and scores come
    // with the match's start) is applied at once instead of breaking the protocol.
    template <class Packet, void (MatchScene::*Apply)(const Packet&, float)> void RouteAnyTime();
    // Queues a received message on the newest frame of the playback in use.
    void Queue(QueuedMessage message);
    // Frames received by the playback in use (before the first, messages apply at once).
    size_t FramesReceived() const { return Streamed() ? stream.FrameCount() : frames.Count(); }
    // A stream packet: decoded, and acknowledged unless the match is only watched.
    void ReceiveSnapshot(const std::vector<uint8_t>& bytes);
    // Two lines on `out`: the client frames playback had nothing to play in, the match time
    // since playback started, the server frames (steps, with the stream) played and how many
    // playback runs behind; and the bytes and packets received. Once: when the match ends or
    // the player leaves it, whichever comes first.
    void ReportPlayback();
    // Without a connection: the main menu once the match has ended or when Escape is down.
    void LeaveLostConnection();
    // Hands every accepted packet to `record` before its handler runs.
    void RecordEveryPacket(std::function<void(std::span<const uint8_t>, int64_t)> record);
    // The server speaks the roster (said so in its Hello, or its messages came); the shop also
    // needs a live match.
    bool HasRoster() const;
    bool CanShop() const;
    // A live match whose server speaks names, chat and pings.
    bool CanTalk() const;
    // Hands the chat lines the scene received since the last call to the chat box.
    void ForwardChat();
    ShopView ShopState() const;

    std::unique_ptr<ClientNetworkManager> network;
    SoundEffects* sounds; // the handler's; null plays nothing
    MatchClock clock;
    std::ostream& out;
    std::ostream& err;
    MatchChoices& choices;

    NavMesh navMesh;
    NavGrid navGrid;
    std::unique_ptr<FogOfWar> fog; // over navGrid
    uint64_t minimapFogVersion = UINT64_MAX; // of the fog in the renderer's minimap bitmap
    PacketHandlerTable handlers;
    FrameQueue frames;
    StreamPlayback stream;
    MatchScene scene;
    Minimap minimap; // its extent from the navigation mesh
    MatchInput input;
    Hud hud;
    Shop shop;
    FrameStats stats;
    ChatBox chat;
    uint64_t chatForwarded = 0; // the scene's chat lines handed to `chat` so far
    bool scoreboardOpen = false;
    bool playbackReported = false;
    bool leaving = false; // the main menu was asked for after the connection ended
    bool watchOnly = false;
    float playbackRate = 1.0f;
    int64_t matchStartMs = 0; // the clock at construction
};

} // namespace Dravo
