#include "client/Client.h"

#include "app/CurrentTimeMs.h"
#include "app/FramePacer.h"
#include "app/GlfwSurface.h"
#include "app/Window.h"
#include "game/ClientContent.h"
#include "render/PreparedRenderables.h"
#include "render/Renderer.h"
#include "render/gl/GlBackend.h"
#include "net/ClientNetworkManager.h"
#include "states/CCharacterSelectState.h"
#include "states/CLoadingState.h"
#include "match/Game.h"
#include "match/ReplayViewer.h"
#include "replay/ReplayFolder.h"
#include "replay/ReplayRecorder.h"
#include "states/ReplayList.h"
#include "states/Lobby.h"
#include "states/MainMenu.h"
#include "states/CConnectingState.h"
#include "states/RejoinRecord.h"
#include "states/ServerBrowser.h"
#include "states/SettingsMenu.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

#include <unistd.h>

namespace Dravo {

namespace {
constexpr const char* kSettingsPath = "./settings.cfg";

// Time since the kernel started this process (its start time in /proc, in clock ticks since
// boot), so that loading the program and its libraries counts too; -1 when unknown.
int64_t MillisecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')'); // the command name may hold spaces
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long startTicks = 0;
    timespec now{};
    if (!(fields >> startTicks) || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double sinceBootMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return static_cast<int64_t>(sinceBootMs - static_cast<double>(startTicks) * 1000.0 / ticksPerSecond);
}

// A recorder for a match starting now, in the replays folder after the oldest replays went so
// that the new one makes kReplaysKept; null, with one line, when the folder cannot be made.
std::shared_ptr<ReplayRecorder> StartRecording()
{
    const int64_t now = CurrentTimeMs();
    try {
        std::filesystem::create_directories(kReplayFolder);
        PruneReplays(kReplayFolder, kReplaysKept - 1);
        const std::filesystem::path path = NewReplayPath(kReplayFolder, now);
        std::cout << "Recording replay " << path.string() << std::endl;
        return std::make_shared<ReplayRecorder>(path, ReplayHeader{kMapModel.name, 0, now}, std::cerr);
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "Replay recording off: " << error.what() << std::endl;
        return nullptr;
    }
}
} // namespace

Client::Client() : clock(CurrentTimeMs) {}

Client::~Client()
{
    // The current state may use the renderer and the asset manager: it goes first.
    pendingState.reset();
    currentState.reset();
    renderer.reset();
    surface.reset();
    window.reset();
}

void Client::Run(std::string connectAddress)
{
    prepareBeforeWindow = true;
    Run(connectAddress, [&](IClientStateHandler* handler, int32_t width, int32_t height) {
        return std::make_unique<CLoadingState>(handler, width, height, connectAddress, std::move(startedLoad));
    });
}

