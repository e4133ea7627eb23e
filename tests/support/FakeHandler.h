// A stand-in for the Client: records what states ask of it and hands out a Renderer, its own
// over a recording device or a borrowed one (a window test's), and an AssetManager.
#pragma once
#include "app/IClientState.h"
#include "net/ClientNetworkManager.h"
#include "render/RecordingDevice.h"
#include "render/Renderer.h"
#include "support/TestBitmaps.h"

#include <cassert>
#include <memory>
#include <string>
#include <vector>

namespace Dravo::Testing {

class FakeHandler : public IClientStateHandler {
    std::unique_ptr<Renderer> own; // null when the renderer is borrowed

public:
    // Its own renderer over a RecordingDevice, with the menu button and generic icon cached.
    FakeHandler() : own(std::make_unique<Renderer>(std::make_unique<RecordingDevice>())), renderer(*own)
    {
        AddBitmaps(renderer, {"MenuButton", "GenericIcon"});
    }
    // Hands out `borrowed` and `assets`, which must outlive the handler.
    FakeHandler(Renderer& borrowed, AssetManager* assets) : renderer(borrowed), assets(assets) {}

    std::vector<std::string> requests;
    std::unique_ptr<IClientState> requested;         // the last state handed over
    std::unique_ptr<ClientNetworkManager> handedOver; // a connection passed to the next state
    Renderer& renderer;
    AssetManager* assets = nullptr;
    SoundEffects* sounds = nullptr; // handed to states and the match; null plays nothing
    bool rejoinRecord = false;      // whether a match to rejoin is remembered

    void SetState(std::unique_ptr<IClientState> state) override
    {
        requests.push_back(state ? "SetState" : "SetState(null)");
        requested = std::move(state);
    }
    void StartGame(std::unique_ptr<ClientNetworkManager> network) override
    {
        requests.push_back("StartGame");
        handedOver = std::move(network);
    }
    void GoToLobby(std::string address) override { requests.push_back("GoToLobby " + address); }
    void GoToCharacterSelect(std::unique_ptr<ClientNetworkManager> network) override
    {
        requests.push_back("GoToCharacterSelect");
        handedOver = std::move(network);
    }
    void GoToSettingsMenu() override { requests.push_back("GoToSettingsMenu"); }
    void GoToMainMenu() override { requests.push_back("GoToMainMenu"); }
    void GoToServerBrowser() override { requests.push_back("GoToServerBrowser"); }
    void GoToReplays(std::string message) override { requests.push_back("GoToReplays " + message); }
    void PlayReplay(std::string path) override { requests.push_back("PlayReplay " + path); }
    void SetCursorType(CursorType type) override
    {
        requests.push_back("SetCursorType " + std::to_string(static_cast<int32_t>(type)));
    }
    void SetHandCursor() override { requests.push_back("SetHandCursor"); }
    Renderer* GetRenderer() override { return &renderer; }
    AssetManager* GetAssetManager() override { return assets; }
    SoundEffects* GetSoundEffects() override { return sounds; }
    bool HasRejoinRecord() const override { return rejoinRecord; }
    void RejoinMatch() override { requests.push_back("RejoinMatch"); }
    void RejoinRefused() override { requests.push_back("RejoinRefused"); }

    // The recording device of the own renderer (not for a borrowed one).
    RecordingDevice& Device()
    {
        assert(own && "FakeHandler::Device needs the handler's own recording renderer");
        return *static_cast<RecordingDevice*>(renderer.GetDevice());
    }

    // The 2D calls of one Render of the state (own renderer only).
    const std::vector<Draw2D>& Draw(IClientState& state)
    {
        Device().draws.clear();
        state.Render(&renderer);
        return Device().draws;
    }
};

// A click as the window delivers it: the cursor moves there, then the button goes down.
inline void ClickAt(IClientState& state, int32_t x, int32_t y, int32_t button = 0)
{
    state.OnMouseMove(x, y);
    state.OnMouseDown(button);
}

} // namespace Dravo::Testing
