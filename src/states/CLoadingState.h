// First screen of every run: mounts the eight archives and loads the renderables on a worker
// thread while the main thread keeps drawing the progress message.
#pragma once
#include "app/IClientState.h"

#include <atomic>
#include <exception>
#include <string>
#include <thread>

namespace Dravo {

class CLoadingState : public IClientState {
public:
    // The archives, mounted in this order (search order of the asset manager).
    static constexpr const char* kArchives[] = {
        "Persons/_Generic.pak", "Persons/ChessPerson.pak", "Buildings/Tower.pak",        "Persons/Minion.pak",
        "UI/Buttons/MenuButton.pak", "UI/MoveTo.pak",     "Maps/Map1.pak", "Shaders.pak",
    };

    // Starts the worker at once.
    CLoadingState(IClientStateHandler* handler, int32_t width, int32_t height, std::string connectAddress);
    // Waits for the worker: the renderer and the asset manager outlive it.
    ~CLoadingState() override;

    // Once the worker has finished: joins it, rethrows its error, and moves on to the main
    // menu or, with a connect address, to the connecting screen.
    void Update(float frameTimeMs) override;
    // The current message centred on the screen.
    void Render(Renderer* renderer) override;

    int32_t MessageIndex() const { return messageIndex.load(); }
    bool IsFinished() const { return finished.load(); }

private:
    void Work();

    AssetManager* assets;
    Renderer* renderer;
    std::atomic<int32_t> messageIndex{0};
    std::atomic<bool> finished{false};
    const std::string messages[2] = {"Loading Assets...", "Loading Shaders..."};
    std::exception_ptr failure; // written by the worker before finished is set
    std::string connectAddress;
    std::thread worker;
};

} // namespace Dravo