void Client::Run(std::string connectAddress, const FirstState& firstState)
{
    (void)connectAddress;
    std::cout << "Starting Vantrel's MOBA Game client..." << std::endl;
    reportStartUp = std::getenv("VANTREL_REPORT_STARTUP") != nullptr;
    // The graphics driver loads while the settings are read and the window system starts.
    std::future<void> driverLoaded = PreloadGlDriver();
    std::cout << "Loading settings..." << std::endl;
    settings.SetDefaults();
    settings.Load(kSettingsPath);
    settings.onChange = [this](std::string key) { OnSettingChanged(key); };

    int32_t width = 1024;
    int32_t height = 768;
    const auto mode = settings.displayModes.find(settings.GetString("video_mode"));
    if (mode != settings.displayModes.end()) {
        width = mode->second.width;
        height = mode->second.height;
    }
    const auto windowMode = static_cast<WindowMode>(settings.GetInt("window_mode"));
    // Reading the archives and decoding the images needs no window: it runs while the window
    // and its graphics context are being created, which takes the main thread a while.
    if (prepareBeforeWindow)
        startedLoad = std::async(std::launch::async, [this] { return CLoadingState::MountAndPrepare(&assets); });
    driverLoaded.wait();
    window = std::make_unique<Window>(width, height, windowMode);
    // Opening the sound device needs no window either. It starts once the window is made: its
    // libraries would otherwise hold up the graphics driver's (one loader lock for them all).
    std::future<bool> audioOpened = std::async(std::launch::async, [this] { return audio.Init(); });
    window->Show();
    window->onResize = [this] {
        if (window->ShouldClose())
            return;
        renderer->Resize(window->width, window->height);
        if (!currentState)
            return;
        currentState->width = window->width;
        currentState->height = window->height;
        currentState->OnResize();
        ApplyPendingState();
    };

    surface = std::make_unique<GlfwSurface>(window->GetHandle(), false, window->GlContext());
    renderer = std::make_unique<Renderer>(CreateGlDevice());
    renderer->Initialize(surface.get(), windowMode == WindowMode::Fullscreen, window->width, window->height);
    // Stepped frames (replays compared picture by picture) draw the same picture however long
    // each took: an automatic quality, which follows the frames' times, holds at 100 % there.
    const int quality = RenderQualityPercent(settings.GetString("render_quality"));
    renderer->SetRenderQuality(quality == 0 && frameStepMs > 0.0f ? 100 : quality);

    InstallWindowHooks();
    displayHz = window->RefreshRate();
    currentState = firstState(this, window->width, window->height);

    if (!audioOpened.get())
        std::cerr << "No audio device: sound is off" << std::endl;
    // The stored volume holds from the start, not only once the player changes it.
    audio.SetMasterVolume(static_cast<float>(settings.GetDouble("master_volume")));
    // Sound effects come from Sounds.pak; the first request comes after loading has mounted it.
    audio.SetSoundSource([this](const std::string& asset) -> std::optional<std::vector<uint8_t>> {
        try {
            return assets.LoadAsset(asset);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
    systems.push_back(&audio);

    lastFrameTime = clock();
    std::cout << "Starting main game loop\n" << std::flush; // one write: the loading thread prints too

    // Pacing reads its own steady clock: the loop's clock may be a test's, held still, and the
    // wall clock may step.
    FramePacer pacer;
    const auto pacingNow = [start = std::chrono::steady_clock::now()] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const IClientState* drawnState = nullptr;
    uint64_t drawnEvents = 0;
    while (currentState && !window->ShouldClose()) {
        // Input that comes while waiting is handled at once; the turn starts when it is due.
        for (double wait = pacer.WaitMs(pacingNow()); wait > 0.0; wait = pacer.WaitMs(pacingNow()))
            window->WaitEvents(wait);
        if (!currentState || window->ShouldClose())
            break;
        const FramePace pace = currentState->Pace();
        pacer.BeginTurn(pacingNow(), FramePacer::TurnsPerSecond(pace, settings.GetInt("frame_cap"), displayHz));

        const int64_t now = clock();
        const float frameTime = frameStepMs > 0.0f ? frameStepMs : static_cast<float>(now - lastFrameTime);
        lastFrameTime = now;

        window->PollEvents();
        if (!currentState)
            break;
        currentState->Update(frameTime);
        ApplyPendingState();
        if (!currentState)
            break;

        // A menu with nothing new keeps the picture it has: no drawing, no swap.
        const IClientState* shown = currentState.get();
        const uint64_t events = window->EventCount();
        if (pacer.ShouldDraw(pacingNow(), shown->Pace(), shown != drawnState || events != drawnEvents)) {
            DrawFrame(); // a switch asked for while drawing leaves the new screen to be drawn
            drawnState = shown;
            drawnEvents = events;
        }
        for (DravoSystem* system : systems)
            system->Update();
        // Lines written without a flush of their own (the archive listings of the loading
        // thread, for one) leave by the end of the frame they were written in.
        std::cout.flush();
    }

    settings.Save(kSettingsPath);
    std::cout << "Game loop has been stopped." << std::endl;
}

void Client::DrawFrame()
{
    renderer->BeginFrame();
    renderer->UpdateCamera();
    const bool mainMenuFrame = reportStartUp && dynamic_cast<MainMenu*>(currentState.get()) != nullptr;
    currentState->Render(renderer.get());
    ApplyPendingState();
    renderer->EndFrame();
    if (mainMenuFrame) {
        reportStartUp = false;
        std::cerr << "First main menu frame " << MillisecondsSinceProcessStart() << " ms after start" << std::endl;
    }
}

void Client::InstallWindowHooks()
{
    // Each hook forwards to the current state, then carries out a switch it asked for.
    auto forward = [this](auto&& call) {
        if (!currentState)
            return;
        call(*currentState);
        ApplyPendingState();
    };
    window->onKey = [this, forward](uint8_t key) { forward([key](IClientState& s) { s.OnKey(key); }); };
    window->onKeyDown = [this, forward](uint8_t key) { forward([key](IClientState& s) { s.OnKeyDown(key); }); };
    window->onKeyUp = [this, forward](uint8_t key) { forward([key](IClientState& s) { s.OnKeyUp(key); }); };
    window->onText = [this, forward](const std::string& text) {
        forward([&text](IClientState& s) { s.OnText(text); });
    };
    window->onMouseDown = [this, forward](int32_t b) {
        const uint32_t held = window->mouseModifiers;
        if (!DropPress(b))
            forward([b, held](IClientState& s) {
                s.modifiers = held;
                s.OnMouseDown(b);
            });
    };
    window->onMouseUp = [this, forward](int32_t b) {
        const uint32_t held = window->mouseModifiers;
        if (!DropRelease(b))
            forward([b, held](IClientState& s) {
                s.modifiers = held;
                s.OnMouseUp(b);
            });
    };
    window->onCursorMove = [this, forward](int32_t x, int32_t y) {
        forward([x, y](IClientState& s) { s.OnMouseMove(x, y); });
    };
}

bool Client::DropPress(int32_t button)
{
    // A clock stepped back since the switch drops nothing.
    const int64_t sinceSwitch = switchedAtMs ? clock() - *switchedAtMs : kDoubleClickMs;
    if (sinceSwitch < 0 || sinceSwitch >= kDoubleClickMs)
        return false;
    if (button >= 0 && button < 32)
        droppedPresses |= 1u << button;
    return true;
}

bool Client::DropRelease(int32_t button)
{
    if (button < 0 || button >= 32 || !(droppedPresses & (1u << button)))
        return false;
    droppedPresses &= ~(1u << button);
    return true;
}

void Client::ApplyPendingState()
{
    while (switchPending) {
        switchPending = false;
        // Destroys the old state only now that none of its operations is running.
        currentState = std::move(pendingState);
        switchedAtMs = clock();
        // The new state starts where the pointer is, so that a click before the next movement
        // lands under the pointer, not in the top-left corner.
        int32_t x = 0;
        int32_t y = 0;
        if (currentState && window && window->CursorPosition(x, y))
            currentState->OnMouseMove(x, y);
    }
}

void Client::OnSettingChanged(std::string key)
{
    if (key == "master_volume") {
        audio.SetMasterVolume(static_cast<float>(settings.GetDouble("master_volume")));
        return;
    }
    if (key != "window_mode" && key != "video_mode")
        return;

    // A mode the table lacks falls back to its first entry; with no display modes at all
    // the window keeps 1024 x 768.
    DisplayMode size{1024, 768};
    auto mode = settings.displayModes.find(settings.GetString("video_mode"));
    if (mode == settings.displayModes.end())
        mode = settings.displayModes.begin();
    if (mode != settings.displayModes.end())
        size = mode->second;

    const auto windowMode = static_cast<WindowMode>(settings.GetInt("window_mode"));
    renderer->SetFullscreen(windowMode == WindowMode::Fullscreen);
    window->SetSize(windowMode, size.width, size.height);
    renderer->Resize(window->width, window->height);
    displayHz = window->RefreshRate();
}

void Client::SetState(std::unique_ptr<IClientState> state)
{
    pendingState = std::move(state);
    switchPending = true;
}

// The match takes the connection over; the recorder goes with the match.
void Client::StartGame(std::unique_ptr<ClientNetworkManager> network)
{
    GameServices services;
    if (std::shared_ptr<ReplayRecorder> recorder = StartRecording())
        services.record = [recorder](std::span<const uint8_t> packet, int64_t ms) { recorder->Record(ms, packet); };
    // The match is remembered while it runs, so that the player can come back to it.
    services.onRejoinSecret = [host = network->Host(), port = network->Port()](const Networking::RejoinKey& secret) {
        if (!SaveRejoinRecord(kRejoinRecordPath, {host, port, secret}))
            std::cerr << "Cannot write " << kRejoinRecordPath << ": the match cannot be rejoined" << std::endl;
    };
    services.onMatchEnd = [] { ForgetRejoinRecord(kRejoinRecordPath); };
    SetState(std::make_unique<Game>(std::move(network), this, window->width, window->height, std::move(services)));
}

void Client::GoToLobby(std::string address)
{
    SetState(std::make_unique<Lobby>(address, this, window->width, window->height));
}

void Client::GoToCharacterSelect(std::unique_ptr<ClientNetworkManager> network)
{
    SetState(std::make_unique<CCharacterSelectState>(std::move(network), this, window->width, window->height));
}

void Client::GoToSettingsMenu()
{
    SetState(std::make_unique<SettingsMenu>(this, window->width, window->height, &settings));
}

void Client::GoToMainMenu()
{
    if (!startupReplay.empty()) {
        PlayReplay(std::exchange(startupReplay, std::string()));
        return;
    }
    SetState(std::make_unique<MainMenu>(this, window->width, window->height));
}

void Client::GoToServerBrowser()
{
    SetState(std::make_unique<ServerBrowser>(this, window->width, window->height));
}

void Client::GoToReplays(std::string message)
{
    SetState(std::make_unique<ReplayList>(this, window->width, window->height, std::move(message)));
}

void Client::PlayReplay(std::string path)
{
    ReplayViewerOptions options;
    options.pauseAtMs = replayPauseAtMs;
    try {
        SetState(std::make_unique<ReplayViewer>(this, window->width, window->height, path, std::move(options)));
    } catch (const ReplayError& error) {
        const std::string message =
            "Cannot play " + std::filesystem::path(path).filename().string() + ": " + error.what();
        std::cerr << message << std::endl;
        GoToReplays(message);
    }
}

void Client::SetPlaybackOptions(std::string replayPath, float stepMs, int64_t pauseAtMs)
{
    startupReplay = std::move(replayPath);
    frameStepMs = stepMs;
    replayPauseAtMs = pauseAtMs;
}

void Client::SetClock(std::function<int64_t()> newClock)
{
    clock = std::move(newClock);
}

void Client::SetCursorType(CursorType type)
{
    window->SetCursorType(type);
}

void Client::SetHandCursor()
{
    window->SetHandCursor();
}

Renderer* Client::GetRenderer()
{
    return renderer.get();
}

std::string Client::PlayerName() const
{
    std::string name = settings.GetString("player_name");
    return name.empty() ? "Player" : name;
}

bool Client::HasRejoinRecord() const
{
    return FindRejoinRecord(kRejoinRecordPath).has_value();
}

void Client::RejoinMatch()
{
    const std::optional<RejoinRecord> record = FindRejoinRecord(kRejoinRecordPath);
    if (!record) {
        RejoinRefused();
        return;
    }
    std::cout << "Rejoining the match on " << record->host << ":" << record->port << std::endl;
    try {
        SetState(std::make_unique<CConnectingState>(record->secret, record->host, this, window->width,
                                                    window->height, record->port));
    } catch (const std::exception& error) {
        std::cerr << "Cannot rejoin: " << error.what() << std::endl;
        RejoinRefused();
    }
}

void Client::RejoinRefused()
{
    constexpr const char* kLine = "The match could not be rejoined.";
    ForgetRejoinRecord(kRejoinRecordPath);
    std::cout << kLine << std::endl;
    SetState(std::make_unique<MainMenu>(this, window->width, window->height, kLine));
}

AssetManager* Client::GetAssetManager()
{
    return &assets;
}

} // namespace Dravo
