// The client: owns window, renderer, settings, audio, assets and the current screen,
// and runs the frame loop from start-up to shutdown.
#pragma once
#include "app/IClientState.h"
#include "app/Settings.h"
#include "assets/AssetManager.h"
#include "audio/AudioSystem.h"
#include "audio/ComponentRegistry.h"
#include "audio/SoundEffects.h"
#include "states/CLoadingState.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Dravo {

class Window;
class RenderSurface;

class Client : public IClientStateHandler {
public:
    // A mouse press this soon after a screen switch is the second press of a double-click made
    // on the screen before (Back and Leave sit where Quit sits): the new screen does not get it.
    static constexpr int64_t kDoubleClickMs = 300;

    // Builds the first screen; Run uses a CLoadingState with the connect address.
    using FirstState =
        std::function<std::unique_ptr<IClientState>(IClientStateHandler*, int32_t width, int32_t height)>;

    Client();
    ~Client() override;

    // The whole run: settings, window, renderer, first state, audio, frame loop, settings saved.
    void Run(std::string connectAddress);
    void Run(std::string connectAddress, const FirstState& firstState);

    // Reaction to a changed setting: volume, or full screen, window size and renderer size.
    void OnSettingChanged(std::string key);

    void SetState(std::unique_ptr<IClientState> state) override;
    void StartGame(std::unique_ptr<ClientNetworkManager> network) override;
    void GoToLobby(std::string address) override;
    void GoToCharacterSelect(std::unique_ptr<ClientNetworkManager> network) override;
    void GoToSettingsMenu() override;
    void GoToMainMenu() override;
    void GoToServerBrowser() override;
    void GoToReplays(std::string message) override;
    // A replay that cannot be played: "Cannot play <name>: <reason>" on standard error and over
    // the replay list.
    void PlayReplay(std::string path) override;
    // Set before Run: the replay played straight after loading (instead of the main menu), the
    // fixed frame time (> 0; else measured) and where a replay pauses itself (>= 0).
    void SetPlaybackOptions(std::string replayPath, float frameStepMs, int64_t replayPauseAtMs);
    // Set before Run, for tests: the milliseconds clock of the frame loop and of the input
    // (CurrentTimeMs unless set).
    void SetClock(std::function<int64_t()> clock);
    void SetCursorType(CursorType type) override;
    void SetHandCursor() override;
    Renderer* GetRenderer() override;
    AssetManager* GetAssetManager() override;
    SoundEffects* GetSoundEffects() override { return &sounds; }
    // The settings' player_name ("Player" if it was emptied).
    std::string PlayerName() const override;
    // The running match remembered in rejoin.cfg (states/RejoinRecord.h).
    bool HasRejoinRecord() const override;
    void RejoinMatch() override;
    void RejoinRefused() override;

    // For tests: the current screen (null once the player quit) and the settings.
    IClientState* CurrentState() const { return currentState.get(); }
    Settings& GetSettings() { return settings; }
    Window* GetWindow() const { return window.get(); }
    const AudioSystem& GetAudio() const { return audio; }

private:
    void InstallWindowHooks();
    // Whether a press of `button` now is dropped (see kDoubleClickMs); its release goes with it.
    bool DropPress(int32_t button);
    bool DropRelease(int32_t button);
    // Carries out a switch requested during the state operation that just returned.
    void ApplyPendingState();
    // Draws the current state and presents the frame.
    void DrawFrame();

    // Declared in reverse order of destruction: the current state goes first, then the
    // renderer, the window, the asset manager, the sound effects, the audio system, the
    // components they share and the settings.
    Settings settings;
    ComponentRegistry audioComponents;
    AudioSystem audio{audioComponents};
    SoundEffects sounds{audioComponents};
    AssetManager assets;
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSurface> surface;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<IClientState> currentState;

    // A requested switch, carried out when the requesting operation has returned.
    std::unique_ptr<IClientState> pendingState;
    bool switchPending = false;

    // Set by Run(connectAddress): the loading state's window-free part starts before the
    // window (startedLoad), and the loading state takes it over.
    bool prepareBeforeWindow = false;
    std::future<CLoadingState::Prepared> startedLoad;

    // VANTREL_REPORT_STARTUP set: the first main-menu frame says on standard error how long
    // after the process started it was presented (start-up measurements).
    bool reportStartUp = false;

    std::function<int64_t()> clock;
    std::optional<int64_t> switchedAtMs; // the clock at the last screen switch
    uint32_t droppedPresses = 0;         // one bit per button whose press was dropped
    int64_t lastFrameTime = 0;
    int displayHz = 0; // the monitor's refresh rate (0: unknown), read when the window changes
    std::string startupReplay; // played by the first GoToMainMenu, then cleared
    float frameStepMs = 0.0f;
    int64_t replayPauseAtMs = -1;
    std::vector<DravoSystem*> systems;
};

} // namespace Dravo
