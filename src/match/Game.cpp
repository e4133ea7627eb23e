#include "match/Game.h"

#include "app/CurrentTimeMs.h"
#include "app/KeyCodes.h"
#include "assets/AssetManager.h"
#include "audio/SoundEffects.h"
#include "game/ClientContent.h"
#include "match/DrawScene.h"
#include "match/MatchSounds.h"
#include "match/Pings.h"
#include "match/Scoreboard.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

namespace Dravo {

using namespace Networking;

namespace {

constexpr const char* kNavMeshPath = "Maps/map1\\map1.nvm";

// The chat's rectangle: bottom-left, above the HUD along the bottom edge.
constexpr int32_t kChatLeft = 8;
constexpr int32_t kChatWidth = 420;
constexpr int32_t kChatBottomGap = 130; // from the frame's bottom edge
constexpr int32_t kChatHeight = 8 * ChatBox::kLineHeight + ChatBox::kInputHeight + 2;

// The handler's asset manager; the match cannot run without one.
AssetManager& RequireAssets(IClientStateHandler* handler)
{
    AssetManager* assets = handler->GetAssetManager();
    if (!assets)
        throw std::runtime_error("Failed to load asset <" + std::string(kNavMeshPath) + ">");
    return *assets;
}

IGraphicsContext* GraphicsOf(const GameServices& services, IClientStateHandler* handler)
{
    return services.graphics ? services.graphics : handler->GetRenderer()->GetGraphicsContext();
}

// The renderer's cache tells which models have which clips.
ClipQuery ClipsOf(IClientStateHandler* handler)
{
    Renderer* renderer = handler->GetRenderer();
    return [renderer](const std::string& model, const std::string& clip) { return renderer->HasClip(model, clip); };
}

} // namespace

MatchChoices& RunMatchChoices()
{
    static MatchChoices choices;
    return choices;
}

Game::Game(std::unique_ptr<ClientNetworkManager> network, IClientStateHandler* handler, int32_t width,
           int32_t height, GameServices services)
    : IClientState(handler, width, height),
      network(std::move(network)),
      sounds(handler->GetSoundEffects()),
      clock(services.clock ? std::move(services.clock) : MatchClock(CurrentTimeMs)),
      out(services.out ? *services.out : std::cout),
      err(services.err ? *services.err : std::cerr),
      choices(services.choices ? *services.choices : RunMatchChoices()),
      scene(RequireAssets(handler), GraphicsOf(services, handler), sounds, out, err, ClipsOf(handler)),
      input(*handler, *this->network, scene, *handler->GetRenderer(), clock, &minimap),
      hud(*handler),
      watchOnly(services.watchOnly),
      matchStartMs(clock())
{
    navMesh.Load(RequireAssets(handler).LoadAssetLines(kNavMeshPath));
    navGrid = BuildNavGrid(navMesh);
    fog = std::make_unique<FogOfWar>(navGrid);
    minimap = Minimap(MapExtentOf(navMesh));
    LoadMinimapPicture(RequireAssets(handler), *handler->GetRenderer(), err);
    RegisterHandlers();
    chat.onSend = [this](const std::string& line) {
        const ChatInput parsed = ParseChatInput(line);
        if (parsed.text.empty())
            return;
        ChatCmd command;
        command.scope = parsed.scope;
        command.text = parsed.text;
        this->network->Send(command);
    };
    input.SetCover([this](int32_t x, int32_t y) { return shop.Covers(x, y, this->width, this->height); });
    if (services.record)
        RecordEveryPacket(std::move(services.record));
    // Added after the recorder: a replay never holds the secret.
    if (services.onRejoinSecret)
        handlers[RejoinSecretPacket::kType] = [remember = std::move(services.onRejoinSecret)](std::vector<uint8_t> b) {
            RejoinSecretPacket packet;
            packet.Deserialize(b);
            remember(packet.secret);
        };
    if (services.onMatchEnd)
        handlers[MatchEndPacket::kType] = [ended = std::move(services.onMatchEnd),
                                           inner = std::move(handlers[MatchEndPacket::kType])](std::vector<uint8_t> b) {
            ended();
            inner(std::move(b));
        };
    this->network->Initialize(&handlers);
    if (sounds)
        sounds->PlaySound(Sounds::kMatchStart);
}

// Scene objects, frames and messages go with the match; the network manager, destroyed with
// it, closes the connection at once.
Game::~Game()
{
    ReportPlayback();
    // The renderer outlives the match: the next screen draws the ground clear.
    if (Renderer* renderer = handler->GetRenderer())
        renderer->SetGroundFog(nullptr);
}

// Once only: after the match end no frames follow, and every client frame would count as empty.
void Game::ReportPlayback()
{
    const int64_t start = Streamed() ? stream.PlaybackStart() : frames.PlaybackStart();
    if (playbackReported || start < 0)
        return;
    playbackReported = true;
    const double seconds = static_cast<double>(clock() - start) / 1000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    const bool streamed = Streamed();
    out << "Playback: " << (streamed ? stream.EmptyPlays() : frames.EmptyPlays()) << " of "
        << (streamed ? stream.Plays() : frames.Plays()) << " frames empty in " << text << " s of match, "
        << (streamed ? stream.StepsPlayed() : frames.FramesApplied()) << " server frames played, "
        << (streamed ? stream.HoldSteps() : 1 + frames.HoldFrames()) << " frames behind\n";
    const NetworkTraffic& traffic = network->Traffic();
    out << "Traffic: " << traffic.bytesReceived << " bytes in " << traffic.packetsReceived << " packets received in "
        << text << " s of match";
    if (streamed) {
        const StreamPlayback::Counts& counts = stream.Received();
        out << ", snapshots: " << counts.decoded << " decoded, " << counts.stale << " stale, " << counts.missingBase
            << " without their base, " << counts.malformed << " malformed";
    }
    out << std::endl;
}

// ---------------------------------------------------------------------------------------
// Receiving: every message is queued on the newest frame, with what playback does with it.

template <class Packet, void (MatchScene::*Apply)(const Packet&, float)> void Game::Route()
{
    handlers[Packet::kType] = [this](std::vector<uint8_t> bytes) {
        auto packet = std::make_unique<Packet>();
        packet->Deserialize(bytes);
        Queue({std::move(packet), &ApplyAs<Packet, Apply>});
    };
}

template <class Packet, void (MatchScene::*Apply)(const Packet&, float)> void Game::RouteAnyTime()
{
    handlers[Packet::kType] = [this](std::vector<uint8_t> bytes) {
        auto packet = std::make_unique<Packet>();
        packet->Deserialize(bytes);
        if (FramesReceived() == 0) {
            (scene.*Apply)(*packet, 1.0f);
            return;
        }
        Queue({std::move(packet), &ApplyAs<Packet, Apply>});
    };
}

void Game::Queue(QueuedMessage message)
{
    if (Streamed())
        stream.Add(std::move(message));
    else
        frames.Add(std::move(message));
}

void Game::ReceiveSnapshot(const std::vector<uint8_t>& bytes)
{
    std::string fault;
    const std::optional<uint32_t> sequence = stream.ReceiveSnapshot(bytes, clock(), &fault);
    if (!fault.empty())
        err << "Dropped state stream packet: " << fault << std::endl;
    if (!sequence || watchOnly)
        return;
    StreamAckCmd ack;
    ack.sequence = *sequence;
    network->SendUnreliable(ack);
}

void Game::RegisterHandlers()
{
    handlers[UnitIdPacket::kType] = [this](std::vector<uint8_t> bytes) {
        UnitIdPacket packet;
        packet.Deserialize(bytes);
        scene.SetOwnUnit(packet.id);
    };
    // With the stream, the marker carries its server step (a bare 16-byte one joins the step
    // before); without it, playback times frames by their arrival.
    handlers[PacketType::FrameMarker] = [this](std::vector<uint8_t> bytes) {
        if (!Streamed()) {
            frames.StartFrame(clock());
            return;
        }
        FrameStepPacket marker;
        if (bytes.size() >= FrameStepPacket::kSize)
            marker.Deserialize(bytes);
        stream.StartFrame(marker.step);
    };
    // Snapshots from a server that does not speak the stream are not played.
    handlers[PacketType::StateStream] = [this](std::vector<uint8_t> bytes) {
        if (Streamed())
            ReceiveSnapshot(bytes);
    };
    Route<SpawnPacket, &MatchScene::ApplySpawn>();
    Route<UnitMovePacket, &MatchScene::ApplyMove>();
    Route<UnitIdlePacket, &MatchScene::ApplyIdle>();
    Route<PlayParticlePacket, &MatchScene::ApplyEffect>();
    Route<DespawnPacket, &MatchScene::ApplyDespawn>();
    Route<UnitHiddenPacket, &MatchScene::ApplyHidden>();
    Route<UnitStatsPacket, &MatchScene::ApplyStats>();
    Route<CooldownPacket, &MatchScene::ApplyCooldown>();
    Route<UnitAttackPacket, &MatchScene::ApplyAttack>();
    Route<MatchEndPacket, &MatchScene::ApplyMatchEnd>();
    Route<UnitChampionPacket, &MatchScene::ApplyChampion>();
    Route<UnitLevelPacket, &MatchScene::ApplyLevel>();
    Route<GoldPacket, &MatchScene::ApplyGold>();
    Route<InventoryPacket, &MatchScene::ApplyInventory>();
    RouteAnyTime<PlayerNamePacket, &MatchScene::ApplyPlayerName>();
    RouteAnyTime<PlayerScorePacket, &MatchScene::ApplyPlayerScore>();
    RouteAnyTime<TeamScorePacket, &MatchScene::ApplyTeamScore>();
    RouteAnyTime<KillFeedPacket, &MatchScene::ApplyKillFeed>();
    RouteAnyTime<PingPacket, &MatchScene::ApplyPing>();
    RouteAnyTime<ChatPacket, &MatchScene::ApplyChat>();
}

void Game::RecordEveryPacket(std::function<void(std::span<const uint8_t>, int64_t)> record)
{
    // The recording opens with the server's answer to the Hello, which playback reads as the
    // live client did: it knows what the match spoke (the fog, for one) from the first frame.
    HelloPacket hello;
    hello.features = network->ServerFeatures();
    std::vector<uint8_t> helloBytes;
    hello.Serialize(helloBytes);
    record(helloBytes, 0);
    for (auto& [type, handler] : handlers)
        handler = [this, record, inner = std::move(handler)](std::vector<uint8_t> bytes) {
            record(bytes, clock() - matchStartMs);
            inner(std::move(bytes));
        };
}

// ---------------------------------------------------------------------------------------
// Update: input, then every pending message, then playback, the scene's time and the camera.

void Game::Update(float frameTimeMs)
{
    // The totals up to the previous update's messages: the rates lag one frame behind.
    stats.AddFrame(frameTimeMs, network->Traffic());
    if (!network->IsConnected()) {
        LeaveLostConnection();
        return;
    }
    const float matchMs = frameTimeMs * playbackRate;
    scene.TickCooldowns(matchMs);
    chat.Update(frameTimeMs);
    // Once the server has ended the match, the player watches: no more commands.
    if (!input.Handle(frameTimeMs, width, height, !scene.WinningTeam() && !watchOnly))
        return;
    // Every pending event, so that a frame's messages are all queued before it is played.
    network->DrainEvents();
    // The clock is read only when there is something to play.
    if (Streamed() && (stream.Latest() || stream.FrameCount() > 0)) {
        stream.Play(clock(), scene);
        if (scene.WinningTeam())
            ReportPlayback();
        ForwardChat();
    } else if (!Streamed() && frames.Count() > 0) {
        frames.Play(clock(), matchMs, [this](const ServerFrame& frame, float alpha) {
            scene.ApplyFrame(frame, alpha, frames.FramesApplied());
        });
        if (scene.WinningTeam())
            ReportPlayback();
        ForwardChat();
    }
    scene.Update(matchMs);
    if (ShowsFog())
        fog->Update(scene.Units(), *scene.OwnTeam(), matchMs);
    input.UpdateCamera(frameTimeMs);
    PlaceListenerAtCamera(sounds, input.CameraPosition(), width, height);
}

// After the match end the server lets the players go: that is the way back to the main menu.
// A connection lost during the match shows "Connecting" until the player leaves with Escape.
void Game::LeaveLostConnection()
{
    if (leaving)
        return;
    if (scene.WinningTeam()) {
        err << "The server closed the connection after the match end" << std::endl;
    } else if (!input.IsKeyDown(Key::Escape)) {
        return;
    }
    leaving = true;
    handler->GoToMainMenu();
}

// ---------------------------------------------------------------------------------------
// Drawing

void Game::Render(Renderer* target)
{
    if (!network->IsConnected()) {
        target->DrawText(0, 0, 100, 100, "Connecting");
        return;
    }
    const float* eye = input.CameraPosition();
    std::copy(eye, eye + 3, target->camera.position);
    const bool fogged = ShowsFog() && fog->Light().size() > 0;
    const GroundFog ground = fogged ? fog->Ground() : GroundFog{};
    target->SetGroundFog(fogged ? &ground : nullptr);
    DrawScene(*target, scene.Units(), scene.Effects());
    DrawInterface(target);
}

void Game::ForwardChat()
{
    const std::deque<ChatEntry>& entries = scene.ChatEntries();
    const uint64_t fresh = std::min<uint64_t>(scene.ChatCount() - chatForwarded, entries.size());
    for (auto entry = entries.end() - static_cast<std::ptrdiff_t>(fresh); entry != entries.end(); ++entry) {
        if (entry->scope == ChatScope::Server)
            chat.AddNotice(entry->text);
        else
            chat.Add(entry->sender.text, entry->sender.color,
                     entry->scope == ChatScope::All ? "[all] " + entry->text : entry->text);
    }
    chatForwarded = scene.ChatCount();
}

void Game::DrawInterface(Renderer* target)
{
    HudInputs inputs{FramesApplied(), input.MouseX(), input.MouseY(), input.IsCameraLocked(),
                     minimap.Contains(input.MouseX(), input.MouseY(), width, height)};
    inputs.roster = HasRoster();
    inputs.shopButton = CanShop();
    inputs.cursorOnShop = shop.Covers(input.MouseX(), input.MouseY(), width, height);
    inputs.ownName = network->PlayerName();
    // Pings and the chat lie under the units' overlays and the HUD; the kill feed is the HUD's.
    DrawGroundPings(*target, scene.Pings(), width, height);
    chat.Render(target, kChatLeft, height - kChatBottomGap - kChatHeight, std::min(kChatWidth, width - 2 * kChatLeft),
                kChatHeight);
    hud.Draw(*target, scene, inputs, width, height);
    if (ShowsFog() && fog->Version() != minimapFogVersion) {
        target->SetBitmap(kMinimapFogBitmap, MinimapFogImage(*fog));
        minimapFogVersion = fog->Version();
    }
    minimap.Draw(*target, scene.Units(), scene.OwnUnit(), width, height, scene.Pings(),
                 ShowsFog() ? fog.get() : nullptr);
    if (CanShop())
        shop.Draw(*target, ShopState(), input.MouseX(), input.MouseY(), width, height);
    if (scoreboardOpen)
        DrawScoreboard(*target, scene, MatchClockText(FramesApplied()), width, height);
    if (choices.statsPanel) {
        std::vector<std::string> lines =
            StatsPanelLines(stats.Figures(), network->RoundTripMs(), Streamed() ? stream.Waiting() : frames.Waiting());
        lines.push_back(RenderQualityLine(target->RenderPercent(), target->IsRenderQualityAuto()));
        DrawStatsPanel(*target, lines);
    }
}

void Game::OnKeyDown(uint8_t code)
{
    if (chat.OnKeyDown(code))
        return;
    if (code == kChatKey && CanTalk()) {
        chat.Open();
        input.ReleaseKeys();
        return;
    }
    if (code == kScoreboardKey && !scoreboardOpen) {
        scoreboardOpen = true;
        for (const std::string& line : ScoreboardLogLines(scene))
            out << line << '\n';
        out.flush();
    }
    if (code == kStatsPanelKey && !input.IsKeyDown(code))
        choices.statsPanel = !choices.statsPanel;
    if (code == Key::Escape && shop.IsOpen()) {
        shop.Close();
        return;
    }
    if (code == kShopKey && CanShop() && !input.IsKeyDown(code))
        shop.Toggle();
    input.OnKeyDown(code);
}

void Game::OnKeyUp(uint8_t code)
{
    if (code == kScoreboardKey)
        scoreboardOpen = false;
    input.OnKeyUp(code);
}

void Game::OnText(const std::string& utf8)
{
    chat.OnText(utf8);
}

void Game::OnMouseDown(int32_t button)
{
    const int32_t x = input.MouseX();
    const int32_t y = input.MouseY();
    if (button == MouseButton::Left && (modifiers & Modifier::Alt)) {
        if (CanTalk())
            input.Ping(width, height);
        return;
    }
    if (scene.WinningTeam() && button == MouseButton::Left && hud.ClickBanner(x, y))
        return;
    if (CanShop() && !scene.WinningTeam()) {
        if (button == MouseButton::Left && hud.ClickShopButton(x, y)) {
            shop.Toggle();
            return;
        }
        const ShopView view = ShopState();
        if (button == MouseButton::Left)
            if (const std::optional<ShopOrder> order = shop.Click(view, x, y, width, height)) {
                if (sounds)
                    sounds->PlaySound(Sounds::kClick);
                if (order->kind == ShopOrder::Kind::Buy) {
                    BuyItemCmd buy;
                    buy.value = order->value;
                    network->Send(buy);
                } else {
                    SellItemCmd sell;
                    sell.value = order->value;
                    network->Send(sell);
                }
            }
        if (shop.Covers(x, y, width, height))
            return;
        const std::optional<int32_t> slot = InventorySlotAt(x, y, width, height);
        if (button == MouseButton::Right && slot && FindItem(view.items[static_cast<size_t>(*slot)])) {
            SellItemCmd sell;
            sell.value = *slot;
            network->Send(sell);
            return;
        }
    }
    input.OnMouseDown(button);
}

bool Game::HasRoster() const
{
    return network->ServerKnows(Features::Roster) || scene.RosterSeen();
}

// A replay has no Hello: a unit leaving sight tells that its server spoke Fog. The fog is the
// own team's, so it waits until the own unit has shown its team.
bool Game::ShowsFog() const
{
    return (network->ServerKnows(Features::Fog) || scene.FogSeen()) && scene.OwnTeam().has_value();
}

bool Game::CanTalk() const
{
    return !watchOnly && !scene.WinningTeam() && network->ServerKnows(Features::Social);
}

bool Game::CanShop() const
{
    return !watchOnly && network->ServerKnows(Features::Roster);
}

ShopView Game::ShopState() const
{
    ShopView view;
    view.gold = scene.OwnGold().value_or(0);
    if (const UnitGrowth* growth = scene.OwnGrowth())
        view.items = growth->items;
    const GameObject* own = scene.OwnUnit();
    const std::optional<Float3> base = scene.OwnSpawnPoint();
    if (own && base)
        view.farFromBase = std::hypot(own->position[0] - base->x, own->position[2] - base->z) > kShopRange;
    return view;
}

} // namespace Dravo
