// A stand-in for the Client: records what states ask of it; owns a Renderer over a recording device.
#pragma once
#include "app/IClientState.h"
#include "render/RecordingDevice.h"
#include "render/Renderer.h"

#include <memory>
#include <string>
#include <vector>

namespace Dravo::Testing {

// A 1 x 1 uncompressed 32-bit BMP, enough to put a bitmap into the renderer's cache.
inline std::vector<uint8_t> TinyBmp()
{
    std::vector<uint8_t> b(58, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 58);  // file size
    put32(10, 54); // pixel data offset
    put32(14, 40); // info header size
    put32(18, 1);  // width
    put32(22, 1);  // height
    b[26] = 1;     // planes
    b[28] = 32;    // bits per pixel
    put32(54, 0xFF808080);
    return b;
}

// Caches the named bitmaps so that DrawBitmap records them.
inline void AddBitmaps(Renderer& renderer, std::initializer_list<const char*> names)
{
    const auto bmp = TinyBmp();
    for (const char* name : names)
        renderer.AddBitmap(name, bmp);
}

class FakeHandler : public IClientStateHandler {
public:
    FakeHandler() : renderer(std::make_unique<RecordingDevice>()) { AddBitmaps(renderer, {"MenuButton", "GenericIcon"}); }

    std::vector<std::string> requests;
    std::unique_ptr<IClientState> requested; // the last state handed over
    Renderer renderer;
    AssetManager* assets = nullptr;

    void SetState(IClientState* state) override
    {
        requests.push_back(state ? "SetState" : "SetState(null)");
        requested.reset(state);
    }
    void StartGame(ClientNetworkManager*) override { requests.push_back("StartGame"); }
    void GoToLobby(std::string address) override { requests.push_back("GoToLobby " + address); }
    void GoToCharacterSelect(ClientNetworkManager*, Player**) override { requests.push_back("GoToCharacterSelect"); }
    void GoToSettingsMenu() override { requests.push_back("GoToSettingsMenu"); }
    void GoToMainMenu() override { requests.push_back("GoToMainMenu"); }
    void GoToServerBrowser() override { requests.push_back("GoToServerBrowser"); }
    void SetCursorType(int32_t type) override { requests.push_back("SetCursorType " + std::to_string(type)); }
    Renderer* GetRenderer() override { return &renderer; }
    AssetManager* GetAssetManager() override { return assets; }

    RecordingDevice& Device() { return *static_cast<RecordingDevice*>(renderer.GetDevice()); }

    // The 2D calls of one Render of the state.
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
