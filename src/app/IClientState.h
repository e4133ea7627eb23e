// The two interfaces between the Client and its screens (client states).
#pragma once
#include "app/CursorType.h"
#include "app/FramePacer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravo {

class Renderer;
class AssetManager;
class ClientNetworkManager;
class SoundEffects;

class IClientState;

// What a state may ask of the Client. A requested switch takes effect when the state
// operation that asked has returned; the requesting state is then destroyed.
class IClientStateHandler {
public:
    virtual ~IClientStateHandler() = default;

    // Makes the state current (null ends the frame loop).
    virtual void SetState(std::unique_ptr<IClientState> state) = 0;
    // The match, which takes the running connection over.
    virtual void StartGame(std::unique_ptr<ClientNetworkManager> network) = 0;
    virtual void GoToLobby(std::string address) = 0;
    // Character select, which takes the running connection over.
    virtual void GoToCharacterSelect(std::unique_ptr<ClientNetworkManager> network) = 0;
    virtual void GoToSettingsMenu() = 0;
    virtual void GoToMainMenu() = 0;
    virtual void GoToServerBrowser() = 0;
    // The list of recorded matches, with `message` (a replay that cannot be played) over it.
    virtual void GoToReplays(std::string message) = 0;
    // Plays the replay file at `path`; one that cannot be played leads to the list with why.
    virtual void PlayReplay(std::string path) = 0;
    // Shows the cursor until the cursor next moves.
    virtual void SetCursorType(CursorType type) = 0;
    // The system's hand cursor (over a unit that can be attacked); lasts until the cursor moves.
    virtual void SetHandCursor() = 0;
    virtual Renderer* GetRenderer() = 0;
    virtual AssetManager* GetAssetManager() = 0;
    // The sound effects of the run (clicks, the match's sounds); null plays nothing.
    virtual SoundEffects* GetSoundEffects() { return nullptr; }
    // The name the player goes by (the settings' player_name), told to the server.
    virtual std::string PlayerName() const { return "Player"; }
    // Whether a running match the player left is remembered (the main menu offers it).
    virtual bool HasRejoinRecord() const { return false; }
    // Connects to the remembered match to take the player's slot back.
    virtual void RejoinMatch() {}
    // The remembered match cannot be rejoined: it is forgotten, and the main menu says so.
    virtual void RejoinRefused() {}
};

// Base of every screen. Key codes and mouse buttons are those of app/KeyCodes.h.
class IClientState {
public:
    IClientState(IClientStateHandler* handler, int32_t width, int32_t height)
        : handler(handler), width(width), height(height) {}
    virtual ~IClientState() = default;

    virtual void Update(float frameTimeMs) = 0;
    virtual void Render(Renderer* renderer) = 0;
    virtual void OnKey(uint8_t) {}
    virtual void OnKeyDown(uint8_t) {}
    virtual void OnKeyUp(uint8_t) {}
    // One typed character as UTF-8 (never a control character); see Window::onText.
    virtual void OnText(const std::string&) {}
    virtual void OnMouseDown(int32_t) {}
    virtual void OnMouseUp(int32_t) {}
    virtual void OnMouseMove(int32_t x, int32_t y)
    {
        mouseX = x;
        mouseY = y;
    }
    // width and height already hold the new client size.
    virtual void OnResize() {}
    // How the frame loop paces and draws this screen: a menu by default, drawn when something
    // changed (see FramePacer); a screen that moves on its own says so.
    virtual FramePace Pace() const { return FramePace::Menu; }

    IClientStateHandler* handler;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    // The modifier keys (Modifier in app/KeyCodes.h) held at the mouse press or release being
    // handed on; set before OnMouseDown and OnMouseUp.
    uint32_t modifiers = 0;
    int32_t width;
    int32_t height;
};

} // namespace Dravo
